/*
 * Tests number arithmetic and text: the default Str text, numberText alignment and asterisks,
 * half-away rounding, decimals carried by arithmetic, and Val-style reading. Two tests hold the
 * integer writer against the printf writer, over chosen edges and 200000 seeded random values;
 * another holds readLeadingNumber against strtod bit for bit.
 */
#include "platform/runtime/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/runtime/number_text.h"
#include "platform/runtime/settings.h"

namespace rt {
namespace {

TEST(DefaultNumberText, WholePartIsAtLeastTenWideAndKeepsTheNumbersDecimals) {
  struct Case {
    Number n;
    const char* text;
  } cases[] = {
      {Number::whole(5), "         5"},
      {Number(1234.5, 1), "      1234.5"},
      {Number(-3.25, 2), "        -3.25"},
      {Number(0, 2), "         0.00"},
      {Number::whole(12345678901.0), "12345678901"},
      {Number(5, 2, 8), "    5.00"},          // a field's width is kept
      {Number(123456, 0, 3), "    123456"},    // ...unless the number does not fit it
      {Number(2.675, 2), "         2.68"},
  };
  // Number(5, 2, 8) fits its width of 8; Number(123456, 0, 3) would give asterisks, so the text
  // falls back to a whole part ten wide; 12345678901 has eleven digits, so the whole part widens
  // to 11.
  for (const auto& c : cases)
    EXPECT_EQ(defaultNumberText(c.n), c.text) << c.n.value << " with " << c.n.decimals << " decimals";
}

TEST(NumberText, RightAlignsRoundsAndShowsAsterisksWhenTooWide) {
  struct Case {
    double value;
    int width, decimals;
    const char* text;
  } cases[] = {
      {3.14159, 6, 2, "  3.14"}, {12345, 3, 0, "***"},   {12345, 5, 0, "12345"}, {-0.001, 5, 2, " 0.00"},
      {2.5, 0, 0, "3"},          {-2.5, 0, 0, "-3"},     {1.005, 0, 2, "1.01"},  {-1234.5, 8, 1, " -1234.5"},
      {-1234.5, 6, 1, "******"}, {7, 4, -1, "   7"},
  };
  // -0.001 at 2 decimals rounds to zero and prints with no sign; -1234.5 needs seven characters,
  // so width 6 gives six asterisks; decimals -1 is treated as 0.
  for (const auto& c : cases)
    EXPECT_EQ(numberText(c.value, c.width, c.decimals), c.text)
        << c.value << " width " << c.width << " decimals " << c.decimals;
}

TEST(RoundHalfAway, HalvesGoAwayFromZeroAndWholeNumbersStayPut) {
  struct Case {
    double value;
    int decimals;
    double expected;
  } cases[] = {
      {2.5, 0, 3},           {-2.5, 0, -3},         {1.4999, 0, 1},        {0.125, 2, 0.13},
      {-0.125, 2, -0.13},    {2.675, 2, 2.68},      {1.005, 2, 1.01},      {0.285, 2, 0.29},
      // Large amounts: the representation tolerance once pushed these up by one cent.
      {1e13, 2, 1e13},       {5e12 + 0.25, 0, 5e12}, {123456789012.0, 4, 123456789012.0},
      {9007199254740993.0, 2, 9007199254740993.0},
  };
  // 1e13 at 2 decimals scales to 1e15, where the tolerance is capped at 0.25, so nothing rounds
  // up; 9007199254740993.0 scaled by 100 is past 2^52 and is returned unchanged.
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(roundHalfAway(c.value, c.decimals), c.expected) << c.value << " at " << c.decimals;
}

TEST(NumberArithmetic, CarriesDecimalsAsTheOriginalDoes) {
  Number a(1.5, 1), b(2.25, 2);
  EXPECT_EQ(add(a, b).decimals, 2);
  EXPECT_DOUBLE_EQ(add(a, b).value, 3.75);
  EXPECT_EQ(subtract(a, b).decimals, 2);
  EXPECT_DOUBLE_EQ(subtract(a, b).value, -0.75);
  EXPECT_EQ(multiply(a, b).decimals, 3);
  EXPECT_DOUBLE_EQ(multiply(a, b).value, 3.375);
  // A quotient takes SET DECIMALS, even a whole one.
  Number q = divide(Number::whole(10), Number::whole(2));
  EXPECT_EQ(q.decimals, 2);
  EXPECT_EQ(defaultNumberText(q), "         5.00");
  // The setting is 4 until the end of the test, so 1/3 prints as ten-wide "0" plus ".3333".
  ScopedSetting four(SetId::Decimals, 4);
  EXPECT_EQ(divide(Number::whole(1), Number::whole(3)).decimals, 4);
  EXPECT_EQ(defaultNumberText(divide(Number::whole(1), Number::whole(3))), "         0.3333");
}

TEST(ReadLeadingNumber, ReadsSignDigitsAndOnePointThenStops) {
  struct Case {
    const char* text;
    double value;
    int decimals;
  } cases[] = {
      {"  12.50abc", 12.5, 2}, {"-3", -3, 0}, {"+7", 7, 0}, {"abc", 0, 0}, {"1,5", 1, 0},
      {".5", 0.5, 1},         {"1.", 1, 0},  {"", 0, 0},   {"1.2.3", 1.2, 1}, {"- 5", 0, 0},
  };
  // "1." gives 0 decimals because no digit follows the point; "- 5" has no digit right after the
  // sign and gives 0; "1,5" stops at the comma.
  for (const auto& c : cases) {
    Number n = readLeadingNumber(c.text);
    EXPECT_DOUBLE_EQ(n.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(n.decimals, c.decimals) << '"' << c.text << '"';
  }
}


// The integer writer must give printf's bytes wherever it answers; numberText must give them
// everywhere. Fails on the first value where they differ.
void expectSameTextBothWays(double value, int width, int decimals) {
  // The scaled text is compared only when the integer writer answered, while numberText is always
  // compared with printf's text.
  std::string printed = number_text::printed(value, width, decimals);
  std::string scaled;
  bool answered = number_text::scaled(value, width, decimals, scaled);
  char shown[64];
  std::snprintf(shown, sizeof shown, "%.17g width %d decimals %d", value, width, decimals);
  if (answered) {
    // An ASSERT failing in a void helper leaves only the helper, so callers check HasFailure to
    // stop.
    ASSERT_EQ(scaled, printed) << shown;
  }
  ASSERT_EQ(numberText(value, width, decimals), printed) << shown;
}

TEST(NumberText, IntegerWriterMatchesPrintfOnEdges) {
  const double kMax = std::numeric_limits<double>::max();
  const double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    int width, decimals;
    bool fast;  // whether the integer writer is expected to answer
  } cases[] = {
      {0, 14, 5, true},           {-0.0, 14, 5, true},         {-0.0, 0, 0, true},
      {0.5, 3, 0, true},          {-0.5, 3, 0, true},          {1.5, 0, 0, true},
      {0.4999999999, 3, 0, true}, {0.125, 6, 2, true},         {-0.125, 6, 2, true},
      {2.675, 6, 2, true},        {1.005, 6, 2, true},         {0.285, 6, 2, true},
      {-0.004, 6, 2, true},       {-0.005, 6, 2, true},        {9.999, 4, 2, true},
      {9.999, 5, 2, true},        {99.995, 5, 2, true},        {-9.999, 5, 2, true},
      {999999.5, 6, 0, true},     {999999.5, 7, 0, true},      {12.5, 14, 5, true},
      {12.5, 2, 5, true},         {12345, 3, 0, true},         {-1234.5, 6, 1, true},
      {0.1, 20, 15, true},        {1.0 / 3, 20, 15, true},     {2.0 / 3, 0, 15, true},
      {0.1, 0, 16, false},        {1.0 / 3, 0, 30, false},     {123456789.123456789, 0, 9, false},
      {1234567890123.45, 17, 2, true},  {9007199254740993.0, 20, 2, false},
      {1125899906842623.0, 0, 0, true}, {1125899906842624.0, 0, 0, false},
      {112589990684262.3, 0, 1, true}, {112589990684262.4, 0, 1, false},  {1e15, 16, 0, true},    {1e16, 20, 0, false},
      {-1e15, 0, 0, true},        {1e300, 10, 2, false},       {-1e300, 0, 0, false},
      {kMax, 0, 2, false},        {kInf, 5, 0, false},         {-kInf, 0, 2, false},
      {std::nan(""), 5, 2, false}, {4.35, 0, 1, true},         {-4.45, 0, 1, true},
      {1e-300, 8, 5, true},       {-1e-300, 8, 5, true},       {5e-16, 0, 15, true},
      {0.123456789012345678, 0, 15, true},  {123456789012.345678, 0, 3, true},
  };
  // The fast column marks the limits: 1125899906842623 answers and 2^50 does not;
  // 112589990684262.3 at 1 decimal scales below 2^50 and answers, .4 scales to 2^50 and does not;
  // 16 decimals is past 15.
  for (const Case& c : cases) {
    expectSameTextBothWays(c.value, c.width, c.decimals);
    std::string text;
    EXPECT_EQ(number_text::scaled(c.value, c.width, c.decimals, text), c.fast)
        << c.value << " width " << c.width << " decimals " << c.decimals;
  }
}

TEST(NumberText, IntegerWriterMatchesPrintfOnRandomValues) {
  // A fixed seed makes each run test the same values, so a failing value recurs.
  std::mt19937_64 random(20240506);
  std::uniform_int_distribution<int> decimalsOf(0, 17), widthOf(0, 24), digitsOf(1, 18);
  std::uniform_int_distribution<std::uint64_t> any;
  std::uniform_real_distribution<double> unit(-1, 1), exponent(-20, 20);
  for (int i = 0; i < 200000; ++i) {
    int decimals = decimalsOf(random);
    int width = widthOf(random);
    double value;
    // The four kinds of value cycle with i, and every odd i is negated, so each kind is tried with
    // both signs.
    switch (i % 4) {
      case 0:  // an amount as a field holds it: digits with decimals
        value = static_cast<double>(any(random) % 1000000000000000000ULL) / std::pow(10.0, digitsOf(random));
        break;
      case 1:  // a halfway point at the decimals shown, where rounding decides the last digit
        value = (static_cast<double>(any(random) % 100000000) + 0.5) / std::pow(10.0, decimals % 9);
        break;
      case 2:  // any magnitude
        value = unit(random) * std::pow(10.0, exponent(random));
        break;
      default:  // results of arithmetic, with their binary tails
        value = static_cast<double>(any(random) % 1000000) / 100.0 * 1.1;
        break;
    }
    if (i % 2) value = -value;
    expectSameTextBothWays(value, width, decimals);
    if (HasFailure()) return;  // one differing value is enough to show
  }
}

TEST(DefaultNumberText, NaNAndInfinityStillGiveAsterisks) {
  // Infinity gives empty printed text, so the whole part stays at 10, giving 10 asterisks; NaN
  // with 2 decimals gets 10 plus 3 for the point and decimals, giving 13.
  EXPECT_EQ(defaultNumberText(Number(std::numeric_limits<double>::infinity(), 0)), "**********");
  EXPECT_EQ(defaultNumberText(Number(std::nan(""), 2)), "*************");
}

// The digits-as-integer reader must give strtod's double, bit for bit, sign of zero included.
TEST(ReadLeadingNumber, GivesTheSameDoubleAsStrtod) {
  std::vector<std::string> texts = {
      "0.1",   "-0",      "-0.000", "0.3",    "2.675",   "      12.50000", "9007199254740993", "9007199254740992",
      "9007199254740991.5", "12345678901234567890.5", "0.1000000000000000055511151231257827",
      "1e5", "123456789012345.678", "99999999999999999999", ".0000000000000000000001",
      "1.00000000000000000000000000001", "-12345.67890", "+5.5",
  };
  std::mt19937_64 random(1940);
  std::uniform_int_distribution<int> lengthOf(1, 20), pointAt(0, 21);
  for (int i = 0; i < 20000; ++i) {
    // Every third text is negative; the point position may lie past the text's length, which gives
    // a text with no point.
    std::string t = i % 3 == 0 ? "-" : "";
    int length = lengthOf(random), point = pointAt(random);
    for (int k = 0; k < length; ++k) {
      if (k == point) t += '.';
      t += static_cast<char>('0' + random() % 10);
    }
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    // The expected value is strtod over the prefix the reader accepts: leading blanks dropped,
    // then cut at the first character after the first that is not a sign, digit or point, so "1e5"
    // becomes "1".
    std::string digits = t.substr(t.find_first_not_of(' '));
    digits = digits.substr(0, digits.find_first_not_of("+-0123456789.", 1));
    double expected = std::strtod(digits.c_str(), nullptr);
    double got = readLeadingNumber(t).value;
    // memcmp compares the bits, so a zero of the wrong sign fails as well.
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << '"' << t << "\" gave " << got << ", strtod " << expected;
  }
}

}  // namespace
}  // namespace rt
