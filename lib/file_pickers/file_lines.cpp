/*
 * Builds and reads back the fixed-column lines of the file picker, and matches file names against
 * DOS-style masks. fileLine lays out each column, and lineSize and the selection helpers read
 * those same columns back, so both sides depend on the widths and offsets defined at the top.
 */
#include "lib/file_pickers/file_lines.h"

#include <vector>

#include "platform/runtime/date.h"
#include "platform/runtime/text.h"

namespace pickers {

namespace {

constexpr std::size_t kNameWidth = 12;
constexpr std::size_t kSizeWidth = 15;
// The size column starts after the leading blank, the 12-character name and one blank: 1 + 12 + 1
// = 14.
constexpr std::size_t kSizeStart = 1 + kNameWidth + 1;

std::string twoDigits(int n) { return rt::padLeft(std::to_string(n), 2, '0'); }

}  // namespace

std::string groupedNumber(unsigned long long n, std::size_t width) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A dot goes before each digit that has a multiple of three digits after it. For 1234567
    // (seven digits) that is before indices 1 and 4, giving "1.234.567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out.size() >= width ? out : rt::padLeft(out, width);
}

std::string fileLine(const os::DirEntry& f, bool readOnly) {
  const auto& m = f.modified;
  std::string date = rt::dateToText(rt::Date::fromYmd(m.year, m.month, m.day));
  std::string time = twoDigits(m.hour) + ":" + twoDigits(m.minute) + ":" + twoDigits(m.second);
  return " " + rt::padRight(f.name, kNameWidth) + " " + groupedNumber(f.size, kSizeWidth) + " " + date + " " + time + " " +
         (readOnly ? "R" : " ") + " " + " ";
}

unsigned long long lineSize(std::string_view line) {
  if (line.size() < kSizeStart + kSizeWidth) return 0;
  unsigned long long n = 0;
  // Every non-digit in the column, blanks and thousands dots alike, is skipped; a line too short
  // to hold the column gives 0.
  for (char c : line.substr(kSizeStart, kSizeWidth))
    if (c >= '0' && c <= '9') n = n * 10 + static_cast<unsigned>(c - '0');
  return n;
}

bool lineSelected(std::string_view line) { return !line.empty() && line.back() == kSelectedMark; }

void setLineSelected(std::string& line, bool selected) {
  if (!line.empty()) line.back() = selected ? kSelectedMark : ' ';
}

bool nameMatches(std::string_view mask, std::string_view name) {
  std::string p = rt::upper(rt::alltrim(mask)), n = rt::upper(name);
  if (p.empty() || p == "*.*" || p == "*") return true;
  // Classic two-pointer wildcard match with one back-track point for the last "*".
  std::size_t pi = 0, ni = 0, star = std::string::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
      ++pi, ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  // "NAME.*" also matches a name without a dot, as DOS masks do.
  if (pi + 2 == p.size() && p[pi] == '.' && p[pi + 1] == '*') return true;
  return pi == p.size();
}

}  // namespace pickers
