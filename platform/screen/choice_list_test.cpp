/*
 * Runs chooseFrom against a MemoryBackend: each test feeds the byte sequences a terminal would
 * send for keys and mouse reports, runs the list in a three-row window, and checks the item
 * chosen, the keys left unread, the rows drawn and the calls made to a key routine. The
 * table-driven tests call SetUp again for each case, so every case starts with a fresh screen and
 * fresh settings. Snapshots of the screen are taken while the list is still running, from an
 * action bound to F2. The last test reaches the list through the runtime registry's ACHOICE, with
 * the key routine given by name.
 */
#include "platform/screen/choice_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"

namespace scr {
namespace {

// The wheel reports carry SGR button codes 64 (up) and 65 (down); the list treats them as Up and
// Down.
const std::string kEnter = "\r", kEsc = "\x1b", kUp = "\x1b[A", kDown = "\x1b[B", kRight = "\x1b[C",
                  kLeft = "\x1b[D", kHomeK = "\x1b[H", kEndK = "\x1b[F", kPgUpK = "\x1b[5~", kPgDnK = "\x1b[6~",
                  kCtrlPgDnK = "\x1b[6;5~", kCtrlHomeK = "\x1b[1;5H", kCtrlEndK = "\x1b[1;5F", kF2 = "\x1bOQ",
                  kWheelDown = "\x1b[<65;12;7M", kWheelUp = "\x1b[<64;12;7M";
// A left click on screen cell (row, col), as an xterm reports it (1-based column;row).
std::string click(int row, int col) { return "\x1b[<0;" + std::to_string(col + 1) + ";" + std::to_string(row + 1) + "M"; }

// Seis and Sete share a first letter, which the letter cases use to show moving on to the next
// match and wrapping around.
const std::vector<std::string> kItems = {"Um", "Dois", "Tres", "Quatro", "Cinco", "Seis", "Sete"};

struct ChoiceTest : ::testing::Test {
  // After reset this is owned by the screen; it is kept only to feed input bytes to the backend
  // the screen reads.
  MemoryBackend* mem = nullptr;
  void SetUp() override {
    auto b = std::make_unique<MemoryBackend>();
    mem = b.get();
    // The backend must be in place before the settings reset and the event mask, because both act
    // on the screen now using it.
    screen().reset(std::move(b));
    rt::settings().reset();
    screen().setEventMask(mask::kAll);
  }
  void TearDown() override {
    // A fresh backend is given so the screen no longer reads from the one `mem` points at.
    screen().reset(std::make_unique<MemoryBackend>());
    rt::settings().reset();
  }
  // The list of the tests: rows 5 to 7, columns 10 to 19.
  static ChoiceList list(std::vector<bool> enabled = {}) {
    ChoiceList l;
    // Three rows and ten columns: PgDn moves three items, and an item longer than ten characters
    // is cut.
    l.top = 5, l.left = 10, l.bottom = 7, l.right = 19;
    l.items = kItems;
    l.enabled = std::move(enabled);
    return l;
  }
  static std::string rowWith(int col, const std::string& text) {
    // A full 80-column row as rowText returns it; for example, rowWith(10, "Um") is ten spaces,
    // "Um", then 68 spaces.
    return rt::padRight(std::string(static_cast<std::size_t>(col), ' ') + text, 80);
  }
};

TEST_F(ChoiceTest, KeysWithoutARoutine) {
  // chosen is the 1-based item, or 0 when aborted. Traces with a window three rows high: PgDn from
  // item 1 lands on 4; three PgDns stop at 7; End shows items 5-7, so Ctrl+Home then gives 5;
  // "sss" goes 6, 7, then wraps to 6; click(7, 12) hits the third row, which is item 3; column 25
  // is outside columns 10-19.
  struct Case {
    const char* name;
    std::string keys;
    std::vector<bool> enabled;
    int chosen;
  } cases[] = {
      {"Enter takes the first", kEnter, {}, 1},
      {"Down twice", kDown + kDown + kEnter, {}, 3},
      {"Up on the first stays", kUp + kEnter, {}, 1},
      {"Down on the last stays", kEndK + kDown + kEnter, {}, 7},
      {"End", kEndK + kEnter, {}, 7},
      {"Ctrl+PgDn", kCtrlPgDnK + kEnter, {}, 7},
      {"Home after End", kEndK + kHomeK + kEnter, {}, 1},
      {"PgDn moves a window's height", kPgDnK + kEnter, {}, 4},
      {"PgDn stops at the last", kPgDnK + kPgDnK + kPgDnK + kEnter, {}, 7},
      {"PgUp comes back", kPgDnK + kPgUpK + kEnter, {}, 1},
      {"Ctrl+End: the last in the window", kCtrlEndK + kEnter, {}, 3},
      {"Ctrl+Home: the first in the window", kEndK + kCtrlHomeK + kEnter, {}, 5},
      {"first letter", "q" + kEnter, {}, 4},
      {"first letter again goes to the next", "ss" + kEnter, {}, 7},
      {"first letter wraps around", "sss" + kEnter, {}, 6},
      {"a letter no item has", "z" + kEnter, {}, 1},
      {"disabled items are passed over", kDown + kEnter, {true, false, true}, 3},
      {"a disabled first item is not current", kEnter, {false, true}, 2},
      {"letters skip disabled items", "s" + kEnter, {true, true, true, true, true, false}, 7},
      {"wheel down and up", kWheelDown + kWheelDown + kWheelUp + kEnter, {}, 2},
      {"click chooses the item", click(7, 12), {}, 3},
      {"click on a disabled item does nothing", click(6, 12) + kEnter, {true, false}, 1},
      {"click outside does nothing", click(7, 25) + kEnter, {}, 1},
      {"Esc", kDown + kEsc, {}, 0},
      {"Left", kLeft, {}, 0},
      {"Right", kRight, {}, 0},
  };
  // Each case re-runs SetUp, so no key from one case can reach the next. The nextKey check shows
  // the list read exactly the keys it needed.
  for (const auto& c : cases) {
    SetUp();
    mem->feed(c.keys);
    EXPECT_EQ(chooseFrom(list(c.enabled)).chosen, c.chosen) << c.name;
    EXPECT_EQ(screen().nextKey(), 0) << c.name << ": keys left over";
  }
}

TEST_F(ChoiceTest, ShowsTheWindowAroundTheCurrentItem) {
  screen().setColour("W/B,N/W,,,GR/B");
  std::vector<std::vector<std::string>> looks;
  std::vector<std::vector<Attr>> attrs;
  // The bound action records the three window rows, and one cell's attribute per row, at the
  // moment each F2 is read.
  screen().bindKey(key::f(2), [&](int) {
    looks.push_back({screen().rowText(5), screen().rowText(6), screen().rowText(7)});
    attrs.push_back({screen().cell(5, 10).attr, screen().cell(6, 19).attr, screen().cell(7, 10).attr});
  });
  // The three Downs pass over the disabled item 4, going 1, 2, 3, 5. Keeping 5 in view scrolls the
  // window to items 3-5, on rows 5-7.
  mem->feed(kF2 + kDown + kDown + kDown + kF2 + kEnter);
  EXPECT_EQ(chooseFrom(list({true, true, true, false})).chosen, 5);
  ASSERT_EQ(looks.size(), 2u);
  EXPECT_EQ(looks[0], (std::vector<std::string>{rowWith(10, "Um"), rowWith(10, "Dois"), rowWith(10, "Tres")}));
  EXPECT_EQ(looks[1], (std::vector<std::string>{rowWith(10, "Tres"), rowWith(10, "Quatro"), rowWith(10, "Cinco")}));
  // colourAttr reads only the first pair of each string, so these are the attributes of the three
  // slots set above.
  Attr standard = colourAttr("W/B"), enhanced = colourAttr("N/W"), unselected = colourAttr("GR/B");
  EXPECT_EQ(attrs[0], (std::vector<Attr>{enhanced, standard, standard}));
  EXPECT_EQ(attrs[1], (std::vector<Attr>{standard, unselected, enhanced}));  // Quatro is disabled
}

TEST_F(ChoiceTest, LongItemsAreCutToTheWindow) {
  ChoiceList l = list();
  // The 34-character first item is cut to ten characters; with only two items, the third window
  // row is drawn as blank.
  l.items = {"Um item longo demais para a janela", "B"};
  mem->feed(kEnter);
  chooseFrom(l);
  EXPECT_EQ(screen().rowText(5), rowWith(10, "Um item lo"));
  EXPECT_EQ(screen().rowText(7), rowWith(10, ""));
}

TEST_F(ChoiceTest, StartsOnTheGivenItemAndRow) {
  ChoiceList l = list();
  l.current = 5;
  // Item 5 starts on the middle row, so the window shows items 4-6 and Quatro sits on screen row
  // 5.
  l.initialRow = 1;
  mem->feed(kEnter);
  EXPECT_EQ(chooseFrom(l).chosen, 5);
  EXPECT_EQ(screen().rowText(5), rowWith(10, "Quatro"));
  EXPECT_EQ(screen().rowText(6), rowWith(10, "Cinco"));
}

using Call = std::tuple<int, int, int>;  // mode, current, row

TEST_F(ChoiceTest, KeyRoutineDecides) {
  // Traces: Up on item 1 gives mode 1 at row 0. End puts 7 on row 2, so Down there gives mode 2.
  // The answer 3 to "c" moves from item 1 to Cinco, item 5, on row 2. A click on row 6 first makes
  // item 2 current, and only then calls the routine with mode 3.
  struct Case {
    const char* name;
    std::string keys;
    int chosen;
    std::vector<Call> calls;
  } cases[] = {
      {"Enter is the routine's", kDown + kEnter, 2, {{3, 2, 1}}},
      // A lone ESC is not yet a key when the list looks for waiting keys: the list is idle first.
      {"Esc is the routine's", kDown + kEsc, 0, {{0, 2, 1}, {3, 2, 1}}},
      {"hit top and hit bottom", kUp + kEndK + kDown + kEnter, 7, {{1, 1, 0}, {2, 7, 2}, {3, 7, 2}}},
      {"answer 3 moves by the key's letter", "c" + kEnter, 5, {{3, 1, 0}, {3, 5, 2}}},
      {"a click makes the item current first", click(6, 11), 2, {{3, 2, 1}}},
  };
  for (const auto& c : cases) {
    SetUp();
    std::vector<Call> calls;
    ChoiceList l = list();
    // Selects on Enter or a left button press, aborts on Esc, and asks for a letter move on any
    // other key it is given. In every other mode it answers go on.
    l.keyRoutine = [&](int mode, int current, int row) {
      calls.emplace_back(mode, current, row);
      if (mode != choice::kException) return choice::kGoOn;
      int k = screen().lastKey();
      if (k == key::kEnter || k == key::kLeftDown) return choice::kSelect;
      if (k == key::kEsc) return choice::kAbort;
      return choice::kGotoLetter;
    };
    mem->feed(c.keys);
    EXPECT_EQ(chooseFrom(l).chosen, c.chosen) << c.name;
    EXPECT_EQ(calls, c.calls) << c.name;
  }
}

// A list that wraps around: the routine answers a move past either end by pushing the key to
// the other end, and chooses at idle once it has seen enough.
TEST_F(ChoiceTest, KeysPushedByTheRoutineAndIdleCalls) {
  std::vector<Call> calls;
  ChoiceList l = list();
  // No keys are fed. The first idle call pushes Up. Up on item 1 hits the top, and the routine
  // pushes Ctrl+PgDn, which makes item 7 current on row 2. The next idle call then selects item 7.
  l.keyRoutine = [&](int mode, int current, int row) {
    calls.emplace_back(mode, current, row);
    if (mode == choice::kHitTop) screen().pushKey(key::kCtrlPgDn);
    if (mode == choice::kIdle && calls.size() == 1) screen().pushKey(key::kUp);
    if (mode == choice::kIdle && current == 7) return choice::kSelect;
    return choice::kGoOn;
  };
  EXPECT_EQ(chooseFrom(l).chosen, 7);
  EXPECT_EQ(calls, (std::vector<Call>{{0, 1, 0}, {1, 1, 0}, {0, 7, 2}}));
}

TEST_F(ChoiceTest, NoSelectableItem) {
  // Without a routine, a list with no enabled item returns 0 without reading, so the Enter stays
  // queued.
  mem->feed(kEnter);
  EXPECT_EQ(chooseFrom(list({false, false, false, false, false, false, false})).chosen, 0);
  EXPECT_EQ(screen().nextKey(), key::kEnter);  // returned at once, nothing read
  screen().clearKeys();
  std::vector<Call> calls;
  ChoiceList l = list({false, false, false, false, false, false, false});
  // With a routine, the list calls it in mode 4 with current item 0 and row 0; it keeps calling
  // while the answer is go on, and stops on the abort.
  l.keyRoutine = [&](int mode, int current, int row) {
    calls.emplace_back(mode, current, row);
    return calls.size() < 2 ? choice::kGoOn : choice::kAbort;
  };
  mem->feed("x");
  EXPECT_EQ(chooseFrom(l).chosen, 0);
  EXPECT_EQ(calls, (std::vector<Call>{{4, 0, 0}, {4, 0, 0}}));
}

TEST_F(ChoiceTest, AchoiceByNameWithARoutineName) {
  std::vector<Call> calls;
  // The routine selects on any key the list does not handle, and goes on otherwise. It is
  // registered in upper case and passed below in lower case.
  rt::registry().add("TESTE_ACH", [&](std::span<rt::Value> a) {
    calls.emplace_back(static_cast<int>(a[0].asInt()), static_cast<int>(a[1].asInt()), static_cast<int>(a[2].asInt()));
    return rt::Value(a[0].asInt() == 3 ? 1 : 2);
  });
  rt::Value items = rt::list("Caixa", "Banco", "Cheque");
  rt::Value selectable = rt::list(true, false, true);
  mem->feed(kDown + kEnter);
  // The window is rows 2-4, columns 3-12. Banco is disabled, so Down goes from item 1 to item 3,
  // on window row 2, and Enter then reaches the routine in mode 3.
  std::vector<rt::Value> args{rt::Value(2), rt::Value(3), rt::Value(4), rt::Value(12), items, selectable, rt::Value("teste_ach")};
  rt::Value chosen = rt::registry().call("ACHOICE", args);
  EXPECT_EQ(chosen.asInt(), 3);
  EXPECT_EQ(calls, (std::vector<Call>{{3, 3, 2}}));
  EXPECT_EQ(screen().rowText(3), rowWith(3, "Banco"));
  // Removed so the name does not remain registered for later tests.
  rt::registry().remove("TESTE_ACH");
}

}  // namespace
}  // namespace scr
