/*
 * Table-driven tests for the text-to-value functions: each TEST fills an array of cases with
 * inputs and expected results, then loops over it and prints the input on failure. The last test
 * calls the same code through the routine registry by name. It checks that the wrappers' argument
 * defaults agree with the direct calls.
 */
#include "lib/text/value_parse.h"

#include <gtest/gtest.h>

#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"

namespace text {
namespace {

TEST(TextToTypedValue, EveryKind) {
  // With epoch 1940 the two-digit year in "30/11/16" falls in 2016, so the date case does not
  // depend on the global setting.
  rt::ScopedSetting epoch(rt::SetId::Epoch, 1940);
  // Each case pairs an input value and a type letter with the expected value; numbers are compared
  // by value and decimals, anything else by sameAs.
  struct Case {
    rt::Value text;
    const char* type;
    rt::Value expected;
    int decimals;  // of a number result; -1 when not checked
  } cases[] = {
      {rt::Value("1.234,56"), "N", rt::Value::number(1234.56, 2), 2},
      {rt::Value("12,5"), "N", rt::Value::number(12.5, 1), 1},
      {rt::Value("1,234.56"), "N", rt::Value(1), 0},  // the comma stops the reading
      {rt::Value("-1.234,5"), "N", rt::Value::number(-1234.5, 1), 1},
      {rt::Value("  42 "), "n", rt::Value(42), 0},
      {rt::Value("abc"), "N", rt::Value(0), 0},
      {rt::Value(), "N", rt::Value(0), 0},
      {rt::Value("T"), "L", rt::Value(true), -1},
      {rt::Value(" .t. "), "L", rt::Value(true), -1},
      {rt::Value("true"), "L", rt::Value(true), -1},
      {rt::Value("F"), "L", rt::Value(false), -1},
      {rt::Value("yes"), "L", rt::Value(false), -1},
      {rt::Value("TRUEX"), "L", rt::Value(false), -1},
      {rt::Value("30/11/16"), "D", rt::Value(rt::Date::fromYmd(2016, 11, 30)), -1},
      {rt::Value("31/02/16"), "D", rt::Value(rt::Date()), -1},
      {rt::Value("1,5E3"), "E", rt::Value::number(1500, 3), 3},
      {rt::Value("2e-2"), "E", rt::Value::number(0.02, 2), 2},
      {rt::Value("12,5"), "E", rt::Value::number(12.5, 1), 1},
      {rt::Value("  x "), "C", rt::Value("  x "), -1},  // other letters: unchanged, untrimmed
      {rt::Value(7), "X", rt::Value(7), -1},
  };
  // Among the cases, "31/02/16" gives the empty date, "  x " as C comes back untrimmed and a
  // lowercase "n" works like "N".
  for (const auto& c : cases) {
    rt::Value v = textToTypedValue(c.text, c.type);
    // Non-text inputs are shown by their type letter, since they have no text to print.
    std::string shown = c.text.isText() ? c.text.text() : std::string(1, c.text.typeLetter());
    // The type letter is checked first, so a text result where a number was expected fails with a
    // clear message.
    EXPECT_EQ(v.typeLetter(), c.expected.typeLetter()) << '"' << shown << "\" as " << c.type;
    if (v.isNumber() && c.expected.isNumber()) {
      // Numbers are compared with a tolerance, since 1234.56 is not exact in binary; decimals are
      // compared separately when the case sets them.
      EXPECT_NEAR(v.asDouble(), c.expected.asDouble(), 1e-9) << '"' << shown << "\" as " << c.type;
      if (c.decimals >= 0) {
        EXPECT_EQ(v.num().decimals, c.decimals) << '"' << shown << "\" as " << c.type;
      }
    } else {
      // Non-number results, and results whose kind differs from the expected one, fall back to
      // sameAs.
      EXPECT_TRUE(v.sameAs(c.expected)) << '"' << shown << "\" as " << c.type;
    }
  }
}

TEST(LooseTextToNumber, DropsSignsLettersAndThousandMarks) {
  // The sign is dropped, so "-12,5" expects 12.5, and "R$ 1.234.567,89" loses its letters and
  // thousands points.
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"-12,5", 12.5},        {"1.234,56", 1234.56}, {"1,234.56", 1234.56}, {"R$ 1.234.567,89", 1234567.89},
      {"abc", 0},             {"12", 12},            {"1.5", 1.5},          {"", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(looseTextToNumber(c.text).value, c.value) << '"' << c.text << '"';
}

TEST(ConvertValue, TextsBecomeNumbersOtherValuesStay) {
  // The cases cover both orders of comma and point, and " 7 " shows that blanks around the number
  // still read as 7.
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"1.234,56", 1234.56}, {"1,234.56", 1234.56}, {"12,5", 12.5}, {"12.5", 12.5}, {" 7 ", 7}, {"x", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(convertValue(rt::Value(c.text)).asDouble(), c.value) << '"' << c.text << '"';
  // Non-text values, nil included, must come back sameAs the input.
  for (const rt::Value& v : {rt::Value(7), rt::Value(true), rt::Value(rt::Date::fromYmd(2016, 1, 1)), rt::Value()})
    EXPECT_TRUE(convertValue(v).sameAs(v)) << v.typeLetter();
}

TEST(SplitText, RunsOfSeparatorsGiveNoEmptyPiece) {
  using Pieces = std::vector<std::string>;
  // The cases show the whole text trimmed while pieces are only right-trimmed (" b"), leading and
  // repeated separators giving no empty piece, several separator characters, and an empty
  // separator list meaning ";".
  struct Case {
    const char* text;
    const char* separators;
    Pieces pieces;
  } cases[] = {
      {"a;b;;c", ";", {"a", "b", "c"}},
      {"  a ; b  ", ";", {"a", " b"}},
      {";;a;", ";", {"a"}},
      {"", ";", {}},
      {"a,b;c", ",;", {"a", "b", "c"}},
      {"a;b", "", {"a", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitText(c.text, c.separators), c.pieces) << '"' << c.text << '"';
}

TEST(FindInRows, ExactAndPrefixMatches) {
  // Each row holds a text and a number; the third text has blanks and lower case to test the
  // trimming done in prefix mode.
  rt::Value rows = rt::list(rt::list("ABC", 1), rt::list("XYZ", 2), rt::list(" abd ", 3));
  struct Case {
    rt::Value value;
    std::size_t column;
    bool exact;
    std::size_t position;
  } cases[] = {
      {rt::Value("ab "), 1, false, 1},  // trimmed, upper-cased, prefix
      {rt::Value("ab"), 1, true, 0},
      {rt::Value("ABC"), 1, true, 1},
      {rt::Value("ABC "), 1, true, 0},
      {rt::Value("abd"), 1, false, 3},
      {rt::Value("xy"), 1, false, 2},
      {rt::Value(2), 2, true, 2},
      {rt::Value(3), 2, false, 3},
      {rt::Value(4), 2, true, 0},
      {rt::Value("ABC"), 5, true, 0},
      {rt::Value(""), 1, false, 1},
  };
  for (const auto& c : cases) {
    // Numeric values are printed through asInt, since they have no text.
    std::string shown = c.value.isText() ? c.value.text() : std::to_string(c.value.asInt());
    EXPECT_EQ(findInRows(rows.arr(), c.value, c.column, c.exact), c.position)
        << '"' << shown << "\" column " << c.column << " exact " << c.exact;
  }
  // With the default column 1 and exact match on a flat list, entries that are not rows are
  // compared themselves.
  EXPECT_EQ(findInRows(rt::list("a", "b").arr(), rt::Value("b")), 2u);
  // An empty list gives 0.
  EXPECT_EQ(findInRows(rt::Array{}, rt::Value("b")), 0u);
}

TEST(ValueParseRoutines, CalledByName) {
  auto& r = rt::registry();
  EXPECT_DOUBLE_EQ(r.call("CTOX", {rt::Value("1.234,56"), rt::Value("N")}).asDouble(), 1234.56);
  EXPECT_DOUBLE_EQ(r.call("CTOV", {rt::Value("-12,5")}).asDouble(), 12.5);
  EXPECT_DOUBLE_EQ(r.call("CONVERTEVALOR", {rt::Value("12,5")}).asDouble(), 12.5);
  rt::Value pieces = r.call("CTOA", {rt::Value("a;b;;c")});
  ASSERT_EQ(pieces.arr().size(), 3u);
  EXPECT_EQ(pieces.arr()[2].text(), "c");
  rt::Value rows = rt::list(rt::list("ABC"), rt::list("XYZ"));
  // A nil column takes the default 1, and false asks for the prefix match, so "xy" finds row 2.
  EXPECT_EQ(r.call("ASCAN2", {rows, rt::Value("xy"), rt::Value(), rt::Value(false)}).asInt(), 2);
  // The match is exact by default, so the same prefix finds nothing.
  EXPECT_EQ(r.call("ASCAN2", {rows, rt::Value("xy")}).asInt(), 0);
  // A first argument that is not a list gives 0.
  EXPECT_EQ(r.call("ASCAN2", {rt::Value("not a list"), rt::Value("x")}).asInt(), 0);
}

}  // namespace
}  // namespace text
