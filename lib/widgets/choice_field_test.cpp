#include "lib/widgets/choice_field.h"

#include <gtest/gtest.h>

#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/form.h"

namespace widgets {
namespace {

using ui::testing::kLook;
using ui::testing::ScreenFixture;

const std::string kDown = "\x1b[B";
const std::string kAltDown = "\x1b[1;3B";
constexpr char kPause = '|';  // a hot key of these tests: 2.5 seconds pass

std::string at(int col, const std::string& text) { return rt::padRight(std::string(static_cast<std::size_t>(col), ' ') + text, 80); }
std::string snapshotRow(const ScreenFixture& f, int r) { return f.snapshotText().substr(static_cast<std::size_t>(r) * 82, 80); }

// A form of two fields: the drop-down field gConta (LIST_BOX as its entry condition) at
// row 5, column 10, and a plain field after it, where the read ends with Enter.
struct ChoiceForm {
  explicit ChoiceForm(std::string keys, rt::Value items, std::string code, ListBoxRequest request = {},
                      int enterKey = scr::key::kEnter)
      : screen(std::move(keys)) {
    screen.snapshotOnKey();
    scr::screen().bindKey(kPause, [this](int) { screen.backend().advance(2500); });
    rt::Variables& v = rt::variables();
    v.set("aConta", items);
    v.set("gConta", rt::Value(std::string(6, ' ')));
    v.set("cConta", rt::Value(code));
    v.set("xDepois", rt::Value(std::string(3, ' ')));
    v.erase("NTECLA2");
    scr::screen().setLastKey(enterKey);
    scr::Field& f = form.add(5, 10, "gConta");
    f.when = scr::FieldCheck([this, request](scr::Form&, scr::Field&) {
      bool accepted = listBox(request);
      pushed = scr::screen().nextKey();
      return accepted;
    });
    form.add(7, 10, "xDepois");
  }
  ~ChoiceForm() {
    for (const char* n : {"aConta", "gConta", "cConta", "xDepois", "NTECLA2"}) rt::variables().erase(n);
  }
  std::string get(const char* name) const { return rt::variables().get(name).textOr("?"); }

  ScreenFixture screen;
  scr::Form form;
  int pushed = -1;  // the key LIST_BOX left for the form
};

rt::Value texts(std::initializer_list<const char*> items) {
  rt::Value list = rt::Value::array();
  for (const char* t : items) list.arr().push_back(rt::Value(t));
  return list;
}

TEST(ChoiceTexts, RowsJoinTheirElementsOrShowOneColumn) {
  rt::Value rows = rt::Value::array({rt::Value::array({rt::Value(1), rt::Value("Caixa")}),
                                     rt::Value::array({rt::Value(2), rt::Value("Banco")})});
  EXPECT_EQ(choiceTexts(rows), (std::vector<std::string>{"1-Caixa", "2-Banco"}));
  EXPECT_EQ(choiceTexts(rows, 2), (std::vector<std::string>{"Caixa", "Banco"}));
  EXPECT_EQ(choiceTexts(texts({"Sim", "Talvez"})), (std::vector<std::string>{"Sim   ", "Talvez"}));
}

TEST(ChoiceTexts, HelpLinesCarryTheArrowGlyphAndTheSystemsSpelling) {
  EXPECT_EQ(choiceHelp(1), " [Alt \x19]=Lista Op\x87\x93" "es   [PgDn]=Pr\xA2x.Tela ");
  EXPECT_EQ(choiceHelp(2), " [Alt \x19]=Lista Op\x87\x93" "es   [PgDn]=Pr\xA2x.Tela   [PgUp]=Tela Ant. ");
  EXPECT_EQ(choiceHelp(3), " [Alt \x19]=Lista Op\x87\x93" "es   [Enter]=Confirma                    ");
  EXPECT_EQ(choiceHelp(7), " [Alt \x19]=Lista Op\x87\x93" "es   [PgDn]=Pr\xA2x.Tela   [Esc]=Sai ");
}

TEST(ListBox, AnEmptyCodeOpensTheListAtOnceAndTheEnteringKeyDecidesWhatIsPushed) {
  // Entered by Enter: after the choice the form is moved on with Down; by Space: with Enter.
  for (int enterKey : {scr::key::kEnter, scr::key::kSpace}) {
    ChoiceForm t(kDown + kLook + "\r" + "\r", texts({"Caixa", "Banco", "Cofre"}), "", {}, enterKey);
    EXPECT_TRUE(t.form.read().updated);  // the read knows the field was changed
    EXPECT_EQ(t.pushed, enterKey == scr::key::kSpace ? scr::key::kEnter : scr::key::kDown);
    EXPECT_EQ(t.get("cConta"), "2") << enterKey;
    EXPECT_EQ(t.get("gConta"), "Banco") << enterKey;
    // The window hangs from the field's row, one column left of it; the help on the last row.
    EXPECT_EQ(snapshotRow(t.screen, 5), at(9, "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF"));
    EXPECT_EQ(snapshotRow(t.screen, 6), at(9, "\xB3" "Caixa \xB3"));
    EXPECT_EQ(snapshotRow(t.screen, 7), at(9, "\xB3" "Banco \xB3"));
    EXPECT_EQ(snapshotRow(t.screen, 8), at(9, "\xB3" "Cofre \xB3"));
    EXPECT_EQ(snapshotRow(t.screen, 9), at(9, "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9"));
    EXPECT_EQ(snapshotRow(t.screen, 24), rt::padRight(" [ \x18 \x19 ]=Seleciona   [Enter]=Confirma   [Esc]=Sai ", 80));
    EXPECT_EQ(rt::variables().get("NTECLA2").intOr(-1), 13) << enterKey;
  }
}

TEST(ListBox, EnabledFlagsCountTheCodeAmongTheEnabledItems) {
  ListBoxRequest r;
  r.enabled = rt::Value::array({rt::Value(true), rt::Value(false), rt::Value(true)});
  // While the field waits it shows the second enabled item, C, with the down-triangle after it.
  ChoiceForm t(std::string(1, kLook) + kAltDown + "\r" + "\r", texts({"A", "B", "C"}), "3", r);
  t.form.read();
  EXPECT_EQ(snapshotRow(t.screen, 5).substr(10, 2), "C\x1F");
  EXPECT_EQ(snapshotRow(t.screen, 24),
            rt::padRight(" [Alt \x19]=Lista Op\x87\x93" "es   [PgDn]=Pr\xA2x.Tela ", 80));
  EXPECT_EQ(t.get("cConta"), "3");
  EXPECT_EQ(t.get("gConta"), "C");
}

TEST(ListBox, NoEnabledItemRefusesTheField) {
  ListBoxRequest r;
  r.enabled = rt::Value::array({rt::Value(false), rt::Value(false)});
  ChoiceForm t("\r", texts({"A", "B"}), "1", r);
  EXPECT_FALSE(t.form.read().updated);
  EXPECT_EQ(t.get("gConta"), std::string(6, ' '));
  EXPECT_EQ(t.get("cConta"), "1");
}

TEST(ListBox, KeepingKeysLeaveTheChoiceAndMoveTheFormOn) {
  struct Case {
    std::string keys;
    const char* code;
    const char* display;
    int lastKey;
    int pushed;
  } cases[] = {
      {"\r\r", "02", "Banco", 13, scr::key::kDown},                // Enter keeps the choice
      {std::string("\x1b\r"), "02", "Banco", 27, scr::key::kDown},   // Esc too, and NTECLA2 tells the form
      {kDown + "\r", "02", "Banco", 24, scr::key::kDown},            // Down is passed on
      {"\x1b[5~\r", "02", "Banco", 18, scr::key::kPgUp},            // PgUp is passed on
      // Space or Alt+Down open the list; the opening key counts as Enter, which moves on with Down.
      {" " + kDown + "\r\r", "03", "Cofre", 13, scr::key::kDown},
      // The list left with Esc changes nothing (the display keeps what it held).
      {kAltDown + "\x1b\r", "02", "      ", 27, scr::key::kDown},
  };
  for (const auto& c : cases) {
    ChoiceForm t(c.keys, texts({"Caixa", "Banco", "Cofre"}), "02");
    t.form.read();
    EXPECT_EQ(t.get("cConta"), c.code) << c.keys;
    EXPECT_EQ(t.get("gConta"), c.display) << c.keys;
    EXPECT_EQ(rt::variables().get("NTECLA2").intOr(-1), c.lastKey) << c.keys;
    EXPECT_EQ(t.pushed, c.pushed) << c.keys;
  }
}

TEST(ListBox, AListNearTheBottomEndsOnTheLastRow) {
  ScreenFixture f(std::string(1, kLook) + "\r");
  f.snapshotOnKey();
  ListBoxRequest r;
  r.items = texts({"Um", "Dois", "Tres", "Quatro", "Cinco", "Seis"});
  r.row = 22;
  r.col = 10;
  listBox(r);
  // The right edge carries the scroll track with its indicators; the bottom edge lies over the
  // help line.
  const std::string dashes(7, '\xC4');
  EXPECT_EQ(snapshotRow(f, 18), at(9, "\xDA" + dashes + "\xBF"));
  EXPECT_EQ(snapshotRow(f, 19), at(9, "\xB3Um     \xB1"));
  EXPECT_EQ(snapshotRow(f, 20), at(9, "\xB3" "Dois   \xB1"));
  EXPECT_EQ(snapshotRow(f, 23), at(9, "\xB3" "Cinco  \x1F"));
  std::string last = rt::padRight(" [ \x18 \x19 ]=Seleciona   [Enter]=Confirma   [Esc]=Sai ", 80);
  last.replace(9, 9, "\xC0" + dashes + "\xD9");
  EXPECT_EQ(snapshotRow(f, 24), last);
}

// The search keys of the list: letters only in lists of more than 10 items, the text grows
// while keys come within 2 seconds of each other, and matches anywhere in an item.
TEST(ChoiceKeyRoutine, SearchKeys) {
  rt::Value twelve = texts({"Alfa", "Beta", "Gama", "Delta", "Epsilon", "Zeta", "Eta", "Teta", "Iota", "Kapa",
                            "Lambda", "Mi"});
  rt::Value eight = texts({"Um", "Dois", "Tres", "Quatro", "Cinco", "Seis", "Sete", "Oito"});
  rt::Value numbered = texts({"10 dez", "20 vinte", "30 trinta"});
  struct Case {
    const char* name;
    rt::Value items;
    std::string keys;
    int chosen;
  } cases[] = {
      {"letters search a long list", twelve, "eta\r", 2},
      {"the text grows within 2 seconds", twelve, "zm\r", 6},
      {"a pause starts a new text", twelve, std::string("z") + kPause + "m\r", 3},
      {"letters in a short list only jump to an initial", eight, "e\r", 1},
      {"digits search a short list", numbered, "2\r", 2},
  };
  for (const auto& c : cases) {
    ChoiceForm t(c.keys + "\r", c.items, "");
    t.form.read();
    EXPECT_EQ(t.get("cConta"), std::to_string(c.chosen)) << c.name;
  }
}

TEST(ChoiceKeyRoutine, EndingKeysByName) {
  ScreenFixture f;
  auto answer = [](int key) {
    scr::screen().setLastKey(key);
    return rt::registry().call("FCT_ACH", {rt::Value(3), rt::Value(1), rt::Value(0)}).asInt();
  };
  EXPECT_EQ(answer(scr::key::kEnter), 1);
  EXPECT_EQ(answer(scr::key::kLeftDown), 1);
  EXPECT_EQ(answer(scr::key::kEsc), 0);
  EXPECT_EQ(answer(286), 0);  // Alt+A
  EXPECT_EQ(answer(scr::key::kF1), 3);
  EXPECT_EQ(rt::registry().call("FCT_ACH", {rt::Value(0), rt::Value(1), rt::Value(0)}).asInt(), 2);
}

TEST(ElemAch, FirstItemByInitial) {
  std::vector<std::string> items{" banco", "Caixa", "Cofre"};
  EXPECT_EQ(firstItemWithLetter(items, "c"), 2);
  EXPECT_EQ(firstItemWithLetter(items, "B"), 1);
  EXPECT_EQ(firstItemWithLetter(items, "z"), 1);
}

}  // namespace
}  // namespace widgets
