/*
 * Checks the input helpers through a ScreenFixture that feeds keys and captures the console. It
 * covers GET_WINDOW's framing, options and call by name, SN's written word, LARGURA, GETVAR,
 * GETPOS and VALIDAGET, and READUPDATED with and without a reference. Each case sets the run-time
 * variables it reads and erases them afterwards, so later cases start without them.
 */
#include "lib/ui/input_fields.h"

#include <gtest/gtest.h>

#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/expr/expr.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/form.h"

namespace ui {
namespace {

using testing::kLook;
using testing::ScreenFixture;

// An expected 80-column screen row: text starting at column col, blanks everywhere else.
std::string rowWith(int col, const std::string& text) {
  return rt::padRight(std::string(static_cast<std::size_t>(col), ' ') + text, 80);
}

TEST(InputWindow, EditsInAFramedWindowAndRestoresTheScreen) {
  ScreenFixture f(std::string("abc") + kLook + "\r");
  f.snapshotOnKey();
  rt::variables().set("XVARIAVEL", "antes");
  InputWindowRequest r;
  r.title = "Procura";
  r.initial = rt::Value(std::string(10, ' '));
  rt::Value v = inputWindow(r);
  EXPECT_EQ(v.text(), "ABC");
  // Window rows 11 to 13, columns 34 to 46; the title centred on the top edge; the field at 35.
  std::string rows = f.snapshotText();
  // Each snapshot row takes 82 characters, of which the first 80 are the screen columns.
  auto row = [&](int r) { return rows.substr(static_cast<std::size_t>(r) * 82, 80); };
  // Traced from the geometry: title 7 wide and value 10 wide give inner 10, left 34 and right 46
  // on an 80-column screen, so the frame is 13 wide with the title centred on its top edge.
  EXPECT_EQ(row(11), rowWith(34, "┌─Procura───┐"_cp850.str()));
  // The typed "abc" shows as "ABC" because the default picture upper-cases.
  EXPECT_EQ(row(12), rowWith(34, "│ABC        │"_cp850.str()));
  EXPECT_EQ(row(13), rowWith(34, "└───────────┘"_cp850.str()));
  // Once the window closes, the saved screen is back, so the field's row is blank again.
  EXPECT_EQ(f.row(12), std::string(80, ' '));
  // XVARIAVEL existed before the call, so its old value "antes" is put back.
  EXPECT_EQ(rt::variables().get("XVARIAVEL").text(), "antes");
  rt::variables().erase("XVARIAVEL");
}

// "empty refused" traces the valid check: the first Enter is refused on five blanks, then "x" and
// Enter give "X". Esc returns the initial value whatever was typed.
TEST(InputWindow, Options) {
  struct Case {
    const char* name;
    rt::Value initial;
    bool allowEmpty, keepTrailing;
    std::string keys;
    rt::Value expected;
  } cases[] = {
      {"empty refused until typed", rt::Value(std::string(5, ' ')), false, false, "\rx\r", rt::Value("X")},
      {"empty allowed", rt::Value(std::string(5, ' ')), true, false, "\r", rt::Value("")},
      {"trailing blanks kept", rt::Value("  ab  "), true, true, "\r", rt::Value("ab  ")},
      {"Esc gives the initial value", rt::Value("abc"), true, false, "x\x1b", rt::Value("abc")},
      {"a number", rt::Value(rt::Number(0, 2)), true, false, "12.5\r", rt::Value(rt::Number(12.5, 2))},
  };
  for (const auto& c : cases) {
    ScreenFixture f(c.keys);
    InputWindowRequest r;
    r.title = "Valor";
    r.initial = c.initial;
    r.allowEmpty = c.allowEmpty;
    r.keepTrailingBlanks = c.keepTrailing;
    rt::Value v = inputWindow(r);
    EXPECT_TRUE(v.sameAs(c.expected)) << c.name << ": " << (v.isText() ? v.text() : "");
    // XVARIAVEL did not exist before these calls, so the keeper erases it instead of restoring it.
    EXPECT_FALSE(rt::variables().exists("XVARIAVEL")) << c.name;
  }
}

// Calls the routine by name through the registry from an expression; the SPACE(8) initial value
// edits as text, and "ok" comes back upper-cased.
TEST(InputWindow, ByNameInAnExpression) {
  ScreenFixture f("ok\r");
  EXPECT_EQ(expr::evaluate("GET_WINDOW('Nome', SPACE(8))").text(), "OK");
}

// A yes/no field validated by SN(): the word written from the field's column on.
TEST(YesNoField, WritesTheWordOrRefuses) {
  struct Case {
    std::string keys;
    std::string value;
    std::string shown;
  } cases[] = {
      {"s", "S", "Sim"},
      {"n", "N", "Nâo"_cp850.str()},
      {"x\x1b", " ", " "},  // refused: the cursor stays until Esc
  };
  // For "x", SN refuses the value, so the field is not left until Esc drops the change and the
  // variable keeps its blank.
  for (const auto& c : cases) {
    ScreenFixture f(c.keys);
    rt::variables().set("CSN", " ");
    scr::Form form;
    scr::Field& field = form.add(3, 10, "CSN", "!");
    field.valid = scr::FieldCheck::expression("SN()");
    form.read();
    EXPECT_EQ(rt::variables().get("CSN").text(), c.value) << c.keys;
    EXPECT_EQ(f.row(3), rowWith(10, c.shown)) << c.keys;
    if (c.shown == "Sim") {
      // LCONFCOR is not set as a logical true, so the word is drawn in SN's default colour "B/W".
      EXPECT_EQ(f.cell(3, 11).attr, scr::colourAttr("B/W"));
    }
    rt::variables().erase("CSN");
  }
}

TEST(InputFieldHelpers, LarguraGetvarGetposValidaget) {
  ScreenFixture f;
  // Widths follow the default number text's length; "D" counts the digits after its point, so "7"
  // has none and a text has none either.
  EXPECT_EQ(displayWidth("123.45"), 13);
  EXPECT_EQ(displayWidth("123.45", "D"), 2);
  EXPECT_EQ(displayWidth("7"), 10);
  EXPECT_EQ(displayWidth("7", "D"), 0);
  EXPECT_EQ(displayWidth("CTOD('01/02/03')"), 8);
  EXPECT_EQ(displayWidth("'abc'"), 3);
  EXPECT_EQ(displayWidth("'abc'", "D"), 0);
  // With no read active, GETVAR gives "" and GETPOS gives 0.
  EXPECT_EQ(activeCodeVariable(), "");  // no read
  EXPECT_EQ(fieldPosition("A"), 0);

  rt::variables().set("gUsarProxy", "S");
  rt::variables().set("nome", "x");
  std::vector<std::string> seen;
  scr::Form form;
  form.add(1, 0, "gUsarProxy");
  scr::Field& nome = form.add(2, 0, "nome");
  // The second field's when check runs while it is the active field: GETVAR gives "NOME", GETPOS
  // finds gUsarProxy at 1 and "zz" nowhere, and with a list argument it searches that list, where
  // "y" matches "Y" at 2.
  nome.when = scr::FieldCheck([&](scr::Form&, scr::Field&) {
    seen.push_back(rt::registry().call("GETVAR").text());
    seen.push_back(std::to_string(rt::registry().call("GETPOS", {rt::Value("GUSARPROXY")}).asInt()));
    seen.push_back(std::to_string(rt::registry().call("GETPOS", {rt::Value("zz")}).asInt()));
    seen.push_back(std::to_string(rt::registry().call("GETPOS", {rt::Value("y"), rt::list("x", "Y")}).asInt()));
    return true;
  });
  scr::Field& first = form.fields()[0];
  // The first field's when check runs first, so its "CUSARPROXY" leads the list seen.
  first.when = scr::FieldCheck([&](scr::Form&, scr::Field&) {
    seen.push_back(activeCodeVariable());
    return true;
  });
  // Two Enters take the read through both fields, running each when check once.
  f.backend().feed("\r\r");
  form.read();
  EXPECT_EQ(seen, (std::vector<std::string>{"CUSARPROXY", "NOME", "1", "0", "2"}));
  rt::variables().erase("gUsarProxy");
  rt::variables().erase("nome");

  // validateField(false) shows the message split at ";" into two rows; the queued kLook and Enter
  // dismiss it, leaving the key queue empty, and validateField(true) shows nothing.
  f.snapshotOnKey();
  f.backend().feed(std::string(1, kLook) + "\r");
  EXPECT_FALSE(validateField(false, "Código inválido;tente outro"_cp850.str()));
  EXPECT_NE(f.snapshotText().find("Código inválido"_cp850.str()), std::string::npos);
  EXPECT_NE(f.snapshotText().find("tente outro"), std::string::npos);
  EXPECT_TRUE(validateField(true, "nada"));
  EXPECT_EQ(scr::screen().nextKey(), 0);
}

// READUPDATED over a list of GET objects made in an expression, as a program passes it.
TEST(ReadUpdated, TellsWhetherAVariableChangedAndEmptiesTheCallersList) {
  struct Case {
    const char* name;
    std::string keys;
    bool updated;
    std::string shownA;
  } cases[] = {
      {"a letter typed over", "x\r\r", true, "XBC"},
      {"nothing typed", "\r\r", false, "ABC"},
      {"the same letter typed over", "A\r\r", false, "ABC"},
      {"the second field changed", "\r9\r", true, "ABC"},
      {"Esc drops the active field's change", "x\x1b", false, "ABC"},
  };
  for (const Case& c : cases) {
    ScreenFixture f(c.keys);
    rt::variables().set("A", rt::Value("ABC"));
    rt::variables().set("N", rt::Value(5));
    // Two GET objects: A at row 5 with picture "@!", and N at row 6 with picture "9".
    expr::evaluate("L := {GETNEW(5, 10, NIL, 'A', '@!'), GETNEW(6, 10, NIL, 'N', '9')}");
    // "the same letter typed over" types "A" over "ABC", leaving it equal under sameAs, so it is
    // not counted as an update.
    EXPECT_EQ(expr::evaluate("READUPDATED(@L)").logical(), c.updated) << c.name;
    EXPECT_EQ(expr::evaluate("LEN(L)").asInt(), 0) << c.name;
    EXPECT_EQ(f.row(5), rowWith(10, c.shownA)) << c.name;
    // Passed by reference, the list raises no alert, so the bottom row stays blank.
    EXPECT_EQ(f.row(24), std::string(80, ' ')) << c.name;
  }
  for (const char* name : {"A", "N", "L"}) rt::variables().erase(name);
}

// Without the reference, the alert comes first and is dismissed by kLook and Enter; then "x" is
// typed over "abc" with no picture, so it stays lower case as "xbc".
TEST(ReadUpdated, AListNotPassedByReferenceIsReadAfterTheAlert) {
  ScreenFixture f(std::string(1, kLook) + "\r" + "x\r");
  f.snapshotOnKey();
  rt::variables().set("A", rt::Value("abc"));
  expr::evaluate("L := {GETNEW(5, 10, NIL, 'A')}");
  EXPECT_TRUE(expr::evaluate("READUPDATED(L)").logical());
  EXPECT_EQ(expr::evaluate("LEN(L)").asInt(), 1) << "a copy cannot be emptied";
  EXPECT_EQ(rt::variables().get("A").text(), "xbc");
  std::vector<std::string> rows = f.dialogRows();
  ASSERT_GE(rows.size(), 2u) << f.snapshotText();
  EXPECT_EQ(rows[0], "Erro de Sintax");
  EXPECT_EQ(rows[1], "A variavel deve ser passada por referencia");
  for (const char* name : {"A", "L"}) rt::variables().erase(name);
}

}  // namespace
}  // namespace ui
