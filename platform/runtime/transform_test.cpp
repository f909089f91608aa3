/*
 * Checks transform() and its number and text helpers against tables of value, picture and expected
 * output. Each failure message names the value and picture that failed. Date cases run twice, once
 * under the default date format and once under a scoped "mm/dd/yyyy" setting, so the "@E" and "@D"
 * letters are seen to act differently.
 */
#include "platform/runtime/transform.h"

#include <gtest/gtest.h>

#include "platform/runtime/settings.h"

namespace rt {
namespace {

// Each case gives a Number with its decimal count, a picture and the exact text expected, blanks
// included.
TEST(Transform, Numbers) {
  struct Case {
    Number n;
    const char* picture;
    const char* text;
  } cases[] = {
      {Number(1234.56, 2), "@E 9,999.99", "1.234,56"},
      {Number(1234.56, 2), "9,999.99", "1,234.56"},
      {Number(34.5, 1), "9,999.99", "   34.50"},
      {Number(1234567.891, 3), "@E 999,999,999.99", "  1.234.567,89"},
      {Number(-12.5, 1), "9999.99", " -12.50"},
      {Number(-1234.5, 1), "9999.99", "****.**"},
      {Number(12345, 0), "999", "***"},
      {Number(0.5, 1), "999.99", "  0.50"},
      {Number(0.5, 1), ".99", ".50"},
      {Number(2.675, 3), "9.99", "2.68"},
      {Number(42, 0), "$$$$", "$$42"},
      {Number(42, 0), "****", "**42"},
      {Number(42, 0), "99-99", "  -42"},
      {Number(0, 0), "@Z 999", "   "},
      {Number(5, 0), "@B 999", "5  "},
      {Number(-5, 0), "@( 999", " (5)"},
      {Number(5, 0), "@C 999", "  5 CR"},
      {Number(-5, 0), "@X 999", "  5 DB"},
      {Number(1234.5, 1), "", "      1234.5"},
      {Number(1234.5, 1), "@E", "      1234,5"},
      {Number(1234.5, 1), "@B", "1234.5      "},
  };
  // Some traced cases: -1234.5 in "9999.99" does not fit and gives all stars; 42 in "99-99" copies
  // the "-" even before the first digit, giving "  -42"; 2.675 with 3 decimals in "9.99" is
  // expected to round to "2.68"; with no template the number takes a 12-character default width,
  // right-aligned unless "@B".
  for (const auto& c : cases)
    EXPECT_EQ(transformNumber(c.n, c.picture), c.text) << c.n.value << " with \"" << c.picture << '"';
}

// Without "@R", each template character takes one input character. "12345678" in "99.999-999"
// gives "12.456-8  ": the "." replaces "3", the "-" replaces "7", and the last two positions find
// no input and stay blank.
TEST(Transform, Texts) {
  struct Case {
    const char* text;
    const char* picture;
    const char* out;
  } cases[] = {
      {"abc", "@!", "ABC"},
      {"abc", "", "abc"},
      {"abcdef", "!!X", "ABc"},
      {"abcdef", "@! XXX", "ABC"},
      {"12345678", "@R 99.999-999", "12.345-678"},
      {"12345678", "99.999-999", "12.456-8  "},  // without R a literal stands in for a character
      {"ab", "XXXX", "ab  "},
      {"\x87\xC6o", "@!", "\x80\xC7O"},  // ção -> ÇÃO in code page 850
  };
  // The output is cut to the template length, so "abcdef" in "!!X" gives "ABc".
  for (const auto& c : cases) EXPECT_EQ(transformText(c.text, c.picture), c.out) << '"' << c.text << "\" with \"" << c.picture << '"';
}

// Under "mm/dd/yyyy", "@E" still puts the day first but takes the four-digit year from the
// setting; "@D" follows the setting exactly. A nil value gives "" whatever the picture.
TEST(Transform, OtherKinds) {
  Date d = Date::fromYmd(2016, 11, 30);
  EXPECT_EQ(transform(Value(d), ""), "30/11/16");
  EXPECT_EQ(transform(Value(d), "@E"), "30/11/16");
  ScopedSetting us(SetId::DateFormat, "mm/dd/yyyy");
  EXPECT_EQ(transform(Value(d), "@E"), "30/11/2016");
  EXPECT_EQ(transform(Value(d), "@D"), "11/30/2016");
  EXPECT_EQ(transform(Value(true), ""), "T");
  EXPECT_EQ(transform(Value(false), "Y"), "N");
  EXPECT_EQ(transform(Value(true), "@Y"), "Y");
  EXPECT_EQ(transform(Value(), "999"), "");
  EXPECT_EQ(transform(Value(7), "999"), "  7");
  EXPECT_EQ(transform(Value::memo("ab"), "@!"), "AB");
}

}  // namespace
}  // namespace rt
