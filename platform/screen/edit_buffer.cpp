/*
 * Lays a value into an input picture, edits it one position at a time, and reads it back into a
 * value. The constructor splits the picture into function letters and a template and picks the
 * kind; build() then fills mask_ and buffer_ with one mask character per buffer position. Every
 * edit consults editable() and accepts() for the cursor position and keeps offset_ in view through
 * scrollToCursor().
 */
#include "platform/screen/edit_buffer.h"

#include <algorithm>
#include <cctype>

#include "platform/runtime/date.h"
#include "platform/runtime/number.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/runtime/transform.h"

namespace scr {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNumberPosition(char m) { return m == '9' || m == '#' || m == '$' || m == '*'; }
bool isTextPosition(char m) {
  char u = rt::upperChar(m);
  return m == '9' || m == '#' || m == '!' || u == 'A' || u == 'N' || u == 'X' || u == 'L' || u == 'Y';
}
bool meansYes(char c) {
  char u = rt::upperChar(c);
  return u == 'T' || u == 'Y' || u == 'S';
}
bool meansNo(char c) {
  char u = rt::upperChar(c);
  return u == 'F' || u == 'N';
}

}  // namespace

EditBuffer::EditBuffer(const rt::Value& value, std::string_view picture) : original_(value) {
  std::string_view tmpl = picture;
  // "@R 99.999" splits into functions "R" and template "99.999". A picture with no blank, such as
  // "@!", is all functions and has no template.
  if (!picture.empty() && picture[0] == '@') {
    std::size_t blank = picture.find(' ');
    std::string_view f = picture.substr(1, blank == std::string_view::npos ? std::string_view::npos : blank - 1);
    functions_ = rt::upper(f);
    tmpl = blank == std::string_view::npos ? std::string_view() : picture.substr(blank + 1);
  }
  mask_ = std::string(tmpl);
  upperAll_ = functions_.find('!') != std::string::npos;
  insertLiterals_ = functions_.find('R') != std::string::npos;
  european_ = functions_.find('E') != std::string::npos;
  if (value.isText()) kind_ = 'C';
  else if (value.isNumber()) kind_ = 'N';
  else if (value.isDate()) kind_ = 'D';
  else if (value.isLogical()) kind_ = 'L';
  else {
    kind_ = 'C';
    original_ = rt::Value("");
  }
  build();
  initial_ = buffer_;
  std::size_t s = functions_.find('S');
  int width = 0;
  // Only the digits right after S count, so "@S20K" gives 20. Without S, or with S0, the whole
  // buffer is shown; an empty buffer then has width 0, and scrollToCursor does nothing.
  if (s != std::string::npos)
    for (std::size_t i = s + 1; i < functions_.size() && isDigit(functions_[i]); ++i) width = width * 10 + (functions_[i] - '0');
  displayWidth_ = width > 0 ? width : size();
  clearOnFirstKey_ = kind_ == 'N' || functions_.find('K') != std::string::npos;
  pos_ = std::max(0, firstEditable());
}

void EditBuffer::build() {
  switch (kind_) {
    case 'C': {
      const std::string& text = original_.text();
      if (mask_.empty()) {
        mask_ = std::string(text.size(), 'X');
        buffer_ = upperAll_ ? rt::upper(text) : text;
        break;
      }
      buffer_.clear();
      // Without R, each literal also uses up one value character: value "12345678" in "99.999"
      // gives "12.456", while with R it gives "12.345".
      std::size_t next = 0;
      for (char m : mask_) {
        if (isTextPosition(m)) {
          char c = next < text.size() ? text[next] : ' ';
          ++next;
          buffer_ += m == '!' || upperAll_ ? rt::upperChar(c) : c;
        } else {
          buffer_ += m;
          if (!insertLiterals_) ++next;  // the literal stands where a character of the value was
        }
      }
      break;
    }
    case 'N': {
      rt::Number n = original_.num();
      if (mask_.empty()) {
        // With no template, the width comes from the default text: ten characters with two
        // decimals give seven 9s, the point and two 9s. At least one whole digit is kept.
        int width = static_cast<int>(rt::defaultNumberText(n).size());
        int dec = std::max(0, n.decimals);
        int whole = std::max(1, width - (dec > 0 ? dec + 1 : 0));
        mask_ = std::string(static_cast<std::size_t>(whole), '9');
        if (dec > 0) mask_ += "." + std::string(static_cast<std::size_t>(dec), '9');
      }
      std::size_t point = mask_.find('.');
      pointAt_ = point == std::string::npos ? -1 : static_cast<int>(point);
      decimals_ = 0;
      if (pointAt_ >= 0)
        for (std::size_t i = point + 1; i < mask_.size(); ++i) decimals_ += isNumberPosition(mask_[i]) ? 1 : 0;
      std::string f;
      if (european_) f += 'E';
      if (functions_.find('Z') != std::string::npos) f += 'Z';
      buffer_ = rt::transformNumber(n, (f.empty() ? "" : "@" + f + " ") + mask_);
      buffer_ = rt::padRight(buffer_, mask_.size());
      break;
    }
    case 'D': {
      dateFormat_ = rt::settings().dateFormat();
      // E replaces the current format with day-first and keeps a four-digit year only if the
      // current format had one. The picture's own template is discarded for dates.
      if (european_) dateFormat_ = dateFormat_.find("yyyy") != std::string::npos ? "dd/mm/yyyy" : "dd/mm/yy";
      mask_.clear();
      for (char c : dateFormat_) {
        char u = rt::upperChar(c);
        mask_ += u == 'D' || u == 'M' || u == 'Y' ? '9' : c;
      }
      buffer_ = rt::padRight(rt::dateToText(original_.date(), dateFormat_), mask_.size());
      break;
    }
    case 'L': {
      bool yesNo = !mask_.empty() && rt::upperChar(mask_[0]) == 'Y';
      mask_ = yesNo ? "Y" : "L";
      buffer_ = original_.logical() ? (yesNo ? "Y" : "T") : (yesNo ? "N" : "F");
      break;
    }
  }
}

bool EditBuffer::editable(int i) const {
  if (i < 0 || i >= size()) return false;
  char m = mask_[static_cast<std::size_t>(i)];
  switch (kind_) {
    case 'N': return isNumberPosition(m);
    case 'D': return m == '9';
    case 'L': return true;
    default: return isTextPosition(m);
  }
}

int EditBuffer::nextEditable(int i) const {
  for (int j = std::max(0, i); j < size(); ++j)
    if (editable(j)) return j;
  return -1;
}

int EditBuffer::prevEditable(int i) const {
  for (int j = std::min(i, size() - 1); j >= 0; --j)
    if (editable(j)) return j;
  return -1;
}

int EditBuffer::firstEditable() const { return nextEditable(0); }
int EditBuffer::lastEditable() const { return prevEditable(size() - 1); }

int EditBuffer::runEnd(int i) const {
  int e = i;
  while (editable(e + 1)) ++e;
  return e;
}

bool EditBuffer::accepts(int i, char c, char& stored) const {
  // Control characters are refused everywhere. For numbers, digits go in any editable position,
  // signs only at 9 or #, and a blank only at #. For logicals, the letter is stored as T/F or Y/N
  // to fit the mask.
  if (!editable(i) || static_cast<unsigned char>(c) < 32) return false;
  char m = mask_[static_cast<std::size_t>(i)];
  char mu = rt::upperChar(m);
  stored = c;
  switch (kind_) {
    case 'N':
      if (isDigit(c)) return true;
      if (c == '-' || c == '+') return m == '9' || m == '#';
      return c == ' ' && m == '#';
    case 'D': return isDigit(c);
    case 'L':
      if (!meansYes(c) && !meansNo(c)) return false;
      stored = meansYes(c) ? (mu == 'Y' ? 'Y' : 'T') : (mu == 'Y' ? 'N' : 'F');
      return true;
    default: break;
  }
  bool ok = false;
  if (m == '9') ok = isDigit(c);
  else if (m == '#') ok = isDigit(c) || c == ' ' || c == '+' || c == '-';
  else if (mu == 'A') ok = rt::isAlphaChar(c);
  else if (mu == 'N') ok = rt::isAlphaChar(c) || isDigit(c);
  else if (mu == 'L') ok = meansYes(c) || meansNo(c);
  else if (mu == 'Y') ok = meansYes(c) || meansNo(c);
  else ok = true;  // X and !
  if (!ok) return false;
  if (m == '!' || mu == 'L' || mu == 'Y' || upperAll_) stored = rt::upperChar(c);
  return true;
}

// Literals are left alone, except in numbers: the decimal point is redrawn in the E or plain style
// and thousands marks are blanked, so a cleared number reads back as zero.
void EditBuffer::clearAll() {
  for (int i = 0; i < size(); ++i) {
    auto u = static_cast<std::size_t>(i);
    if (editable(i)) buffer_[u] = ' ';
    else if (kind_ == 'N' && i == pointAt_) buffer_[u] = european_ ? ',' : '.';
    else if (kind_ == 'N' && mask_[u] == ',') buffer_[u] = ' ';
  }
  changed_ = true;
  pos_ = std::max(0, firstEditable());
  offset_ = 0;
}

// Reads the buffer as it stands and lays it out again with the template (E kept, Z dropped), which
// right-aligns the whole part: "12 .  " under "999.99" is read as 12 first. The cursor then goes
// to the first decimal position.
void EditBuffer::decimalPoint() {
  rt::Number n = value()->num();
  std::string text = rt::transformNumber(n, (european_ ? "@E " : "") + mask_);
  buffer_ = rt::padRight(text, mask_.size());
  changed_ = true;
  int first = nextEditable(pointAt_ + 1);
  if (first >= 0) pos_ = first;
  scrollToCursor();
}

bool EditBuffer::type(char c, bool insert) {
  typedOut_ = false;
  if (clearOnFirstKey_) {
    clearOnFirstKey_ = false;
    char stored = 0;
    if (kind_ == 'N') {
      // A number is cleared only by a numeric key, before any edit, with the cursor at the first
      // position. Other kinds are cleared only by a key the cursor position accepts.
      bool numeric = isDigit(c) || c == '-' || c == '+' || c == (european_ ? ',' : '.');
      if (numeric && !changed_ && pos_ == firstEditable()) clearAll();
    } else if (accepts(pos_, c, stored)) {
      clearAll();
    }
  }
  if (kind_ == 'N' && c == (european_ ? ',' : '.')) {
    if (pointAt_ < 0) return false;
    decimalPoint();
    return true;
  }
  char stored = 0;
  if (!accepts(pos_, c, stored)) return false;
  if (insert && kind_ != 'L') {
    // Insert shifts the rest of this editable run one place right; the run's last character is
    // lost, and literals outside the run do not move.
    for (int j = runEnd(pos_); j > pos_; --j) buffer_[static_cast<std::size_t>(j)] = buffer_[static_cast<std::size_t>(j - 1)];
  }
  buffer_[static_cast<std::size_t>(pos_)] = stored;
  changed_ = true;
  int next = nextEditable(pos_ + 1);
  if (next < 0) typedOut_ = true;
  else pos_ = next;
  scrollToCursor();
  return true;
}

void EditBuffer::home() {
  clearOnFirstKey_ = false;
  pos_ = std::max(0, firstEditable());
  scrollToCursor();
}

void EditBuffer::end() {
  clearOnFirstKey_ = false;
  int lastFilled = -1;
  // The cursor goes just past the last non-blank editable position, or onto it when nothing
  // editable follows; an all-blank buffer puts it at the start.
  for (int i = 0; i < size(); ++i)
    if (editable(i) && buffer_[static_cast<std::size_t>(i)] != ' ') lastFilled = i;
  if (lastFilled < 0) {
    pos_ = std::max(0, firstEditable());
  } else {
    int after = nextEditable(lastFilled + 1);
    pos_ = after >= 0 ? after : lastFilled;
  }
  scrollToCursor();
}

bool EditBuffer::left() {
  clearOnFirstKey_ = false;
  int p = prevEditable(pos_ - 1);
  if (p < 0) return false;
  pos_ = p;
  scrollToCursor();
  return true;
}

bool EditBuffer::right() {
  clearOnFirstKey_ = false;
  int n = nextEditable(pos_ + 1);
  if (n < 0) return false;
  pos_ = n;
  scrollToCursor();
  return true;
}

void EditBuffer::toPosition(int p) {
  clearOnFirstKey_ = false;
  int n = nextEditable(p);
  if (n < 0) n = lastEditable();
  if (n >= 0) pos_ = n;
  scrollToCursor();
}

void EditBuffer::backspace() {
  clearOnFirstKey_ = false;
  int p = prevEditable(pos_ - 1);
  if (p < 0) return;
  pos_ = p;
  del();
}

void EditBuffer::del() {
  clearOnFirstKey_ = false;
  if (!editable(pos_)) return;
  int e = runEnd(pos_);
  // Deletion shifts only within the run and blanks its last position; a logical's single position
  // keeps its letter.
  for (int j = pos_; j < e; ++j) buffer_[static_cast<std::size_t>(j)] = buffer_[static_cast<std::size_t>(j + 1)];
  buffer_[static_cast<std::size_t>(e)] = kind_ == 'L' ? buffer_[static_cast<std::size_t>(e)] : ' ';
  changed_ = true;
  scrollToCursor();
}

void EditBuffer::clearToEnd() {
  clearOnFirstKey_ = false;
  if (kind_ == 'L') return;
  // Blanks every editable position from the cursor on, including later runs.
  for (int j = pos_; j < size(); ++j)
    if (editable(j)) buffer_[static_cast<std::size_t>(j)] = ' ';
  changed_ = true;
}

void EditBuffer::setText(std::string_view text) {
  // Characters are taken by buffer position, not by editable order: text[i] lands at position i
  // only if that position is editable, so literals in text are ignored.
  std::string laid = rt::padRight(text, buffer_.size());
  for (int i = 0; i < size(); ++i)
    if (editable(i)) buffer_[static_cast<std::size_t>(i)] = laid[static_cast<std::size_t>(i)];
  changed_ = true;
  clearOnFirstKey_ = false;
  pos_ = std::max(0, firstEditable());
  offset_ = 0;
}

void EditBuffer::undo() {
  buffer_ = initial_;
  changed_ = false;
  pos_ = std::max(0, firstEditable());
  offset_ = 0;
}

void EditBuffer::scrollToCursor() {
  if (displayWidth_ <= 0) return;
  // With 30 positions, width 10 and the cursor at 15, the offset becomes 6; the clamp keeps the
  // window from scrolling past the last full window.
  if (pos_ < offset_) offset_ = pos_;
  else if (pos_ >= offset_ + displayWidth_) offset_ = pos_ - displayWidth_ + 1;
  offset_ = std::clamp(offset_, 0, std::max(0, size() - displayWidth_));
}

std::string EditBuffer::shown(bool hidden) const {
  std::string part = offset_ < size() ? buffer_.substr(static_cast<std::size_t>(offset_)) : std::string();
  part = rt::padRight(part, static_cast<std::size_t>(displayWidth_));
  if (hidden)
    for (char& c : part) c = c == ' ' ? ' ' : '*';
  return part;
}

std::optional<rt::Value> EditBuffer::value() const {
  switch (kind_) {
    case 'N': {
      // A minus or an opening parenthesis anywhere makes the number negative. Only digits at
      // editable positions count, and blank decimals read as 0: "-12.5 " under "999.99" becomes
      // "12.50", then -12.5.
      bool negative = buffer_.find('-') != std::string::npos || buffer_.find('(') != std::string::npos;
      std::string whole, fraction;
      int end = pointAt_ >= 0 ? pointAt_ : size();
      for (int i = 0; i < end; ++i)
        if (editable(i) && isDigit(buffer_[static_cast<std::size_t>(i)])) whole += buffer_[static_cast<std::size_t>(i)];
      for (int i = end + 1; i < size(); ++i) {
        if (!editable(i)) continue;
        char c = buffer_[static_cast<std::size_t>(i)];
        fraction += isDigit(c) ? c : '0';
      }
      std::string text = (whole.empty() ? "0" : whole) + (fraction.empty() ? "" : "." + fraction);
      double v = rt::readLeadingNumber(text).value;
      if (negative) v = -v;
      rt::Number n(v, decimals_, original_.num().width);
      return rt::Value(n);
    }
    case 'D': {
      bool blank = true;
      for (int i = 0; i < size(); ++i)
        if (editable(i) && buffer_[static_cast<std::size_t>(i)] != ' ') blank = false;
      // An all-blank date is the empty date and is valid; a filled date that does not parse gives
      // nullopt.
      if (blank) return rt::Value(rt::Date());
      rt::Date d = rt::textToDate(buffer_, dateFormat_, static_cast<int>(rt::settings().epoch()));
      if (d.isEmpty()) return std::nullopt;
      return rt::Value(d);
    }
    case 'L': return rt::Value(meansYes(buffer_.empty() ? 'F' : buffer_[0]));
    default: break;
  }
  std::string text;
  if (insertLiterals_) {
    for (int i = 0; i < size(); ++i)
      if (editable(i)) text += buffer_[static_cast<std::size_t>(i)];
  } else {
    text = buffer_;
  }
  const std::string& before = original_.text();
  // A value longer than the buffer keeps its tail, so the text keeps at least the original's
  // length.
  if (before.size() > text.size()) text += before.substr(text.size());
  return original_.isMemo() ? rt::Value::memo(text) : rt::Value(text);
}

}  // namespace scr
