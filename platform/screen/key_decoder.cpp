// The terminal byte parser of the console keyboard (see key_decoder.h).
#include "platform/screen/key_decoder.h"

#include <vector>

#include "platform/runtime/text.h"
#include "platform/screen/keyboard_state.h"
#include "platform/screen/keys.h"

namespace scr {

namespace {

constexpr char kEsc = 0x1B;

// Movement keys with their plain, Ctrl and Alt codes (Shift adds nothing on this console).
struct MoveKey {
  int plain, ctrl, alt;
};
constexpr MoveKey kUpKey{key::kUp, key::kCtrlUp, key::kAltUp};
constexpr MoveKey kDownKey{key::kDown, key::kCtrlDown, key::kAltDown};
constexpr MoveKey kRightKey{key::kRight, key::kCtrlRight, key::kAltRight};
constexpr MoveKey kLeftKey{key::kLeft, key::kCtrlLeft, key::kAltLeft};
constexpr MoveKey kHomeKey{key::kHome, key::kCtrlHome, key::kAltHome};
constexpr MoveKey kEndKey{key::kEnd, key::kCtrlEnd, key::kAltEnd};
constexpr MoveKey kPgUpKey{key::kPgUp, key::kCtrlPgUp, key::kAltPgUp};
constexpr MoveKey kPgDnKey{key::kPgDn, key::kCtrlPgDn, key::kAltPgDn};
constexpr MoveKey kInsKey{key::kIns, key::kCtrlIns, key::kAltIns};
constexpr MoveKey kDelKey{key::kDel, key::kCtrlDel, key::kAltDel};

// xterm modifier parameter: 1 none, 2 Shift, 3 Alt, 4 Shift+Alt, 5 Ctrl, 6 Ctrl+Shift, 7 Ctrl+Alt...
bool isCtrl(int mod) { return mod >= 5 && ((mod - 1) & 4); }
bool isAlt(int mod) { return mod >= 2 && ((mod - 1) & 2); }
bool isShift(int mod) { return mod >= 2 && ((mod - 1) & 1); }

// The keyboard-state bits (keys.h) of an xterm modifier parameter.
int stateOf(int mod) {
  return (isShift(mod) ? kbstate::kShift : 0) | (isCtrl(mod) ? kbstate::kCtrl : 0) | (isAlt(mod) ? kbstate::kAlt : 0);
}

int withMod(const MoveKey& k, int mod) {
  if (isCtrl(mod)) return k.ctrl;
  if (isAlt(mod)) return k.alt;
  return k.plain;
}

int functionKey(int n, int mod) {
  if (isCtrl(mod)) return key::ctrlF(n);
  if (isAlt(mod)) return key::altF(n);
  if (isShift(mod)) return key::shiftF(n);
  return key::f(n);
}

// The key of "ESC [ n ~" (0 when unknown).
int tildeKey(int n, int mod) {
  switch (n) {
    case 1: case 7: return withMod(kHomeKey, mod);
    case 2: return withMod(kInsKey, mod);
    case 3: return withMod(kDelKey, mod);
    case 4: case 8: return withMod(kEndKey, mod);
    case 5: return withMod(kPgUpKey, mod);
    case 6: return withMod(kPgDnKey, mod);
    case 11: case 12: case 13: case 14: case 15: return functionKey(n - 10, mod);
    case 17: case 18: case 19: case 20: case 21: return functionKey(n - 11, mod);
    case 23: return functionKey(11, mod);
    case 24: return functionKey(12, mod);
    default: return 0;
  }
}

// The key of a final letter of "ESC [ ... x" or "ESC O x" (0 when unknown).
int letterKey(char c, int mod) {
  switch (c) {
    case 'A': return withMod(kUpKey, mod);
    case 'B': return withMod(kDownKey, mod);
    case 'C': return withMod(kRightKey, mod);
    case 'D': return withMod(kLeftKey, mod);
    case 'H': return withMod(kHomeKey, mod);
    case 'F': return withMod(kEndKey, mod);
    case 'P': return functionKey(1, mod);
    case 'Q': return functionKey(2, mod);
    case 'R': return functionKey(3, mod);
    case 'S': return functionKey(4, mod);
    case 'Z': return key::kShiftTab;
    case 'M': return key::kEnter;  // keypad Enter in application mode
    default: return 0;
  }
}

int altOfByte(unsigned char c) {
  if (c >= 'a' && c <= 'z') return key::alt(static_cast<char>(c));
  if (c >= 'A' && c <= 'Z') return key::alt(static_cast<char>(c));
  if (c >= '0' && c <= '9') return key::altDigit(static_cast<char>(c));
  if (c == 0x0D) return key::kAltEnter;
  if (c == 0x7F || c == 0x08) return key::kAltBackspace;
  return 0;
}

int controlByte(unsigned char c) {
  if (c == 0x7F) return key::kBackspace;
  return c;
}

// A control byte only Ctrl gives (Ctrl+A, Ctrl+Space...). Backspace, Tab, LF and CR come from
// keys of their own as well, so they say nothing about Ctrl.
bool ctrlOnly(unsigned char c) { return c < 0x20 && c != 0x08 && c != 0x09 && c != 0x0A && c != 0x0D && c != 0x1B; }

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
  buf_.append(bytes);
  while (!buf_.empty() && decodeOne(false)) {
  }
}

std::pair<int, int> KeyDecoder::takeMousePosition() {
  if (positions_.empty()) return {mouseRow_, mouseCol_};
  auto p = positions_.front();
  positions_.pop_front();
  return p;
}

std::optional<int> KeyDecoder::next() {
  if (keys_.empty()) return std::nullopt;
  int k = keys_.front();
  keys_.pop_front();
  modifiers_ = mods_.front();
  mods_.pop_front();
  return k;
}

void KeyDecoder::emit(int key, int modifiers) {
  keys_.push_back(key);
  mods_.push_back(modifiers);
}

void KeyDecoder::flush() {
  while (!buf_.empty()) decodeOne(true);
}

bool KeyDecoder::decodeOne(bool final) {
  auto c = static_cast<unsigned char>(buf_[0]);
  if (c == kEsc) return decodeEscape(final);
  if (c < 0x80) {
    emit(controlByte(c), ctrlOnly(c) ? kbstate::kCtrl : 0);
    buf_.erase(0, 1);
    return true;
  }
  // UTF-8: the character's code page 850 byte; an invalid lead byte is taken as it is.
  std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (len > 1 && buf_.size() < len && !final) {
    bool stillValid = true;
    for (std::size_t i = 1; i < buf_.size(); ++i)
      if ((static_cast<unsigned char>(buf_[i]) & 0xC0) != 0x80) stillValid = false;
    if (stillValid) return false;
  }
  bool valid = len > 1 && buf_.size() >= len;
  for (std::size_t i = 1; valid && i < len; ++i)
    if ((static_cast<unsigned char>(buf_[i]) & 0xC0) != 0x80) valid = false;
  if (!valid) {
    emit(c);
    buf_.erase(0, 1);
    return true;
  }
  std::string cp = rt::utf8ToCp850(std::string_view(buf_).substr(0, len));
  emit(cp.empty() ? '?' : static_cast<unsigned char>(cp[0]));
  buf_.erase(0, len);
  return true;
}

bool KeyDecoder::decodeEscape(bool final) {
  if (buf_.size() == 1) {
    if (!final) return false;
    emit(key::kEsc);
    buf_.clear();
    return true;
  }
  char b1 = buf_[1];
  if (b1 == '[' || b1 == 'O') {
    // ESC [ params final  or  ESC O final; params are digits, ';', '<', '?'.
    std::size_t i = 2;
    while (i < buf_.size()) {
      auto ch = static_cast<unsigned char>(buf_[i]);
      if (ch >= 0x40 && ch <= 0x7E && !(b1 == '[' && i == 2 && ch == '<')) break;
      if (ch < 0x20 || ch > 0x7E || i > 32) {  // not a sequence after all
        i = std::string::npos;
        break;
      }
      ++i;
    }
    if (i == std::string::npos || (i >= buf_.size() && final)) {
      // A cut or foreign sequence: the ESC alone is the Esc key, the rest decodes as typed.
      emit(key::kEsc);
      buf_.erase(0, 1);
      return true;
    }
    if (i >= buf_.size()) return false;
    char finalByte = buf_[i];
    std::string params = buf_.substr(2, i - 2);
    buf_.erase(0, i + 1);
    if (b1 == '[' && !params.empty() && params[0] == '<') {
      // SGR mouse: < button ; column ; row  (1-based), M press / m release.
      std::vector<int> v;
      int n = 0;
      for (std::size_t k = 1; k <= params.size(); ++k) {
        if (k == params.size() || params[k] == ';') {
          v.push_back(n);
          n = 0;
        } else if (params[k] >= '0' && params[k] <= '9') {
          n = n * 10 + (params[k] - '0');
        }
      }
      if (v.size() == 3) {
        mouseCol_ = v[1] - 1;
        mouseRow_ = v[2] - 1;
        int button = v[0] & 3;
        // The report's modifier bits: 4 Shift, 8 Alt (Meta), 16 Ctrl.
        int held = (v[0] & 4 ? kbstate::kShift : 0) | (v[0] & 8 ? kbstate::kAlt : 0) | (v[0] & 16 ? kbstate::kCtrl : 0);
        int k = 0;
        if (v[0] & 64) k = button == 0 ? key::kWheelForward : key::kWheelBackward;
        else if (v[0] & 32) k = key::kMouseMove;
        else if (button == 0) k = finalByte == 'M' ? key::kLeftDown : key::kLeftUp;
        else if (button == 2) k = finalByte == 'M' ? key::kRightDown : key::kRightUp;
        if (k != 0) {
          emit(k, held);
          positions_.emplace_back(mouseRow_, mouseCol_);
        }
      }
      return true;
    }
    int p1 = 0, mod = 1;
    bool second = false;
    int value = 0;
    bool any = false;
    for (char ch : params) {
      if (ch >= '0' && ch <= '9') {
        value = value * 10 + (ch - '0');
        any = true;
      } else if (ch == ';') {
        if (!second) p1 = any ? value : 0;
        second = true;
        value = 0;
        any = false;
      }
    }
    if (second) mod = any ? value : 1;
    else p1 = any ? value : 0;
    int k = finalByte == '~' ? tildeKey(p1, mod) : letterKey(finalByte, mod);
    if (k == key::kShiftTab) mod = 2;  // ESC [ Z carries its Shift in the final byte
    if (k != 0) emit(k, stateOf(mod));
    return true;
  }
  if (altPrefix_) {
    if (int k = altOfByte(static_cast<unsigned char>(b1))) {
      emit(k, kbstate::kAlt);
      buf_.erase(0, 2);
      return true;
    }
  }
  emit(key::kEsc);
  buf_.erase(0, 1);
  return true;
}

}  // namespace scr
