/*
 * Builds the key table from a keyboard-state value and answers TECLASLIGADAS, ISSHIFT and ISCTRL
 * from it. keysOn reads scr::keyboardState on each call and builds the whole table even when a
 * single row is asked for; shiftOn and ctrlOn are keysOn on fixed rows.
 */
#include "lib/os/keys_state.h"

#include <span>

#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/screen/keyboard_state.h"

namespace los {

namespace {

constexpr const char* kLabels[kKeyTableRows] = {"Shift      ", "?          ", "Ctrl       ",
                                                "Alt        ", "Scroll-Lock", "Num-Lock   ",
                                                "Caps-Lock  ", "Insert     ", "Alt-Gr     "};
constexpr int kAltGrThreshold = 156;
constexpr int kAltGrAddition = 100;
constexpr int kShiftRow = 1;
constexpr int kCtrlRow = 3;

}  // namespace

// Example, 224: at or above the threshold it becomes 324; row 9 (256) is on, leaving 68; row 7
// (64) is on, leaving 4; row 3 (4) is on, leaving 0, so Ctrl, Caps-Lock and Alt-Gr read as on.
rt::Value keyTable(int keyboardState) {
  long long left = keyboardState;
  if (left >= kAltGrThreshold) left += kAltGrAddition;
  rt::Array rows(kKeyTableRows);
  for (int k = kKeyTableRows; k >= 1; --k) {
    long long worth = 1LL << (k - 1);
    bool on = left >= worth;
    if (on) left -= worth;
    rows[static_cast<std::size_t>(k - 1)] = rt::list(kLabels[k - 1], on);
  }
  return rt::Value::array(std::move(rows));
}

rt::Value keysOn(int row) {
  RT_FRAME("HUTILCRV", "TECLASLIGADAS");
  rt::Value table = keyTable(scr::keyboardState());
  if (row == 0) return table;
  if (row < 1 || row > kKeyTableRows) return rt::Value();
  // The second cell of a row is its logical state.
  return table.arr()[static_cast<std::size_t>(row - 1)].arr()[1];
}

bool shiftOn() { return keysOn(kShiftRow).logical(); }
bool ctrlOn() { return keysOn(kCtrlRow).logical(); }

namespace {
// TECLASLIGADAS without an argument asks for row 0, the whole table.
const rt::RoutineRegistration kRoutines{
    {"TECLASLIGADAS", [](std::span<rt::Value> a) { return keysOn(static_cast<int>(rt::arg(a, 0).intOr(0))); }},
    {"ISSHIFT", [](std::span<rt::Value>) { return rt::Value(shiftOn()); }},
    {"ISCTRL", [](std::span<rt::Value>) { return rt::Value(ctrlOn()); }},
};
}  // namespace

}  // namespace los
