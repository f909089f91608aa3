#include "platform/runtime/number.h"

#include <gtest/gtest.h>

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
  for (const auto& c : cases) {
    Number n = readLeadingNumber(c.text);
    EXPECT_DOUBLE_EQ(n.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(n.decimals, c.decimals) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace rt
