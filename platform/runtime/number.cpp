#include "platform/runtime/number.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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

double roundHalfAway(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 15) return value;
  double scale = std::pow(10.0, decimals);
  double scaled = std::fabs(value * scale);
  // From 2^52 on a double has no fraction left to round (and NaN or infinity stays as it is).
  if (!(scaled < 4503599627370496.0)) return value;
  double whole = std::floor(scaled);
  double fraction = scaled - whole;  // exact
  // The tolerance absorbs binary representation error (2.675 is stored as 2.67499999...); it
  // stays below a half so that a whole number never rounds up.
  double tolerance = std::min(0.25, std::max(1e-9, scaled * 1e-15));
  if (fraction + tolerance >= 0.5) whole += 1;
  return std::copysign(whole, value) / scale;
}

std::string numberText(double value, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 30) decimals = 30;
  double rounded = roundHalfAway(value, decimals);
  if (rounded == 0) rounded = 0;  // no "-0"
  char buf[400];
  int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded);
  if (n < 0 || n >= static_cast<int>(sizeof buf) || std::isnan(value) || std::isinf(value))
    return std::string(static_cast<std::size_t>(std::max(width, 0)), '*');
  std::string s(buf, static_cast<std::size_t>(n));
  if (width <= 0) return s;
  if (static_cast<int>(s.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

std::string defaultNumberText(Number n) {
  int dec = std::clamp(n.decimals, 0, 30);
  if (n.width > 0) {
    std::string s = numberText(n.value, n.width, dec);
    if (s.find('*') == std::string::npos) return s;
  }
  std::string digits = numberText(n.value, 0, dec);
  int wholeWidth = 10;
  int needed = static_cast<int>(digits.size()) - (dec > 0 ? dec + 1 : 0);
  wholeWidth = std::max(wholeWidth, needed);
  return numberText(n.value, wholeWidth + (dec > 0 ? dec + 1 : 0), dec);
}

Number readLeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string digits;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) digits += text[i++];
  bool any = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    digits += text[i++];
    any = true;
  }
  int decimals = 0;
  if (i < text.size() && text[i] == '.') {
    digits += text[i++];
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      digits += text[i++];
      ++decimals;
      any = true;
    }
  }
  if (!any) return Number(0, 0);
  // strtod gives the nearest double to the decimal text (0.1 reads as the usual 0.1).
  return Number(std::strtod(digits.c_str(), nullptr), decimals);
}

}  // namespace rt
