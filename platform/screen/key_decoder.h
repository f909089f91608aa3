// Turns the bytes a terminal sends into the console's key codes (keys.h). A pure parser:
// bytes in, key codes out; the caller decides when an incomplete sequence (a lone ESC) has
// waited long enough and flushes it.
//
// Understood: printable bytes and UTF-8 characters (as their code page 850 byte), control
// bytes (CR Enter 13, LF 10, TAB 9, BS and DEL Backspace 8, ESC 27), xterm cursor and editing
// keys (ESC [ A..D, H, F, ESC [ n ~, ESC O x) with Shift/Alt/Ctrl modifiers, F1-F12, Shift+Tab
// (ESC [ Z), SGR mouse reports (ESC [ < b ; x ; y M/m) and, when the terminal sends Alt as an
// ESC prefix, Alt+letter and Alt+digit.
//
// Each key keeps the modifiers the terminal reported with it (keyboard-state bits of
// keyboard_state.h:
// Shift, Ctrl, Alt): the xterm modifier parameter of cursor, editing and function keys
// ("ESC [ 1 ; 5 A" is Ctrl+Up), Shift of Shift+Tab, Alt of an ESC prefix, the modifier bits
// of a mouse report, and Ctrl of a control byte that only Ctrl gives (Ctrl+A...). A printable
// character reports nothing: an upper-case letter may come from Shift or from Caps Lock.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace scr {

class KeyDecoder {
 public:
  // `escapePrefixesAlt`: ESC followed by a letter is Alt+letter (a terminal); otherwise ESC is
  // always the Esc key unless it starts a cursor or function key sequence (piped input).
  explicit KeyDecoder(bool escapePrefixesAlt = false) : altPrefix_(escapePrefixesAlt) {}

  void setEscapePrefixesAlt(bool on) { altPrefix_ = on; }
  void feed(std::string_view bytes);
  // The next complete key; nullopt when none is complete.
  std::optional<int> next();
  // True when bytes wait that may still be the start of a longer sequence.
  bool hasPartial() const { return !buf_.empty(); }
  // Decides what waits now (a lone ESC becomes Esc, a cut sequence its ESC and the rest).
  void flush();
  void clear() { buf_.clear(), keys_.clear(), mods_.clear(), positions_.clear(); }
  // The modifiers reported with the last key next() gave (keyboard-state bits).
  int lastModifiers() const { return modifiers_; }
  // Where each mouse event decoded happened, in the order of the events: the caller takes
  // one position for every mouse key it takes from next().
  std::pair<int, int> takeMousePosition();
  // Position of the last mouse event decoded (0-based).
  int mouseRow() const { return mouseRow_; }
  int mouseCol() const { return mouseCol_; }

 private:
  // Decodes one key at the front of buf_; returns false when more bytes are needed.
  bool decodeOne(bool final);
  bool decodeEscape(bool final);
  void emit(int key, int modifiers = 0);

  bool altPrefix_;
  std::string buf_;
  std::deque<int> keys_;
  std::deque<int> mods_;  // the modifiers of each key in keys_
  int modifiers_ = 0;
  std::deque<std::pair<int, int>> positions_;  // (row, column) of the mouse events in keys_
  int mouseRow_ = 0;
  int mouseCol_ = 0;
};

}  // namespace scr
