// TECLASLIGADAS, ISSHIFT and ISCTRL (module HUTILCRV): which modifier and lock keys are down or
// on, from the console's keyboard-state value (scr::keyboardState: 1 Shift, 4 Ctrl,
// 8 Alt, 16 Scroll Lock, 32 Num Lock, 64 Caps Lock, 128 Insert).
//
// The key table has nine rows {label, state}; row k stands for the bit value 2^(k-1):
//   "Shift      ", "?          ", "Ctrl       ", "Alt        ", "Scroll-Lock", "Num-Lock   ",
//   "Caps-Lock  ", "Insert     ", "Alt-Gr     "
// The states are filled from the value as the system always did, by subtracting from row 9
// down, after adding 100 to a value of 156 or more (an addition, not a bit: with Ctrl, Alt,
// Scroll Lock and Insert together only "Alt-Gr" reads as on). Callers depend on these answers.
#pragma once

#include "platform/runtime/value.h"

namespace los {

inline constexpr int kKeyTableRows = 9;

// The key table for a keyboard-state value.
rt::Value keyTable(int keyboardState);

// TECLASLIGADAS: the whole table (row 0), or the state of row 1..9; nil for another row.
rt::Value keysOn(int row = 0);

// ISSHIFT and ISCTRL: rows 1 and 3.
bool shiftOn();
bool ctrlOn();

}  // namespace los
