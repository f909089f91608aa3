/*
 * Tests RADIO_BUTTON, CHECK_BOX and the option mask routines by feeding keystrokes through
 * ScreenFixture and then checking return values, screen cells and the option lists the widgets
 * change in place. Snapshot text holds the screen as it was while a widget was still open. Each
 * row takes 82 characters of that text, of which the first 80 are the screen's. f.row and f.cell
 * show the screen after the widget has closed. Some tests call the routines by name through the
 * registry, and they register and remove routines or variables that no other test should see.
 */
#include "lib/widgets/option_buttons.h"

#include <gtest/gtest.h>

#include "lib/config/settings_file.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/form.h"

namespace widgets {
namespace {

using ui::testing::DialogFolderFixture;
using ui::testing::kLook;
using ui::testing::ScreenFixture;

// Arrow keys as the VT escape sequences the fixture's input understands.
const std::string kUp = "\x1b[A", kDown = "\x1b[B", kRight = "\x1b[C";

// A full screen row with `text` starting at column `col`; for example at(4, "ab") is four spaces,
// "ab" and then blanks up to 80 characters.
std::string at(int col, const std::string& text) { return rt::padRight(std::string(static_cast<std::size_t>(col), ' ') + text, 80); }

// Two options stacked vertically at row 10, column 5, with the second text converted to CP850
// bytes so it compares with what the screen holds.
RadioRequest simNao(int selected, bool wrap = true) {
  RadioRequest r;
  r.row = 10;
  r.col = 5;
  r.options = {"Sim", "Não"_cp850.str()};
  r.selected = selected;
  r.wrap = wrap;
  return r;
}

TEST(RadioButtons, DrawsMarksBulletAndHotCharacters) {
  ScreenFixture f(std::string(1, kLook) + "\r");
  f.snapshotOnKey();
  f.fillPattern();
  // The bottom row is saved before the widget runs, so the test can check both the help line shown
  // meanwhile and the row's return afterwards.
  const std::string bottom = f.row(24);
  // The kLook key triggers the snapshot and Enter then confirms the preselected option 2
  // unchanged.
  EXPECT_EQ(radioButtons(simNao(2)), 2);
  std::string text = f.snapshotText();
  // The help line covers only the first 58 columns, and the rest of row 24 keeps the fill pattern.
  EXPECT_EQ(text.substr(24 * 82, 80), rt::padRight("[Espaço]=Seleciona, [Enter]=Confirma, [\x1D\x12]=Movimenta"_cp850.str(), 58) + bottom.substr(58));
  EXPECT_EQ(f.row(10).substr(5, 7), "( ) Sim");
  EXPECT_EQ(f.row(11).substr(5, 7), "(\x07) N\xC6o");
  EXPECT_EQ(f.cell(11, 6).attr, scr::colourAttr("B/W"));  // the bullet in CCORSAY
  EXPECT_EQ(f.cell(10, 9).attr, scr::colourAttr("B/W"));  // the hot character S
  EXPECT_EQ(f.cell(10, 10).attr, scr::colourAttr("N/W"));
  EXPECT_EQ(f.row(24), bottom);  // the bottom row comes back
}

TEST(RadioButtons, Keys) {
  struct Case {
    const char* name;
    std::string keys;
    int selected;
    bool wrap;
    int result;
  } cases[] = {
      {"a hot letter selects, Enter confirms", "s\r", 2, true, 1},
      {"hot letters in either case", "N\r", 1, true, 2},
      {"Down moves the focus, Space selects", kDown + " \x1b", 1, true, 2},
      {"Esc leaves with the selection", "\x1b", 2, true, 2},
      {"Up on the first wraps to the last", kUp + "\r", 1, true, 2},
      {"Up on the first leaves without wrapping", kUp, 1, false, 1},
      {"Right past the last wraps to the first", kRight + kRight + "\r", 1, true, 1},
      {"a selection beyond the count becomes 1", "\x1b", 7, true, 1},
      {"other keys are ignored", "x\x1b[H\r", 2, true, 2},
  };
  // Each case gets a fresh fixture, so keys left unread by one case never reach the next. In the
  // "other keys" case neither x nor the Home sequence moves the selection from 2.
  for (const auto& c : cases) {
    ScreenFixture f(c.keys);
    EXPECT_EQ(radioButtons(simNao(c.selected, c.wrap)), c.result) << c.name;
  }
}

// The same call gives text "1" when made from a field's WHEN check inside a form, and the number 1
// outside. "s" picks the first option and Enter confirms it, which leaves the last Enter for the
// form's own field.
TEST(RadioButtons, GivesTextInsideAForm) {
  ScreenFixture f("s\r\r");
  rt::variables().set("cEscolha", rt::Value(" "));
  rt::Value answer;
  scr::Form form;
  scr::Field& field = form.add(3, 3, "cEscolha");
  field.when = scr::FieldCheck([&answer](scr::Form&, scr::Field&) {
    rt::Value options = rt::Value::array({rt::Value("Sim"), rt::Value("Não"_cp850.str())});
    answer = rt::registry().call("RADIO_BUTTON", {rt::Value(10), rt::Value(5), options, rt::Value("V"), rt::Value(2)});
    return true;
  });
  form.read();
  EXPECT_TRUE(answer.sameAs(rt::Value("1")));
  ScreenFixture g("s\r");
  rt::Value options = rt::Value::array({rt::Value("Sim"), rt::Value("Não"_cp850.str())});
  EXPECT_TRUE(rt::registry().call("RADIO_BUTTON", {rt::Value(10), rt::Value(5), options, rt::Value("V"), rt::Value(2)}).sameAs(rt::Value(1)));
  // The variable is erased so later tests start without it.
  rt::variables().erase("cEscolha");
}

// Rows of {text, flag}, so the flag sits in column 2, the default column of applyMask and maskOf.
rt::Value threeOptions(bool a = false, bool b = false, bool c = false) {
  return rt::Value::array({rt::Value::array({rt::Value("Um"), rt::Value(a)}), rt::Value::array({rt::Value("Dois"), rt::Value(b)}),
                           rt::Value::array({rt::Value("Tres"), rt::Value(c)})});
}

// Index 1 of a row is its 1-based column 2, the flag.
bool marked(const rt::Value& options, int i) { return options.arr()[static_cast<std::size_t>(i)].arr()[1].logical(); }

// Space marks Um, two Downs reach Tres, Space marks it, its hot letter t unmarks it, kLook takes
// the snapshot and Tab leaves. The frame starts one row and one column before the requested
// position, and the title sits in its top border. The inner width of 8 is that of the longest
// line, "[X] Dois", and noShadow leaves nothing to the right of the frame.
TEST(CheckBoxes, DrawsAWindowAndTogglesWithKeys) {
  ScreenFixture f(" " + kDown + kDown + " t" + kLook + "\t");
  f.snapshotOnKey();
  CheckBoxRequest r;
  r.row = 5;
  r.col = 5;
  r.options = threeOptions(false, true, false);
  r.title = "Op";
  r.noShadow = true;
  EXPECT_TRUE(checkBoxes(r));
  EXPECT_TRUE(marked(r.options, 0));
  EXPECT_TRUE(marked(r.options, 1));
  EXPECT_FALSE(marked(r.options, 2));  // Space marked it, its hot letter t unmarked it
  std::string text = f.snapshotText();
  auto row = [&](int n) { return text.substr(static_cast<std::size_t>(n) * 82, 80); };
  EXPECT_EQ(row(4), at(4, "\xDA\xC4\xC4Op\xC4\xC4\xC4\xC4\xBF"));
  EXPECT_EQ(row(5), at(4, "\xB3[X] Um  \xB3"));
  EXPECT_EQ(row(6), at(4, "\xB3[X] Dois\xB3"));
  EXPECT_EQ(row(7), at(4, "\xB3[ ] Tres\xB3"));
  EXPECT_EQ(row(8), at(4, "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9"));
  // Unlike the radio buttons, this help text is padded across the whole row.
  EXPECT_EQ(row(24), rt::padRight("[Espaço]=Marca/Desmarca, [TAB]=Sai, [\x1D\x12]=Movimenta"_cp850.str(), 80));
  // The options' texts now carry their hot mark.
  EXPECT_EQ(r.options.arr()[0].arr()[0].text(), "&Um");
}

// "z" is nobody's hot letter, so it rings once and marks nothing, and Tab then leaves with mask 0.
TEST(CheckBoxes, AnUnknownHotLetterSoundsAToneAndStays) {
  ScreenFixture f("z\t");
  CheckBoxRequest r;
  r.row = 5;
  r.col = 5;
  r.options = threeOptions();
  checkBoxes(r);
  EXPECT_EQ(f.backend().bells(), 1);
  EXPECT_EQ(maskOf(r.options), 0);
}

TEST(CheckBoxes, AnOptionsActionRunsWithItsNewState) {
  ScreenFixture f(" \t");
  // The vector is static so the capture-free routine can reach it, and it is cleared because it
  // outlives each run.
  static std::vector<std::pair<long long, bool>> calls;
  calls.clear();
  // The routine records its two arguments, which the widget fills with the option's number and its
  // new state.
  rt::registry().add("TESTE_ACAO", [](std::span<rt::Value> a) {
    calls.emplace_back(rt::arg(a, 0).intOr(0), rt::arg(a, 1).logicalOr(false));
    return rt::Value();
  });
  CheckBoxRequest r;
  r.row = 5;
  r.col = 5;
  r.options = rt::Value::array({rt::Value::array({rt::Value("Um"), rt::Value(false), rt::Value("TESTE_ACAO()")})});
  checkBoxes(r);
  // Removed at once so the name does not stay registered for other tests.
  rt::registry().remove("TESTE_ACAO");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (std::pair<long long, bool>{1, true}));
}

// Settings are keyed by caller plus the option's text in capitals, for example "CADASTRO" and "Um"
// give CADASTROUM, with values .T. or .F. Space marks Um, and Tres was already marked.
TEST(CheckBoxes, RememberedStatesLiveInTheSettingsPerUser) {
  DialogFolderFixture d(" \t");
  CheckBoxRequest r;
  r.row = 5;
  r.col = 5;
  r.options = threeOptions(false, false, true);
  r.remember = true;
  r.caller = "CADASTRO";
  checkBoxes(r);
  EXPECT_EQ(cfg::readSetting("CADASTROUM", true), std::optional<std::string>(".T."));
  EXPECT_EQ(cfg::readSetting("CADASTRODOIS", true), std::optional<std::string>(".F."));
  EXPECT_EQ(cfg::readSetting("CADASTROTRES", true), std::optional<std::string>(".T."));
  // The next time the stored states win over the list's.
  d.screen().backend().feed("\t");
  // The copy keeps remember and caller, and only its list starts all unmarked. The stored states
  // then give 1 + 4 = 5.
  CheckBoxRequest again = r;
  again.options = threeOptions();
  checkBoxes(again);
  EXPECT_EQ(maskOf(again.options), 5);
}

// Option i is worth 2^(i-1). For example, mask 5 = 1 + 4 marks options 1 and 3, and mask 2 marks
// only option 2.
TEST(OptionMasks, SetAndSum) {
  struct Case {
    long long mask;
    std::vector<bool> expected;
  } cases[] = {{5, {true, false, true}}, {0, {false, false, false}}, {7, {true, true, true}}, {2, {false, true, false}}};
  for (const auto& c : cases) {
    // Rows start all marked and flags all unmarked, so applyMask must both clear and set. Mask 0
    // must leave every row clear.
    rt::Value rows = threeOptions(true, true, true);
    rt::Value flags = rt::Value::array({rt::Value(false), rt::Value(false), rt::Value(false)});
    applyMask(rows, c.mask);
    applyMask(flags, c.mask);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(marked(rows, i), c.expected[static_cast<std::size_t>(i)]) << c.mask << " " << i;
      EXPECT_EQ(flags.arr()[static_cast<std::size_t>(i)].logical(), c.expected[static_cast<std::size_t>(i)]) << c.mask;
    }
    EXPECT_EQ(maskOf(rows), c.mask);
    EXPECT_EQ(maskOf(flags), c.mask);
  }
  // By name, on a list of rows whose flag is in the first column.
  rt::Value rows = rt::Value::array({rt::Value::array({rt::Value(false), rt::Value("a")}),
                                     rt::Value::array({rt::Value(false), rt::Value("b")})});
  // SETAOPCOES(rows, 2, 1) sets mask 2 with the flag in column 1, marking the second row, and
  // SETAVALOP on column 1 gives 2 back.
  rt::registry().call("SETAOPCOES", {rows, rt::Value(2), rt::Value(1)});
  EXPECT_EQ(rt::registry().call("SETAVALOP", {rows, rt::Value(1)}).asInt(), 2);
}

}  // namespace
}  // namespace widgets
