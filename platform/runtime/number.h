// Numbers as the original arithmetic keeps them: a double and the count of decimals it shows.
//
// The decimals travel with the number: a literal keeps its own (1234.5 has 1), a field its
// field's, + and - take the larger of the two, * the sum, / and most functions the SET
// DECIMALS setting (2 unless changed). The "default number text" (what Str() gives without a
// width) is derived from them here, once: half the logs and messages print numbers.
#pragma once

#include <string>
#include <string_view>

namespace rt {

struct Number {
  double value = 0;
  int decimals = 0;
  // Display width when the number came from a field or Str()-like source; 0 = not fixed.
  int width = 0;

  constexpr Number() = default;
  constexpr Number(double v, int dec, int w = 0) : value(v), decimals(dec), width(w) {}
  static constexpr Number whole(double v) { return Number(v, 0); }
};

// Arithmetic that carries decimals the way the original does.
Number add(Number a, Number b);
Number subtract(Number a, Number b);
Number multiply(Number a, Number b);
Number divide(Number a, Number b);  // REQUIRES b.value != 0 (the caller raises code 5)

// Str(n): the default number text, right-aligned. Whole part at least 10 wide (wider when
// needed), then "." and the decimals when the number has any; a number from a field keeps
// its field width.
std::string defaultNumberText(Number n);

// Str(n, width, decimals): right-aligned in width, rounded half away from zero; a number that
// does not fit gives width asterisks. decimals < 0 means "the number's own".
std::string numberText(double value, int width, int decimals);

// Rounds half away from zero at the given decimals, as Round() does.
double roundHalfAway(double value, int decimals);

// Reads the leading number of a text as Val() does: blanks skipped, an optional sign, digits
// and at most one "."; reading stops at the first other character; no number gives 0. The
// decimals of the result are the count of digits read after the ".".
Number readLeadingNumber(std::string_view text);

}  // namespace rt
