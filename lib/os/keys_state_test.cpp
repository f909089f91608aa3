/*
 * Sets keyboard-state values by hand and checks the rows read as on, the table's shape and single
 * rows, then checks that without a set value the table follows the modifiers of the last key read
 * and a lock-key source. Each test clears what it set so later tests read the device again.
 */
#include "lib/os/keys_state.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/screen/keyboard_state.h"
#include "platform/screen/screen.h"

namespace los {
namespace {

// The rows that read as on, labels joined by "|", from row 1 to row 9.
std::string rowsOn(const rt::Value& table) {
  std::string on;
  for (const rt::Value& row : table.arr()) {
    if (!row.arr()[1].logical()) continue;
    if (!on.empty()) on += "|";
    on += row.arr()[0].text();
  }
  return on;
}

// 132 is 128 + 4, below the threshold, so it reads plainly as Insert and Ctrl; 73 is 1 + 8 + 64.
TEST(KeysState, TheTableReadsTheValueAsTheSystemAlwaysDid) {
  struct Case {
    int state;
    const char* on;
    bool shift, ctrl;
  } cases[] = {
      {0, "", false, false},
      {1, "Shift      ", true, false},
      {132, "Ctrl       |Insert     ", false, true},
      // Ctrl, Alt, Scroll Lock and Insert: 156 becomes 256, only Alt-Gr.
      {156, "Alt-Gr     ", false, false},
      // Num Lock, Caps Lock and Insert: 224 becomes 324.
      {224, "Ctrl       |Caps-Lock  |Alt-Gr     ", false, true},
      {1 + 8 + 64, "Shift      |Alt        |Caps-Lock  ", true, false},
  };
  ui::testing::ScreenFixture screen;
  for (const Case& c : cases) {
    scr::setKeyboardState(c.state);
    EXPECT_EQ(rowsOn(keysOn()), c.on) << c.state;
    EXPECT_EQ(rt::registry().call("ISSHIFT").logical(), c.shift) << c.state;
    EXPECT_EQ(rt::registry().call("ISCTRL").logical(), c.ctrl) << c.state;
  }
  // Clearing the value by hand lets the next test read the device.
  scr::setKeyboardState(std::nullopt);
}

TEST(KeysState, TheWholeTableAndOneRow) {
  ui::testing::ScreenFixture screen;
  scr::setKeyboardState(4);
  // With no argument, row 0 gives the whole table; a state of 4 sets only index 2, the Ctrl row.
  rt::Value table = rt::registry().call("TECLASLIGADAS");
  const char* labels[] = {"Shift      ", "?          ", "Ctrl       ", "Alt        ", "Scroll-Lock",
                          "Num-Lock   ", "Caps-Lock  ", "Insert     ", "Alt-Gr     "};
  ASSERT_EQ(table.arr().size(), 9u);
  for (std::size_t k = 0; k < 9; ++k) {
    ASSERT_EQ(table.arr()[k].arr().size(), 2u);
    EXPECT_EQ(table.arr()[k].arr()[0].text(), labels[k]);
    EXPECT_EQ(table.arr()[k].arr()[1].logical(), k == 2) << k;
  }
  // Row 3 is Ctrl, row 1 is Shift, and row 10 is past the nine rows, so it gives nil.
  EXPECT_TRUE(rt::registry().call("TECLASLIGADAS", {rt::Value(3)}).logical());
  EXPECT_FALSE(rt::registry().call("TECLASLIGADAS", {rt::Value(1)}).logical());
  EXPECT_TRUE(rt::registry().call("TECLASLIGADAS", {rt::Value(10)}).isNil());
  scr::setKeyboardState(std::nullopt);
}

// Without a value set by hand, the table follows the keys the device sent.
TEST(KeysState, TheTableFollowsTheKeyboard) {
  // Three keys: Up with Shift, a plain "a", and Down with Ctrl.
  ui::testing::ScreenFixture screen("\x1B[1;2A" "a" "\x1B[1;5B");
  scr::Screen& s = scr::screen();
  EXPECT_EQ(s.inkey(0.0), scr::key::kUp);  // Shift+Up
  EXPECT_TRUE(shiftOn());
  EXPECT_EQ(s.inkey(0.0), 'a');
  // The modifier state is that of the key just read, so the plain "a" clears Shift.
  EXPECT_FALSE(shiftOn());
  EXPECT_EQ(s.inkey(0.0), scr::key::kCtrlDown);
  EXPECT_TRUE(ctrlOn());
  scr::setLockKeySource([] { return std::optional<int>(scr::kbstate::kCapsLock | scr::kbstate::kNumLock); });
  // Ctrl from the last key read combines with the Caps Lock and Num Lock reported by the source.
  EXPECT_EQ(rowsOn(keysOn()), "Ctrl       |Num-Lock   |Caps-Lock  ");
  scr::setLockKeySource({});
}

}  // namespace
}  // namespace los
