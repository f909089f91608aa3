/*
 * Tests for value_text. Table-driven cases run over every value kind and option. Separate tests
 * cover the list that holds itself, the DEBUGX_TO_C console line and the error raised for a width
 * without decimals. A last test reaches each routine through the registry. Tests that change
 * shared state (a variable, an error handler, a date format) restore it before they end.
 */
#include "lib/text/value_text.h"

#include <gtest/gtest.h>

#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"

namespace text {
namespace {

// A minimal object whose class name valueToText should print.
struct Table : rt::Object {
  std::string className() const override { return "TTABELA"; }
};

// Options with only decimals set, for the cases that write a number in a width.
ValueTextOptions withDecimals(int d) {
  ValueTextOptions o;
  o.decimals = d;
  return o;
}

TEST(ValueToText, EveryKind) {
  // Two entries; the expected text lists them in the order they were set.
  rt::Value hash = rt::Value::hash();
  hash.hsh().set("a", 1);
  hash.hsh().set("b", true);
  ValueTextOptions english;
  english.englishLogicals = true;
  ValueTextOptions trimmed;
  trimmed.trimText = true;
  ValueTextOptions semicolon;
  semicolon.separator = ";";
  // The cases cover the empty-element rule: 0, blank texts, false and nil are appended without a
  // separator. So {"CODIGO","C",20,0} ends in "200" and {"A",nil,"",false,"B"} gives "ANilFalso,
  // B".
  struct Case {
    rt::Value value;
    ValueTextOptions options;
    std::string text;
  } cases[] = {
      {rt::Value::number(1234.5, 1), {}, "1234,5"},
      {rt::Value::number(-3.25, 2), {}, "-3,25"},
      {rt::Value(true), {}, "Verdadeiro"},
      {rt::Value(false), {}, "Falso"},
      {rt::Value(true), english, "True"},
      {rt::Value(false), english, "False"},
      {rt::list("A", "B", "C"), {}, "A, B, C"},
      {rt::list("A", "B", "C"), semicolon, "A;B;C"},
      {rt::list("CODIGO", "C", 20, 0), {}, "CODIGO, C, 200"},  // 0 is empty: no separator
      {rt::list("A", rt::Value(), "", false, "B"), {}, "ANilFalso, B"},
      {rt::list(rt::list(1, 2), 3), {}, "1, 2, 3"},
      {rt::Value(), {}, "Nil"},
      {rt::Value(rt::Date::fromYmd(2016, 11, 30)), {}, "30/11/16"},
      {rt::Value(rt::Date()), {}, "  /  /  "},
      {rt::Value::memo("a\r\nb\x8D\nc"), {}, "\"a\nb\nc\""},
      {rt::Value::memo(""), {}, "\"\""},
      {rt::Value::memo("\"x\""), {}, "\"x\""},  // doubled quotes become one
      {rt::Value("  a  "), {}, "  a  "},
      {rt::Value("  a  "), trimmed, "a"},
      {hash, {}, "a => 1, b => Verdadeiro"},
      {rt::Value::block("{|x| x + 1}", {}), {}, "{|x| x + 1}"},
      {rt::Value(rt::ObjectRef(std::make_shared<Table>())), {}, "TTABELA"},
      {rt::Value::pointer(nullptr), {}, ""},
      {rt::Value(5), withDecimals(2), "5,00"},
      {rt::Value(1234567890), withDecimals(2), "1234567890,00"},  // wider than LENX: no asterisks
      {rt::Value::number(2.675, 3), withDecimals(2), "2,68"},
  };
  // Failures name the case index, since expected texts alone can repeat.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(valueToText(cases[i].value, cases[i].options), cases[i].text) << "case " << i;
}

TEST(ValueToText, AListThatHoldsItselfEnds) {
  // The list is pushed into itself, so valueToText recurses until kMaxNesting ends it.
  rt::Value list = rt::list("A");
  list.arr().push_back(list);
  std::string text = valueToText(list);
  // Only the start is checked: the depth limit decides how many times "A, " repeats before
  // "{...}".
  EXPECT_EQ(text.substr(0, 6), "A, A, ");
  list.arr().clear();  // breaks the cycle so the list is freed
}

TEST(ValueToText, DebugVariableWritesValueAndTypeToTheConsole) {
  // Setting the variable to true turns the console line on; it shows the text followed by the type
  // letter N.
  rt::variables().set("DEBUGX_TO_C", true);
  testing::internal::CaptureStdout();
  EXPECT_EQ(valueToText(rt::Value(7)), "7");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "7 N\n");
  // A non-logical value under the same name writes nothing.
  rt::variables().set("DEBUGX_TO_C", "not a logical");
  testing::internal::CaptureStdout();
  valueToText(rt::Value(7));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Erased so that later tests write nothing to the console.
  rt::variables().erase("DEBUGX_TO_C");
}

TEST(NumberToTrimmedText, WidthsAndDecimals) {
  struct Case {
    rt::Number n;
    std::optional<int> width, decimals;
    bool wholeAsInteger;
    const char* text;
  } cases[] = {
      {rt::Number(5.0, 1), {}, {}, true, "5"},
      {rt::Number(5.0, 1), {}, {}, false, "5.0"},
      {rt::Number(5.5, 1), {}, {}, true, "5.5"},
      {rt::Number::whole(12), {}, {}, false, "12"},
      {rt::Number(12.345, 3), 5, 2, false, "12.35"},  // 5 + 2 wide
      {rt::Number(3.14159, 5), {}, 2, false, "3.14"},
      {rt::Number::whole(1234567890), {}, 2, false, "1234567890.00"},
      {rt::Number::whole(12345), 2, 0, false, "**"},  // the caller's own width
  };
  // The cases show wholeAsInteger turning 5.0 into "5", a point rather than a comma as the decimal
  // mark, and 12345 in the caller's width 2 left as asterisks while LENX widths grow.
  for (const auto& c : cases)
    EXPECT_EQ(numberToTrimmedText(c.n, c.width, c.decimals, c.wholeAsInteger), c.text)
        << c.n.value << " width " << c.width.value_or(-1) << " decimals " << c.decimals.value_or(-1);
}

TEST(NumberToTrimmedText, WidthWithoutDecimalsIsAnArgumentError) {
  rt::ErrorRecord seen;
  // The handler records the error and falls back, so numberToTrimmedText carries on with 0
  // decimals.
  rt::installErrorHandler([&](rt::ErrorRecord& e) {
    seen = e;
    return rt::HandlerAnswer::fallBack();
  });
  // Width 5 with no decimals: 12.6 rounds to "13" after the error.
  EXPECT_EQ(numberToTrimmedText(rt::Number(12.6, 1), 5), "13");
  // Removed before the checks, since the handler holds a reference to the local seen.
  rt::installErrorHandler({});
  EXPECT_EQ(seen.genCode, static_cast<int>(rt::ErrorCode::Argument));
  EXPECT_EQ(seen.subsystem, "BASE");
}

TEST(TransformTrimmed, LeadingBlanksGo) {
  // The @E picture swaps point and comma, giving "1.234,50"; the leading blanks of the wide field
  // are trimmed.
  EXPECT_EQ(transformTrimmed(rt::Value::number(1234.5, 1), "@E 9,999,999.99"), "1.234,50");
  EXPECT_EQ(transformTrimmed(rt::Value(5), "999"), "5");
  EXPECT_EQ(transformTrimmed(rt::Value("abc"), "@!"), "ABC");
}

TEST(TrimmedTextToNumber, ReadsTheLeadingNumber) {
  EXPECT_DOUBLE_EQ(trimmedTextToNumber("  12.5  ").value, 12.5);
  // The decimals follow the digits read: one for "12.5".
  EXPECT_EQ(trimmedTextToNumber("  12.5  ").decimals, 1);
  // Reading stops at the first character that is not part of a number.
  EXPECT_DOUBLE_EQ(trimmedTextToNumber("-3abc").value, -3);
  EXPECT_DOUBLE_EQ(trimmedTextToNumber("abc").value, 0);
}

TEST(MemoToLine, JoinsWrappedLinesAndRemovesAccents) {
  // The cases cover CR LF joins, code page 850 accents, wrapping at 10 and 5 columns, a blank line
  // between paragraphs leaving two blanks, and an empty memo.
  struct Case {
    std::string text;
    int width;
    std::string line;
  } cases[] = {
      {"Linha um\r\nLinha dois", 65, "Linha um Linha dois"},
      {"Ação\r\nnão é  "_cp850, 65, "Acao nao e"},
      {"O rato roeu a roupa", 10, "O rato roeu a roupa"},
      {"abcdefghijklmno", 5, "abcdefghijklmno"},  // a cut word is joined without blank
      {"  recuo\r\n\r\nfim  ", 65, "recuo  fim"},
      {"", 65, ""},
  };
  // Failure messages convert the input to UTF-8 so that accents print readably.
  for (const auto& c : cases) EXPECT_EQ(memoToLine(c.text, c.width), c.line) << rt::cp850ToUtf8(c.text);
}

TEST(ValueWidth, ByKind) {
  // Numbers take their default text width, 10 for a whole 5; texts take their length, dates the
  // length of the date format and memos 65; other kinds take zero.
  struct Case {
    rt::Value value;
    ValueWidth width;
  } cases[] = {
      {rt::Value::number(1234.5, 1), {12, 1}},
      {rt::Value(5), {10, 0}},
      {rt::Value(rt::Number(5, 2, 8)), {8, 2}},
      {rt::Value("abc"), {3, 0}},
      {rt::Value(rt::Date::fromYmd(2016, 1, 1)), {8, 0}},
      {rt::Value::memo("x"), {65, 0}},
      {rt::Value(true), {0, 0}},
      {rt::Value(), {0, 0}},
      {rt::list(1), {0, 0}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ValueWidth w = valueWidth(cases[i].value);
    EXPECT_EQ(w, cases[i].width) << "case " << i << ": {" << w.width << ", " << w.decimals << "}";
  }
  // With a four-digit year in the date format, even an empty date takes 10 columns; the setting
  // lasts to the end of the test scope.
  rt::ScopedSetting century(rt::SetId::DateFormat, "dd/mm/yyyy");
  EXPECT_EQ(valueWidth(rt::Value(rt::Date())).width, 10);
}

TEST(ValueTextRoutines, CalledByName) {
  auto& r = rt::registry();
  // The argument order is value, separator, English logicals, trim and decimals; nil leaves an
  // option at its default.
  EXPECT_EQ(r.call("X_TO_C", {rt::Value::number(1234.5, 1)}).text(), "1234,5");
  EXPECT_EQ(r.call("X_TO_C", {rt::list("a", "b"), rt::Value(" | ")}).text(), "a | b");
  EXPECT_EQ(r.call("X_TO_C", {rt::Value(true), rt::Value(), rt::Value(true)}).text(), "True");
  EXPECT_EQ(r.call("X_TO_C", {rt::Value(" x "), rt::Value(), rt::Value(), rt::Value(true)}).text(), "x");
  // Decimals 1 makes 3 write as "3,0".
  EXPECT_EQ(r.call("X_TO_C", {rt::Value(3), rt::Value(), rt::Value(), rt::Value(), rt::Value(1)}).text(), "3,0");
  // The fourth STRTRIM argument is wholeAsInteger.
  EXPECT_EQ(r.call("STRTRIM", {rt::Value::number(5.0, 1), rt::Value(), rt::Value(), rt::Value(true)}).text(), "5");
  EXPECT_EQ(r.call("STRTRIM", {rt::Value(12)}).text(), "12");
  EXPECT_EQ(r.call("TRANSFTRIM", {rt::Value(42), rt::Value("9999")}).text(), "42");
  EXPECT_DOUBLE_EQ(r.call("VALTRIM", {rt::Value(" 7.25 ")}).asDouble(), 7.25);
  EXPECT_EQ(r.call("MTOC", {rt::Value("a\r\nb")}).text(), "a b");
  // LENX returns a list holding the width and then the decimals.
  rt::Value lenx = r.call("LENX", {rt::Value::number(1234.5, 1)});
  ASSERT_TRUE(lenx.isArray());
  EXPECT_EQ(lenx.arr()[0].asInt(), 12);
  EXPECT_EQ(lenx.arr()[1].asInt(), 1);
}

}  // namespace
}  // namespace text
