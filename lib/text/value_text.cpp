/*
 * Writes any runtime value as text with a decimal comma and Portuguese logical names. Helpers trim
 * number and TRANSFORM text, read numbers back, fold a memo into one line and measure the width a
 * value takes. valueToTextAt recurses over lists and hashes and carries a depth, so a list that
 * holds itself comes to an end. When fixed decimals are asked for, it calls valueWidth so the
 * number keeps the width its default text would have. Each routine wrapper maps positional
 * arguments onto ValueTextOptions or optional widths and is registered under its routine name.
 */
#include "lib/text/value_text.h"

#include <cmath>
#include <iostream>

#include "lib/text/accents.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/transform.h"
#include "platform/runtime/variables.h"

namespace text {

namespace {

// Lists nested deeper than this (a list that holds itself) are not written out.
constexpr int kMaxNesting = 64;

// Every point becomes a comma; it is only called on number text, where the point is the decimal
// mark.
std::string withDecimalComma(std::string s) {
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

// Str(n, width, decimals) for a width the caller did not choose: a number that does not fit
// the width is written without one rather than as asterisks.
std::string numberInWidth(double value, int width, int decimals) {
  // An asterisk in the text means the number overflowed width, so it is written again with width
  // 0.
  std::string s = rt::numberText(value, width, decimals);
  if (s.find('*') != std::string::npos) s = rt::numberText(value, 0, decimals);
  return s;
}

// A memo: line breaks (hard CR LF, soft CHR(141) LF) as line feeds, between double quotes.
std::string memoText(std::string_view text) {
  // Hard and soft line breaks both end up as a single line feed.
  std::string s = rt::replaceAll(text, "\r\n", "\n");
  s = rt::replaceAll(s, "\x8D\n", "\n");
  s = "\"" + s + "\"";
  // Doubled quotes are collapsed after wrapping, so a memo already in quotes, "x" with its quotes,
  // becomes ""x"" and then "x". An empty memo is exactly two quotes and is left alone; otherwise
  // it would shrink to one quote.
  if (s.size() > 2) s = rt::replaceAll(s, "\"\"", "\"");
  return s;
}

std::string valueToTextAt(const rt::Value& v, const ValueTextOptions& o, int depth) {
  switch (v.kind()) {
    case rt::Kind::Nil: return "Nil";
    // Texts keep their blanks unless trimText is set.
    case rt::Kind::Text: return o.trimText ? rt::alltrim(v.text()) : v.text();
    case rt::Kind::Memo: return memoText(v.text());
    case rt::Kind::Number: {
      // With fixed decimals the width comes from LENX, so 5 with two decimals is written in LENX's
      // 10 places and trims to "5.00". Without fixed decimals, the number's own default text is
      // used.
      std::string s = o.decimals ? numberInWidth(v.num().value, valueWidth(v).width, *o.decimals)
                                 : rt::defaultNumberText(v.num());
      // The text is trimmed before the point becomes a comma, so "1234.5" is returned as "1234,5".
      return withDecimalComma(rt::alltrim(s));
    }
    case rt::Kind::Date: return rt::dateToText(v.date());
    case rt::Kind::Logical:
      if (o.englishLogicals) return v.logical() ? "True" : "False";
      return v.logical() ? "Verdadeiro" : "Falso";
    case rt::Kind::Array: {
      // A list that holds itself would recurse without end, so past kMaxNesting levels it is
      // written as "{...}".
      if (depth >= kMaxNesting) return "{...}";
      ValueTextOptions inner = o;
      // decimals apply only to a number at the top level; elements of lists and hashes use their
      // default text.
      inner.decimals.reset();
      std::string out;
      for (const rt::Value& e : v.arr()) {
        // An empty element (blank text, 0, empty date, false, nil) is appended without separator.
        if (!out.empty() && !e.empty()) out += o.separator;
        // Nested lists are written flat inside the outer one: {{1, 2}, 3} gives "1, 2, 3".
        out += valueToTextAt(e, inner, depth + 1);
      }
      return out;
    }
    case rt::Kind::Hash: {
      if (depth >= kMaxNesting) return "{...}";
      ValueTextOptions inner = o;
      inner.decimals.reset();
      std::string out;
      bool first = true;
      for (const auto& [key, value] : v.hsh().entries()) {
        // Unlike lists, every pair after the first gets the separator, whatever it holds.
        if (!first) out += o.separator;
        first = false;
        // Keys and values both recurse, each one level deeper.
        out += valueToTextAt(key, inner, depth + 1) + " => " + valueToTextAt(value, inner, depth + 1);
      }
      return out;
    }
    case rt::Kind::Block: return v.blockRef()->source;
    // A null object reference gives an empty text; a live one gives its class name.
    case rt::Kind::Object: return v.objectRef() ? v.objectRef()->className() : "";
    case rt::Kind::Pointer: return "";
  }
  return "";
}

}  // namespace

std::string valueToText(const rt::Value& value, const ValueTextOptions& options) {
  std::string out = valueToTextAt(value, options, 0);
  // A debugging aid of the system's programmers: DEBUGX_TO_C defined as a logical.
  if (rt::variables().getIf("DEBUGX_TO_C", 'L'))
    std::cout << rt::cp850ToUtf8(out) << ' ' << value.typeLetter() << std::endl;
  // The console line goes out only when DEBUGX_TO_C holds a logical, as the tests check; the text
  // is returned unconverted either way.
  return out;
}

ValueWidth valueWidth(const rt::Value& value) {
  switch (value.kind()) {
    case rt::Kind::Number: {
      // Width and decimals are read back from the default text. 1234.5 with one decimal is 12
      // places wide with the point at index 10, so decimals is 12 - 10 - 1 = 1.
      std::string s = rt::defaultNumberText(value.num());
      std::size_t point = s.find('.');
      return {static_cast<int>(s.size()), point == std::string::npos ? 0 : static_cast<int>(s.size() - point - 1)};
    }
    // A memo counts as the 65 columns MTOC wraps to by default.
    case rt::Kind::Memo: return {65, 0};
    case rt::Kind::Text: return {static_cast<int>(value.text().size()), 0};
    // The date width follows the date format: 8 for a two-digit year, 10 for a four-digit year, as
    // the tests show.
    case rt::Kind::Date: return {static_cast<int>(rt::dateToText(value.date()).size()), 0};
    // Logicals, nil, lists and all other kinds take no width.
    default: return {0, 0};
  }
}

std::string numberToTrimmedText(rt::Number n, std::optional<int> width, std::optional<int> decimals,
                                bool wholeAsInteger) {
  // A finite whole value, such as 5.0 with one decimal, is rebuilt as a whole number so it is
  // written as "5"; infinities and NaN keep their decimals.
  if (wholeAsInteger && std::isfinite(n.value) && n.value == std::floor(n.value)) n = rt::Number::whole(n.value);
  if (width) {
    if (!decimals) {
      // The width counts the decimals too: a width without decimals is the caller's mistake.
      rt::ErrorRecord e = rt::ErrorRecord::make(rt::ErrorCode::Argument, "BASE", 1081, "+");
      e.args = {rt::Value(*width), rt::Value()};
      rt::raiseError(e);
      // When the error handler lets execution go on, the call carries on with no decimals, so 12.6
      // with width 5 gives "13".
      decimals = 0;
    }
    // The field is width plus decimals wide: width 5 with 2 decimals gives a field of 7, so 12.345
    // becomes "12.35". With the caller's own width, an overflow keeps its asterisks.
    return rt::alltrim(rt::numberText(n.value, *width + *decimals, *decimals));
  }
  // Without a width, LENX gives the width, and also the decimals unless the caller chose them;
  // numberInWidth widens the field rather than writing asterisks.
  ValueWidth w = valueWidth(rt::Value(n));
  return rt::alltrim(numberInWidth(n.value, w.width, decimals.value_or(w.decimals)));
}

std::string transformTrimmed(const rt::Value& value, std::string_view picture) {
  // Only leading blanks go; trailing blanks that TRANSFORM writes stay.
  return rt::ltrim(rt::transform(value, picture));
}

rt::Number trimmedTextToNumber(std::string_view text) { return rt::readLeadingNumber(rt::alltrim(text)); }

std::string memoToLine(std::string_view text, int width) {
  // Zero or negative widths fall back to 65.
  if (width <= 0) width = 65;
  std::string out;
  for (const std::string& padded : rt::memoLines(text, width)) {
    std::string line;
    // Each wrapped line may still carry line-break characters, and these are dropped before the
    // line is trimmed.
    for (char c : padded)
      if (c != '\r' && c != '\n') line += c;
    out += rt::rtrim(line);
    // A wrapped line that ended in a blank gets one blank before the next line. As the tests show,
    // a word cut at the width is joined directly ("abcdefghijklmno" at width 5), and a blank line
    // between paragraphs leaves two blanks.
    if (!padded.empty() && padded.back() == ' ') out += ' ';
  }
  return text::convertAccents(rt::alltrim(out), static_cast<int>(text::AccentMode::OemToPlain));
}

namespace {

std::optional<int> optionalInt(const rt::Value& v) {
  // Any non-number argument, nil included, means the option was not given.
  if (!v.isNumber()) return std::nullopt;
  return static_cast<int>(v.asInt());
}

rt::Value valueToTextRoutine(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "X_TO_C");
  ValueTextOptions o;
  // A non-text second argument leaves the default ", " separator.
  if (rt::arg(args, 1).isText()) o.separator = rt::arg(args, 1).text();
  o.englishLogicals = rt::arg(args, 2).logicalOr(false);
  o.trimText = rt::arg(args, 3).logicalOr(false);
  // When the fifth argument is a number it fixes the decimals, and the LENX width then applies.
  o.decimals = optionalInt(rt::arg(args, 4));
  return rt::Value(valueToText(rt::arg(args, 0), o));
}

rt::Value strTrimRoutine(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "STRTRIM");
  const rt::Value& n = rt::arg(args, 0);
  // Non-numbers are written as X_TO_C writes them, with texts trimmed.
  if (!n.isNumber()) {
    ValueTextOptions o;
    o.trimText = true;
    return rt::Value(valueToText(n, o));
  }
  return rt::Value(numberToTrimmedText(n.num(), optionalInt(rt::arg(args, 1)), optionalInt(rt::arg(args, 2)),
                                       rt::arg(args, 3).logicalOr(false)));
}

rt::Value transfTrimRoutine(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "TRANSFTRIM");
  return rt::Value(transformTrimmed(rt::arg(args, 0), rt::arg(args, 1).textOr("")));
}

rt::Value valTrimRoutine(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "VALTRIM");
  const rt::Value& t = rt::arg(args, 0);
  // A number argument passes through unchanged; other non-texts read as "" and give 0.
  if (t.isNumber()) return t;
  return rt::Value(trimmedTextToNumber(t.textOr("")));
}

rt::Value memoToLineRoutine(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "MTOC");
  // A non-numeric width falls back to 65.
  return rt::Value(memoToLine(rt::arg(args, 0).textOr(""), static_cast<int>(rt::arg(args, 1).intOr(65))));
}

rt::Value valueWidthRoutine(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "LENX");
  ValueWidth w = valueWidth(rt::arg(args, 0));
  // Returned as a two-element list: the width first, then the decimals.
  return rt::list(w.width, w.decimals);
}

const rt::RoutineRegistration kRegistration{
    {"X_TO_C", valueToTextRoutine},       {"STRTRIM", strTrimRoutine}, {"TRANSFTRIM", transfTrimRoutine},
    {"VALTRIM", valTrimRoutine},          {"MTOC", memoToLineRoutine}, {"LENX", valueWidthRoutine},
};

}  // namespace

}  // namespace text
