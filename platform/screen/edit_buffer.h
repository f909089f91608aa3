// The edit buffer of one input field: a value laid into its picture, edited position by
// position as the console's input fields edit it, and read back into a value.
//
// A picture is an optional function part and an optional template ("@!", "@S20",
// "@R 99.999.999/9999-99", "@E 999,999.99", "@K"):
//   functions  !  upper-case every letter typed      S<n>  show n columns, scrolling
//              R  template literals are shown but not stored (texts)
//              K  the first key typed clears the buffer (any kind)
//              E  numbers with "," as the decimal mark and "." for thousands; dates dd/mm/yy
//              D  dates in the current date format (the default)
//              Z  a zero number shows blank
//   template   9 a digit (numbers: also a sign)   # a digit, blank or sign
//              A a letter   N a letter or digit   X anything   ! anything, upper-cased
//              L T/F (Y, S accepted)              Y Y/N (T, S accepted)
//              numbers: "." the decimal point, "," a thousands mark; other characters are
//              literals the cursor skips.
// Without a template: texts edit every position of the value; numbers edit the width of
// their default text (Str()) with its decimals; dates edit the current date format with its
// separators as literals; logicals edit one position, T or F.
//
// Numbers are typed as the console has them: the first digit typed at the first position of
// a number not yet changed clears it; "." (or "," with E) right-aligns the whole part and
// moves to the decimals; the buffer is read back whatever its alignment.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace scr {

class EditBuffer {
 public:
  EditBuffer() = default;
  // The value laid into the picture. Texts (and memos) edit as texts; numbers, dates and
  // logicals as themselves; any other kind edits as an empty text.
  EditBuffer(const rt::Value& value, std::string_view picture);

  // 'C', 'N', 'D' or 'L'.
  char kind() const { return kind_; }
  const std::string& text() const { return buffer_; }
  int size() const { return static_cast<int>(buffer_.size()); }
  int pos() const { return pos_; }
  bool changed() const { return changed_; }
  bool editable(int i) const;
  // The columns shown (@S<n>, else the buffer's size) and the first buffer position shown.
  int displayWidth() const { return displayWidth_; }
  int scrollOffset() const { return offset_; }
  // The visible part of the buffer, `displayWidth()` characters; hidden input shows "*" for
  // every position that is not blank.
  std::string shown(bool hidden) const;
  // The value formatted with the picture, as an input field that is not being edited shows it.
  static std::string format(const rt::Value& value, std::string_view picture);

  // Typing one character at the cursor (inserting or overwriting). False when the position
  // does not take the character. Typing at the last position sets typedOut().
  bool type(char c, bool insert);
  bool typedOut() const { return typedOut_; }
  void clearTypedOut() { typedOut_ = false; }

  // Cursor movement between editable positions; each ends the "first key clears" state.
  void home();
  void end();
  bool left();
  bool right();
  void toPosition(int p);  // the nearest editable position at or after p
  // Deleting: the character left of the cursor, the one under it, or all from the cursor on.
  void backspace();
  void del();
  void clearToEnd();
  // Replaces the buffer (a widget typing a whole value in); marks it changed.
  void setText(std::string_view text);
  // Back to the value the buffer was made from, unchanged.
  void undo();

  // The value the buffer stands for; nullopt when it is not a valid value (a date that does
  // not exist). A text keeps the length of the value it was made from.
  std::optional<rt::Value> value() const;

 private:
  void build();
  bool accepts(int i, char c, char& stored) const;
  void clearAll();
  void decimalPoint();
  int firstEditable() const;
  int lastEditable() const;
  int nextEditable(int i) const;  // -1 when none
  int prevEditable(int i) const;  // -1 when none
  int runEnd(int i) const;         // last position of the editable run holding i
  void scrollToCursor();

  rt::Value original_;
  char kind_ = 'C';
  std::string functions_;  // function letters, upper case
  std::string mask_;       // one template character per buffer position
  std::string buffer_;
  std::string initial_;  // the buffer as made from the value
  int pos_ = 0;
  int offset_ = 0;
  int displayWidth_ = 0;
  int decimals_ = 0;       // numbers: digits after the point
  int pointAt_ = -1;       // numbers: the decimal point's position, -1 when none
  bool changed_ = false;
  bool clearOnFirstKey_ = false;
  bool typedOut_ = false;
  bool upperAll_ = false;
  bool insertLiterals_ = false;  // @R
  bool european_ = false;
  std::string dateFormat_;
};

}  // namespace scr
