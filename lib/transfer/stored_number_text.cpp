/*
 * Turns a numeric field's stored bytes straight into export text when they already have the
 * written form. One pass checks blanks, an optional minus, whole digits with no leading zero, a
 * point and exactly `decimals` digits. The digits are then copied with a comma for the point;
 * otherwise false comes back with `out` untouched.
 */
#include "lib/transfer/stored_number_text.h"

namespace transfer {

namespace {

constexpr std::size_t kExactDigits = 15;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool appendStoredNumber(std::string_view raw, int decimals, std::string& out) {
  const std::size_t length = raw.size();
  const auto d = static_cast<std::size_t>(decimals < 0 ? 0 : decimals);
  if (d > 0 && d + 2 > length) return false;  // no room for "0." before the decimals
  // For "  -12.50" with 2 decimals, length 8 puts wholeEnd at 5, so the point must sit at index 5
  // and the whole digits are "12".
  const std::size_t wholeEnd = d > 0 ? length - d - 1 : length;
  std::size_t i = 0;
  while (i < wholeEnd && raw[i] == ' ') ++i;
  const bool negative = i < wholeEnd && raw[i] == '-';
  if (negative) ++i;
  const std::size_t wholeStart = i;
  if (wholeStart == wholeEnd) return false;                               // no whole digit
  if (raw[wholeStart] == '0' && wholeEnd - wholeStart > 1) return false;  // a leading zero
  if (wholeEnd - wholeStart + d > kExactDigits) return false;
  bool nonZero = false;
  for (std::size_t k = wholeStart; k < wholeEnd; ++k) {
    if (!isDigit(raw[k])) return false;
    nonZero = nonZero || raw[k] != '0';
  }
  if (d > 0) {
    if (raw[wholeEnd] != '.') return false;
    for (std::size_t k = wholeEnd + 1; k < length; ++k) {
      if (!isDigit(raw[k])) return false;
      nonZero = nonZero || raw[k] != '0';
    }
  }
  if (negative && !nonZero) return false;  // a negative zero is written without its sign
  if (negative) out += '-';
  out.append(raw.data() + wholeStart, wholeEnd - wholeStart);
  if (d > 0) {
    out += ',';
    out.append(raw.data() + wholeEnd + 1, d);
  }
  return true;
}

}  // namespace transfer
