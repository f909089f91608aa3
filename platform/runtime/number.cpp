#include "platform/runtime/number.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/runtime/number_text.h"
#include "platform/runtime/settings.h"

namespace rt {

namespace {
int setDecimals() { return static_cast<int>(settings().decimals()); }
}  // namespace

Number add(Number a, Number b) { return Number(a.value + b.value, std::max(a.decimals, b.decimals)); }
Number subtract(Number a, Number b) { return Number(a.value - b.value, std::max(a.decimals, b.decimals)); }
Number multiply(Number a, Number b) { return Number(a.value * b.value, a.decimals + b.decimals); }
Number divide(Number a, Number b) {
  // A quotient always shows SET DECIMALS decimals, even a whole one (10 / 2 prints as 5.00).
  return Number(a.value / b.value, setDecimals());
}

namespace {

// 10^0 .. 10^15: every one exact as a double and as an integer.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr std::uint64_t kIntegerPowersOfTen[] = {1ULL,
                                                 10ULL,
                                                 100ULL,
                                                 1000ULL,
                                                 10000ULL,
                                                 100000ULL,
                                                 1000000ULL,
                                                 10000000ULL,
                                                 100000000ULL,
                                                 1000000000ULL,
                                                 10000000000ULL,
                                                 100000000000ULL,
                                                 1000000000000ULL,
                                                 10000000000000ULL,
                                                 100000000000000ULL,
                                                 1000000000000000ULL};
constexpr int kMaxScaledDecimals = 15;
// From 2^52 on a double has no fraction left to round.
constexpr double kRoundingLimit = 4503599627370496.0;
// Below 2^50 the double nearest to whole / 10^decimals lies within 1/8 of a unit of the last
// decimal from it, so printing it with that many decimals shows whole's digits exactly.
constexpr double kScaledTextLimit = 1125899906842624.0;

// |value| * 10^decimals rounded half away from zero, as a whole double; nothing when the
// scaled value is not below `limit` (NaN and infinities included). REQUIRES 0 <= decimals <= 15.
std::optional<double> roundedMagnitude(double value, int decimals, double limit) {
  double scaled = std::fabs(value * kPowersOfTen[decimals]);
  if (!(scaled < limit)) return std::nullopt;
  double whole = std::floor(scaled);
  double fraction = scaled - whole;  // exact
  // The tolerance absorbs binary representation error (2.675 is stored as 2.67499999...); it
  // stays below a half so that a whole number never rounds up.
  double tolerance = std::min(0.25, std::max(1e-9, scaled * 1e-15));
  if (fraction + tolerance >= 0.5) whole += 1;
  return whole;
}

// Right-aligns text in width into out; width asterisks when it does not fit; as it is when
// width <= 0.
void align(const char* text, std::size_t size, int width, std::string& out) {
  if (width <= 0) {
    out.assign(text, size);
    return;
  }
  auto w = static_cast<std::size_t>(width);
  if (size > w) {
    out.assign(w, '*');
    return;
  }
  out.assign(w, ' ');
  std::memcpy(out.data() + (w - size), text, size);
}

}  // namespace

double roundHalfAway(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxScaledDecimals) return value;
  std::optional<double> whole = roundedMagnitude(value, decimals, kRoundingLimit);
  if (!whole) return value;  // nothing left to round, NaN or infinity
  return std::copysign(*whole, value) / kPowersOfTen[decimals];
}

namespace number_text {

bool scaled(double value, int width, int decimals, std::string& text) {
  if (decimals < 0 || decimals > kMaxScaledDecimals) return false;
  std::optional<double> whole = roundedMagnitude(value, decimals, kScaledTextLimit);
  if (!whole) return false;
  auto digits = static_cast<std::uint64_t>(*whole);
  // At most 16 digits, a point and a sign.
  char buf[24];
  char* end = buf + sizeof buf;
  char* p = end;
  std::uint64_t intPart = digits / kIntegerPowersOfTen[decimals];
  std::uint64_t fraction = digits % kIntegerPowersOfTen[decimals];
  if (decimals > 0) {
    for (int i = 0; i < decimals; ++i, fraction /= 10) *--p = static_cast<char>('0' + fraction % 10);
    *--p = '.';
  }
  do {
    *--p = static_cast<char>('0' + intPart % 10);
    intPart /= 10;
  } while (intPart != 0);
  if (value < 0 && digits != 0) *--p = '-';  // no "-0"
  align(p, static_cast<std::size_t>(end - p), width, text);
  return true;
}

std::string printed(double value, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 30) decimals = 30;
  double rounded = roundHalfAway(value, decimals);
  if (rounded == 0) rounded = 0;  // no "-0"
  char buf[400];
  int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded);
  if (n < 0 || n >= static_cast<int>(sizeof buf) || std::isnan(value) || std::isinf(value))
    return std::string(static_cast<std::size_t>(std::max(width, 0)), '*');
  std::string text;
  align(buf, static_cast<std::size_t>(n), width, text);
  return text;
}

}  // namespace number_text

std::string numberText(double value, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 30) decimals = 30;
  // Index keys write a number per record: most amounts fit a 64-bit integer of their cents.
  std::string text;
  if (!number_text::scaled(value, width, decimals, text)) text = number_text::printed(value, width, decimals);
  return text;
}

std::string defaultNumberText(Number n) {
  int dec = std::clamp(n.decimals, 0, 30);
  if (n.width > 0) {
    std::string s = numberText(n.value, n.width, dec);
    if (s.find('*') == std::string::npos) return s;
  }
  std::string digits = numberText(n.value, 0, dec);
  int pointAndDecimals = dec > 0 ? dec + 1 : 0;
  int wholeWidth = std::max(10, static_cast<int>(digits.size()) - pointAndDecimals);
  if (digits.empty()) return numberText(n.value, wholeWidth + pointAndDecimals, dec);  // asterisks
  std::string text;
  align(digits.data(), digits.size(), wholeWidth + pointAndDecimals, text);
  return text;
}

namespace {
// 10^0 .. 10^22: the powers of ten a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kExactIntegerLimit = std::uint64_t{1} << 53;
}  // namespace

Number readLeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const std::size_t start = i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // The digits as one integer, while it stays exact (a field holds at most 19 digits).
  std::uint64_t mantissa = 0;
  bool exact = true;
  auto take = [&](char c) {
    if (mantissa > (kExactIntegerLimit - 9) / 10) exact = false;
    if (exact) mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
  };
  bool any = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    take(text[i++]);
    any = true;
  }
  int decimals = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      take(text[i++]);
      ++decimals;
      any = true;
    }
  }
  if (!any) return Number(0, 0);
  // An exact integer divided by an exact power of ten is rounded once, to the double nearest
  // to the decimal text: what strtod gives (0.1 reads as the usual 0.1).
  if (exact && decimals < static_cast<int>(std::size(kExactPowersOfTen))) {
    double v = static_cast<double>(mantissa) / kExactPowersOfTen[decimals];
    return Number(negative ? -v : v, decimals);
  }
  std::string digits(text.substr(start, i - start));
  return Number(std::strtod(digits.c_str(), nullptr), decimals);
}

}  // namespace rt
