// RETELEM, IGUALOUCONTIDO, SHOWGET, TROCACOR and GETVB.
#include <gtest/gtest.h>

#include "lib/ui/screen_fixture_for_tests.h"
#include "lib/widgets/field_redisplay.h"
#include "lib/widgets/option_codes.h"
#include "lib/widgets/region_colours.h"
#include "lib/widgets/value_list.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/form.h"

namespace widgets {
namespace {

using ui::testing::kLook;
using ui::testing::ScreenFixture;

// The template is item 1, "Sim", so every default is three blanks, or "" when trimming. That is
// why the trimmed list case starts straight with "Sim".
TEST(OptionForCode, Cases) {
  rt::Value items = rt::Value::array({rt::Value("Sim"), rt::Value("Não"_cp850.str())});
  struct Case {
    const char* name;
    rt::Value code;
    bool trim;
    std::string expected;
  } cases[] = {
      {"decimal text", rt::Value("2"), false, "Não"_cp850.str()},
      {"number", rt::Value(1), false, "Sim"},
      {"zero gives blanks as long as the template", rt::Value(0), false, "   "},
      {"beyond the count", rt::Value(3), false, "   "},
      {"trimmed default is empty", rt::Value(3), true, ""},
      {"a list of codes", rt::Value::array({rt::Value(1), rt::Value("2")}), true, "Sim, Não"_cp850.str()},
  };
  for (const auto& c : cases) {
    rt::Value v = optionForCode(items, c.code, 1, c.trim);
    EXPECT_EQ(v.textOr("?"), c.expected) << c.name;
  }
  rt::Value padded = rt::Value::array({rt::Value(" Sim "), rt::Value("Talvez")});
  // Trimming returns " Sim " without its padding.
  EXPECT_EQ(rt::registry().call("RETELEM", {padded, rt::Value(1), rt::Value(1), rt::Value(true)}).text(), "Sim");
  // Code 9 is out of range, and template item 2, "Talvez", gives six blanks.
  EXPECT_EQ(rt::registry().call("RETELEM", {padded, rt::Value(9), rt::Value(2)}).text(), "      ");
}

// Matching ignores case. With an asterisk the rest need only appear inside the name, so "CLI*"
// matches CCLIENTE, while without one the whole name must match.
TEST(NameMatches, ExactOrContained) {
  struct Case {
    const char* pattern;
    const char* name;
    bool expected;
  } cases[] = {{"CLI*", "CCLIENTE", true}, {"CLI", "CCLIENTE", false}, {"ccliente", "CCLIENTE", true},
               {"*ENTE", "cCliente", true}, {"FORN*", "CCLIENTE", false}};
  for (const auto& c : cases) EXPECT_EQ(nameMatches(c.pattern, c.name), c.expected) << c.pattern << " " << c.name;
}

// The second field's WHEN changes both variables, writes "..." over row 3 and redisplays only the
// fields matching CLI*. Row 2 must then show the new value of cCliente.
TEST(ShowFields, RedisplaysOnlyTheMatchingFields) {
  ScreenFixture f("\r\r");
  rt::variables().set("cCliente", rt::Value("AAA"));
  rt::variables().set("cFornec", rt::Value("BBB"));
  scr::Form form;
  form.add(2, 0, "cCliente");
  scr::Field& second = form.add(3, 0, "cFornec");
  second.when = scr::FieldCheck([](scr::Form&, scr::Field&) {
    rt::variables().set("cCliente", rt::Value("XYZ"));
    rt::variables().set("cFornec", rt::Value("QQQ"));
    scr::screen().write(3, 0, "...");
    showFields({"CLI*"});
    return true;
  });
  form.read();
  EXPECT_EQ(f.row(2).substr(0, 3), "XYZ");
  rt::variables().erase("cCliente");
  rt::variables().erase("cFornec");
}

TEST(RegionColours, SwapsOneColourAndUndoes) {
  ScreenFixture f;
  scr::Screen& s = scr::screen();
  s.write(1, 0, "abc", "W/B");
  s.write(1, 3, "def", "GR+/N");
  // abc is W/B and becomes N/W, while def is GR+/N and keeps its colour, and the characters stay
  // in both cases.
  rt::Value undo = rt::registry().call("TROCACOR", {rt::Value("W/B"), rt::Value("N/W"), rt::Value(1), rt::Value(0), rt::Value(1), rt::Value(10)});
  EXPECT_EQ(f.row(1).substr(0, 6), "abcdef");
  EXPECT_EQ(f.cell(1, 0).attr, scr::colourAttr("N/W"));
  EXPECT_EQ(f.cell(1, 3).attr, scr::colourAttr("GR+/N"));
  ASSERT_TRUE(undo.isArray());
  EXPECT_EQ(undo.arr().size(), 6u);
  // Passing back the returned list restores W/B and yields an empty list.
  rt::Value done = rt::registry().call("TROCACOR", {undo});
  EXPECT_TRUE(done.isArray() && done.arr().empty());
  EXPECT_EQ(f.cell(1, 2).attr, scr::colourAttr("W/B"));
}

TEST(ValueList, PicksALineEditsItAndMovesToTheNext) {
  // Enter on line 1, type a new name, Enter; the list reopens on line 2; Esc ends.
  ScreenFixture f(std::string("\rJoana\r") + kLook + "\x1b");
  f.snapshotOnKey();
  // The value is ten characters wide, and the @! mask turns the typed "Joana" into capitals within
  // that width.
  rt::variables().set("cNome", rt::Value("Maria     "));
  rt::variables().set("nIdade", rt::Value(30));
  rt::Value fields = rt::Value::array({rt::Value::array({rt::Value("Nome : "), rt::Value("cNome"), rt::Value("@!")}),
                                       rt::Value::array({rt::Value("Idade: "), rt::Value("nIdade"), rt::Value("999")})});
  EXPECT_TRUE(valueList(5, 10, std::nullopt, fields));
  EXPECT_EQ(rt::variables().get("cNome").text(), "JOANA     ");
  std::string text = f.snapshotText();
  auto row = [&](int n) { return text.substr(static_cast<std::size_t>(n) * 82, 80); };
  // The inner width of 17 is that of the longest line, "Nome : " plus ten characters.
  EXPECT_EQ(row(5), rt::padRight(std::string(10, ' ') + "\xDA" + std::string(17, '\xC4') + "\xBF", 80));
  EXPECT_EQ(row(6), rt::padRight(std::string(10, ' ') + "\xB3Nome : JOANA     \xB3", 80));
  // The 999 mask shows 30 as " 30".
  EXPECT_EQ(row(7), rt::padRight(std::string(10, ' ') + "\xB3Idade:  30       \xB3", 80));
  // The list came back on the second line: it shows in the window colour's second pair (W+/N).
  EXPECT_EQ(f.cell(7, 11).attr, scr::colourAttr("W+/N"));
  // The first line, no longer current, is in the window colour's first pair.
  EXPECT_EQ(f.cell(6, 11).attr, scr::colourAttr("N/W"));
  rt::variables().erase("cNome");
  rt::variables().erase("nIdade");
}

}  // namespace
}  // namespace widgets
