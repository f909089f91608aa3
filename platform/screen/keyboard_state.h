// The keyboard-state value: which modifier keys were held with the last key read from the
// keyboard and which lock keys are on, as far as the device tells.
//
//   1 Shift, 4 Ctrl, 8 Alt   as the device reported them with the last key read from it (a
//                            terminal tells them only with a key: whether Shift is held right
//                            now, between keys, cannot be known); keys pushed by routines change
//                            nothing
//   16 Scroll Lock, 32 Num Lock, 64 Caps Lock   from the lock-key source: the terminal backend
//                            installs the Linux console's where the program runs on one; a
//                            terminal emulator does not tell them, and then they read as off
//   128 Insert               the input fields insert (SET INSERT)
// The value 2 is never reported.
#pragma once

#include <functional>
#include <optional>

namespace scr {

namespace kbstate {
inline constexpr int kShift = 1;
inline constexpr int kCtrl = 4;
inline constexpr int kAlt = 8;
inline constexpr int kScrollLock = 16;
inline constexpr int kNumLock = 32;
inline constexpr int kCapsLock = 64;
inline constexpr int kInsert = 128;
inline constexpr int kModifiers = kShift | kCtrl | kAlt;
inline constexpr int kLocks = kScrollLock | kNumLock | kCapsLock;
}  // namespace kbstate

int keyboardState();

// Makes keyboardState() give `state` until it is cleared with nullopt (tests; a headless run
// has no keyboard to ask).
void setKeyboardState(std::optional<int> state);

// Where the lock keys are read (kbstate lock bits; nullopt: the device cannot tell). Empty: no
// device tells them.
using LockKeySource = std::function<std::optional<int>()>;
void setLockKeySource(LockKeySource source);

// The modifiers held with the last key taken from the device (set by the screen's keyboard).
void setLastKeyModifiers(int modifiers);

}  // namespace scr
