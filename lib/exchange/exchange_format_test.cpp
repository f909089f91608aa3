/*
 * Checks the four exchange formatters against fixed expected texts, each test walking a table of
 * cases and printing the inputs when one fails. Numbers cover padding modes, written or implied
 * decimals, rounding and overflow. Dates cover every format code, separators, centuries and the
 * three empty-date modes, followed by the UTC text and the cut, padded or zero-filled text. The
 * last test calls the same routines by name through the runtime registry, with their defaults and
 * positional arguments.
 */
#include "lib/exchange/exchange_format.h"

#include <gtest/gtest.h>

#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"

namespace exchange {
namespace {

// Width counts the digits only, and a written separator adds one character: 12.34 in 5 with ","
// gives six characters, while "" keeps the decimals implied. Mode "2" is expected to give the
// number unpadded, 12.345 rounds to 12.35, and a value wider than its width fills that width with
// asterisks in both padded modes.
TEST(FixedWidthNumber, ModesAndImpliedDecimals) {
  struct Case {
    double value;
    int width, decimals;
    const char* separator;
    const char* mode;
    const char* text;
  } cases[] = {
      {12.34, 5, 2, "", "0", "01234"},
      {12.34, 5, 2, ",", "0", "012,34"},
      {12.34, 15, 0, "", "0", "000000000000012"},
      {-12.34, 6, 2, ",", "0", "-012,34"},
      {12.34, 6, 2, ",", "1", "  12,34"},
      {12.34, 6, 2, ",", "3", "12,34  "},
      {12.34, 6, 2, ",", "2", "12,34"},
      {12.345, 6, 2, ".", "0", "0012.35"},
      {123456, 3, 0, "", "0", "***"},
      {123456, 3, 0, "", "3", "***"},
      {0, 4, 0, "", "0", "0000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fixedWidthNumber(rt::Number(c.value, c.decimals), c.width, c.decimals, c.separator, c.mode), c.text)
        << c.value << " width " << c.width << " decimals " << c.decimals << " mode " << c.mode;
}

// Format 99 is expected to fall back to the layout of format 6, and an empty separator drops the
// separators altogether.
TEST(FixedWidthDate, EveryFormat) {
  const rt::Date nov30 = rt::Date::fromYmd(2016, 11, 30);
  struct Case {
    rt::Date date;
    int format;
    const char* separator;
    const char* text;
  } cases[] = {
      {nov30, 1, "/", "20161130"},   {nov30, 2, "/", "30112016"},   {nov30, 3, "/", "301116"},
      {nov30, 4, "/", "161130"},     {nov30, 5, "/", "30/11/16"},   {nov30, 6, "/", "30/11/2016"},
      {nov30, 7, "/", "1116"},       {nov30, 8, "/", "1611"},       {nov30, 9, "/", "2016/11/30"},
      {nov30, 10, "/", "2016/30/11"}, {nov30, 11, "/", "11/30/2016"}, {nov30, 12, "/", "16/11/30"},
      {nov30, 99, "/", "30/11/2016"}, {nov30, 9, "-", "2016-11-30"}, {nov30, 5, ".", "30.11.16"},
      {nov30, 6, "", "30112016"},
      {rt::Date::fromYmd(2016, 3, 5), 1, "/", "20160305"},
      // The century is the date's own: 1985 stays 1985, 1995 stays 1995.
      {rt::Date::fromYmd(1985, 3, 5), 1, "/", "19850305"},
      {rt::Date::fromYmd(1985, 3, 5), 9, "-", "1985-03-05"},
      {rt::Date::fromYmd(1995, 3, 5), 10, "-", "1995-05-03"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fixedWidthDate(c.date, c.format, EmptyDate::Keep, c.separator), c.text)
        << c.date.toDtos() << " format " << c.format << " separator \"" << c.separator << '"';
}

// With Keep each format shows its own empty look: blanks for 1 and 3, zeros for 2 and 6, and
// blanks around the separators for 9. Blanks and Zeros override that look, and Zeros keeps the
// separators.
TEST(FixedWidthDate, EmptyDateModes) {
  struct Case {
    int format;
    EmptyDate mode;
    const char* text;
  } cases[] = {
      {1, EmptyDate::Keep, "        "},     {1, EmptyDate::Zeros, "00000000"},
      {2, EmptyDate::Keep, "00000000"},     {2, EmptyDate::Blanks, "        "},
      {9, EmptyDate::Keep, "    /  /  "},   {9, EmptyDate::Blanks, "          "},
      {9, EmptyDate::Zeros, "0000/00/00"},  {5, EmptyDate::Zeros, "00/00/00"},
      {6, EmptyDate::Keep, "00/00/0000"},   {3, EmptyDate::Keep, "      "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fixedWidthDate(rt::Date(), c.format, c.mode), c.text) << "format " << c.format << " mode " << int(c.mode);
}

// The offset is written as a constant -03:00 whatever the date, and the empty date gives ten
// blanks instead.
TEST(UtcDateTime, FixedOffsetThreeHoursBehind) {
  EXPECT_EQ(utcDateTime(rt::Date::fromYmd(2016, 11, 30)), "2016-11-30T00:00:00-03:00");
  EXPECT_EQ(utcDateTime(rt::Date::fromYmd(2016, 11, 30), "13:45:10"), "2016-11-30T13:45:10-03:00");
  EXPECT_EQ(utcDateTime(rt::Date()), "          ");
}

// A logical value gives its text, "Verdadeiro" for true. With any kind other than "C" the text is
// read as a trimmed, rounded number, so 1234.5 gives 1235 and the sign stays in front of the
// zeros; with no width the text is kept as it is.
TEST(FixedWidthText, CutPadOrZeroFill) {
  struct Case {
    rt::Value value;
    std::optional<int> width;
    const char* kind;
    const char* text;
  } cases[] = {
      {rt::Value("abc"), 5, "C", "abc  "},
      {rt::Value("abcdef"), 3, "C", "abc"},
      {rt::Value("abc"), {}, "C", "abc"},
      {rt::Value(true), 12, "C", "Verdadeiro  "},
      {rt::Value(123), 6, "N", "000123"},
      {rt::Value(" 42 "), 5, "N", "00042"},
      {rt::Value::number(1234.5, 1), 6, "N", "001235"},  // "1234,5" read back with its comma
      {rt::Value(-7), 4, "N", "-007"},
      {rt::Value("12"), {}, "N", "12"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fixedWidthText(c.value, c.width, c.kind), c.text) << "kind " << c.kind << " width " << c.width.value_or(-1);
}

TEST(ExchangeFormatRoutines, CalledByName) {
  auto& r = rt::registry();
  rt::Value nov30(rt::Date::fromYmd(2016, 11, 30));
  // Positional arguments follow the C++ signature (value, width, decimals, separator, mode), and
  // the mode may come as a number: 3 here left-aligns in 5 characters plus one for the comma.
  EXPECT_EQ(r.call("CONVNUM", {rt::Value::number(12.34, 2), rt::Value(5), rt::Value(2)}).text(), "01234");
  EXPECT_EQ(r.call("CONVNUM", {rt::Value::number(12.34, 2), rt::Value(5), rt::Value(2), rt::Value(","), rt::Value(3)}).text(),
            "12,34 ");
  EXPECT_EQ(r.call("CONVNUM", {rt::Value(7)}).text(), "000000000000007");
  EXPECT_EQ(r.call("CONVDATA", {nov30}).text(), "20161130");
  EXPECT_EQ(r.call("CONVDATA", {nov30, rt::Value(9), rt::Value(), rt::Value("-")}).text(), "2016-11-30");
  // A logical third argument picks the empty-date mode: true gives all blanks, false keeps the
  // format's own layout.
  EXPECT_EQ(r.call("CONVDATA", {rt::Value(rt::Date()), rt::Value(9), rt::Value(true)}).text(), "          ");
  EXPECT_EQ(r.call("CONVDATA", {rt::Value(rt::Date()), rt::Value(9), rt::Value(false)}).text(), "    /  /  ");
  EXPECT_EQ(r.call("CONVDTUTC", {nov30}).text(), "2016-11-30T00:00:00-03:00");
  EXPECT_EQ(r.call("CONVCHAR", {rt::Value("ab"), rt::Value(4)}).text(), "ab  ");
  EXPECT_EQ(r.call("CONVCHAR", {rt::Value(5), rt::Value(3), rt::Value("N")}).text(), "005");
  // The calls are expected to leave the runtime's date format at "dd/mm/yy".
  EXPECT_EQ(rt::settings().dateFormat(), "dd/mm/yy");
}

}  // namespace
}  // namespace exchange
