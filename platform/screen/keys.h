// Key codes of the text console, as the system's programs know them (INKEY() values).
//
// Printable keys give their code page 850 byte (32..255); control keys and extended keys give
// the codes below. A terminal's bytes are turned into these codes by scr::KeyDecoder.
#pragma once

namespace scr::key {

// Editing and movement.
inline constexpr int kCtrlA = 1;
inline constexpr int kHome = 1;
inline constexpr int kCtrlB = 2;
inline constexpr int kCtrlRight = 2;
inline constexpr int kPgDn = 3;
inline constexpr int kRight = 4;
inline constexpr int kUp = 5;
inline constexpr int kEnd = 6;
inline constexpr int kDel = 7;
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kCtrlEnter = 10;
inline constexpr int kEnter = 13;
inline constexpr int kLeft = 19;
inline constexpr int kIns = 22;
inline constexpr int kCtrlEnd = 23;
inline constexpr int kDown = 24;
inline constexpr int kCtrlLeft = 26;
inline constexpr int kEsc = 27;
inline constexpr int kCtrlHome = 29;
inline constexpr int kCtrlPgDn = 30;
inline constexpr int kCtrlPgUp = 31;
inline constexpr int kPgUp = 18;
inline constexpr int kSpace = 32;
inline constexpr int kShiftTab = 271;
inline constexpr int kCtrlUp = 397;
inline constexpr int kCtrlDown = 401;
inline constexpr int kCtrlIns = 402;
inline constexpr int kCtrlDel = 403;
inline constexpr int kAltEnter = 284;
inline constexpr int kAltEsc = 257;
inline constexpr int kAltBackspace = 270;
inline constexpr int kAltUp = 408;
inline constexpr int kAltDown = 416;
inline constexpr int kAltLeft = 411;
inline constexpr int kAltRight = 413;
inline constexpr int kAltHome = 407;
inline constexpr int kAltEnd = 415;
inline constexpr int kAltPgUp = 409;
inline constexpr int kAltPgDn = 417;
inline constexpr int kAltIns = 418;
inline constexpr int kAltDel = 419;

// Ctrl+letter is the letter's position in the alphabet (Ctrl+A 1 ... Ctrl+Z 26).
constexpr int ctrl(char letter) { return (letter | 0x20) - 'a' + 1; }

// Function keys: F1 is 28, F2..F10 are -1..-9, F11 -40, F12 -41; Shift, Ctrl and Alt
// variants follow in blocks of ten (Shift+F1 -10, Ctrl+F1 -20, Alt+F1 -30).
inline constexpr int kF1 = 28;
inline constexpr int kF11 = -40;
inline constexpr int kF12 = -41;
inline constexpr int kShiftF11 = -42;
inline constexpr int kShiftF12 = -43;
inline constexpr int kCtrlF11 = -44;
inline constexpr int kCtrlF12 = -45;
inline constexpr int kAltF11 = -46;
inline constexpr int kAltF12 = -47;
inline constexpr int kAltF1 = -30;
// F(n) for n in 1..12; REQUIRES 1 <= n <= 12.
constexpr int f(int n) { return n == 1 ? kF1 : n <= 10 ? 1 - n : n == 11 ? kF11 : kF12; }
constexpr int shiftF(int n) { return n <= 10 ? -9 - n : n == 11 ? kShiftF11 : kShiftF12; }
constexpr int ctrlF(int n) { return n <= 10 ? -19 - n : n == 11 ? kCtrlF11 : kCtrlF12; }
constexpr int altF(int n) { return n <= 10 ? -29 - n : n == 11 ? kAltF11 : kAltF12; }

// Alt+letter: the keyboard scan code plus 256 (Alt+Q 272 ... Alt+M 306; Alt+S 287).
constexpr int alt(char letter) {
  constexpr int kScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                             49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  return 256 + kScan[(letter | 0x20) - 'a'];
}
inline constexpr int kAltS = 287;
// Alt+digit: Alt+1 376 ... Alt+9 384, Alt+0 385.
constexpr int altDigit(char digit) { return digit == '0' ? 385 : 375 + (digit - '0'); }

// What the console delivers when the user closes its window or presses Ctrl+Break
// (on this keyboard: Ctrl+C, or the terminal hanging up).
inline constexpr int kConsoleClose = 256;

// Mouse events (only delivered when the event mask asks for them).
inline constexpr int kMouseMove = 1001;
inline constexpr int kLeftDown = 1002;
inline constexpr int kLeftUp = 1003;
inline constexpr int kRightDown = 1004;
inline constexpr int kRightUp = 1005;
inline constexpr int kLeftDoubleClick = 1006;
inline constexpr int kRightDoubleClick = 1007;
inline constexpr int kWheelForward = 1014;   // the wheel turned away from the user (up)
inline constexpr int kWheelBackward = 1015;  // turned towards the user (down)

}  // namespace scr::key

namespace scr::mask {
// Event mask bits (SET EVENTMASK): which events a keyboard wait returns.
inline constexpr int kMouseMove = 1;
inline constexpr int kLeftDown = 2;
inline constexpr int kLeftUp = 4;
inline constexpr int kRightDown = 8;
inline constexpr int kRightUp = 16;
inline constexpr int kWheel = 64;
inline constexpr int kKeyboard = 128;
inline constexpr int kAll = 255;
}  // namespace scr::mask
