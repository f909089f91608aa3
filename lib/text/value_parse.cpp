/*
 * Turns texts into typed values, reads loose numbers, splits texts into lists and searches lists
 * of rows. Each public function backs one routine that is registered by name at the end of the
 * file. Before reading a number, the text is rewritten so that its decimal mark is a point and its
 * thousands marks are gone. The leading number is then read with rt::readLeadingNumber. The number
 * readers differ only in which of point and comma they take as the decimal mark. Each routine
 * wrapper opens an RT_FRAME, fetches its arguments with defaults and calls the matching function.
 */
#include "lib/text/value_parse.h"

#include <cmath>

#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"

namespace text {

namespace {

// Copies every character except c, so removeAll("1.234.567", '.') gives "1234567"; the callers use
// it to drop thousands marks.
std::string removeAll(std::string_view s, char c) {
  std::string out;
  for (char ch : s)
    if (ch != c) out += ch;
  return out;
}

// Takes the string by value and rewrites that copy, turning every comma into a point, not only the
// first one.
std::string commaToPoint(std::string s) {
  for (char& c : s)
    if (c == ',') c = '.';
  return s;
}

// CTOX "N": "1.234,56" and "12,5" read with the decimal comma; "1,234.56" stops at the comma.
rt::Number numberWithDecimalComma(std::string_view t) {
  std::size_t comma = t.find(',');
  // With no comma, the text is read as it stands, with a point as the decimal mark.
  if (comma == std::string_view::npos) return rt::readLeadingNumber(t);
  std::size_t point = t.find('.');
  // A point before the comma, as in "1.234,56": the points are thousands marks and go, then the
  // comma becomes a point, giving 1234.56.
  if (point != std::string_view::npos && point < comma) return rt::readLeadingNumber(commaToPoint(removeAll(t, '.')));
  // Only a comma, as in "12,5": the comma is the decimal mark, so the text reads as 12.5.
  if (point == std::string_view::npos) return rt::readLeadingNumber(commaToPoint(std::string(t)));
  return rt::readLeadingNumber(t);
}

// CTOX "E": mantissa times ten to the exponent; the power takes SET DECIMALS as ** does.
rt::Number numberWithExponent(std::string_view text) {
  // Upper-casing lets a lowercase e mark the exponent, and the comma becomes a point, so "1,5E3"
  // splits into "1.5" and "3".
  std::string t = commaToPoint(rt::upper(text));
  std::size_t e = t.find('E');
  if (e == std::string::npos) return rt::readLeadingNumber(t);
  // The mantissa is the part before E and the exponent the part after it; 1.5 times ten to the 3
  // gives 1500.
  rt::Number mantissa = rt::readLeadingNumber(std::string_view(t).substr(0, e));
  rt::Number exponent = rt::readLeadingNumber(std::string_view(t).substr(e + 1));
  rt::Number power(std::pow(10.0, exponent.value), static_cast<int>(rt::settings().decimals()));
  return rt::multiply(mantissa, power);
}

}  // namespace

rt::Value textToTypedValue(const rt::Value& text, std::string_view typeLetter) {
  // An empty type letter becomes a blank, which matches no case, so the value comes back as given;
  // the letter is upper-cased so "n" works like "N".
  char letter = typeLetter.empty() ? ' ' : rt::upperChar(typeLetter[0]);
  // A non-text value is read as an empty text, which gives 0 for N.
  std::string t = text.isText() ? rt::alltrim(text.text()) : std::string();
  switch (letter) {
    case 'N': return rt::Value(numberWithDecimalComma(t));
    case 'L': {
      std::string u = rt::upper(t);
      // The whole trimmed text must match, so "TRUEX" or "YES" give false.
      return rt::Value(u == "T" || u == ".T." || u == "TRUE");
    }
    case 'D': return rt::Value(rt::textToDate(t));
    case 'E': return rt::Value(numberWithExponent(t));
    // Returns the original value, untrimmed and of whatever type it was.
    default: return text;
  }
}

rt::Number looseTextToNumber(std::string_view text) {
  std::string t(text);
  std::size_t point = t.find('.'), comma = t.find(',');
  // When both marks occur, the one that appears first is taken as the thousands mark and removed,
  // so "1,234.56" and "1.234,56" are both left with a single decimal mark.
  if (point != std::string::npos && comma != std::string::npos) t = removeAll(t, point < comma ? '.' : ',');
  // Any comma left at this point is the decimal mark.
  t = commaToPoint(t);
  std::string kept;
  for (char c : t)
    if (rt::isDigitChar(c) || c == '.') kept += c;
  return rt::readLeadingNumber(kept);
}

rt::Value convertValue(const rt::Value& value) {
  if (!value.isText()) return value;
  std::string t = value.text();
  std::size_t comma = t.find(',');
  if (comma != std::string::npos) {
    std::size_t point = t.find('.');
    // Comma only: the comma is the decimal mark. Point before comma: the points are thousands
    // marks. Comma after a point: the commas are thousands marks, so "1,234.56" keeps only its
    // point and reads 1234.56.
    if (point == std::string::npos) t = commaToPoint(t);
    else if (point < comma) t = commaToPoint(removeAll(t, '.'));
    else t = removeAll(t, ',');
  }
  // Without a comma the text is read unchanged, so "12.5" keeps its point.
  return rt::Value(rt::readLeadingNumber(t));
}

std::vector<std::string> splitText(std::string_view text, std::string_view separators) {
  // An empty separator list falls back to the semicolon, so splitText("a;b", "") still splits.
  if (separators.empty()) separators = ";";
  // The whole text is trimmed once and each piece is only right-trimmed, so "  a ; b  " gives "a"
  // and " b".
  std::string t = rt::alltrim(text);
  std::vector<std::string> pieces;
  std::string piece;
  bool inPiece = false;
  for (char c : t) {
    // Any single character of separators splits; the string is a set of characters, not a
    // delimiter of several characters.
    if (separators.find(c) != std::string_view::npos) {
      // inPiece is false right after a separator, so a second separator in a row pushes nothing:
      // ";;a;" gives only "a".
      if (inPiece) pieces.push_back(rt::rtrim(piece));
      piece.clear();
      inPiece = false;
    } else {
      piece += c;
      inPiece = true;
    }
  }
  // The last piece has no separator after it and is pushed here.
  if (inPiece) pieces.push_back(rt::rtrim(piece));
  return pieces;
}

std::size_t findInRows(const rt::Array& list, const rt::Value& value, std::size_t column, bool exact) {
  std::string wanted;
  // The searched text is normalised once, outside the loop; it stays empty for exact searches and
  // for non-text values, where it is not used.
  if (!exact && value.isText()) wanted = rt::upper(rt::alltrim(value.text()));
  for (std::size_t i = 0; i < list.size(); ++i) {
    const rt::Value& entry = list[i];
    rt::Value element;
    // element stays a default rt::Value when column is 0 or past the end of the row, so such rows
    // match only a value sameAs that default.
    if (!entry.isArray()) element = entry;
    else if (column >= 1 && column <= entry.arr().size()) element = entry.arr()[column - 1];
    bool match;
    // A non-text value always takes the exact comparison, even when exact is false.
    if (exact || !value.isText()) {
      match = element.sameAs(value);
    } else {
      // Not exact: the element begins with the value, as = with SET EXACT off.
      match = element.isText() && rt::compareText(rt::upper(rt::alltrim(element.text())), wanted, false) == 0;
    }
    // Positions are 1-based so that 0 can mean not found.
    if (match) return i + 1;
  }
  return 0;
}

namespace {

rt::Value textToTypedRoutine(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "CTOX");
  // A missing type letter arrives as "", which returns the value unchanged.
  return textToTypedValue(rt::arg(args, 0), rt::arg(args, 1).textOr(""));
}

rt::Value looseNumberRoutine(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "CTOV");
  const rt::Value& t = rt::arg(args, 0);
  // A number is returned as it is; any other non-text reads as "" and gives 0.
  if (t.isNumber()) return t;
  return rt::Value(looseTextToNumber(t.textOr("")));
}

rt::Value convertValueRoutine(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "CONVERTEVALOR");
  return convertValue(rt::arg(args, 0));
}

rt::Value splitTextRoutine(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "CTOA");
  rt::Array out;
  // The separators default to ";" when the second argument is not a text.
  for (std::string& piece : splitText(rt::arg(args, 0).textOr(""), rt::arg(args, 1).textOr(";")))
    out.emplace_back(std::move(piece));
  return rt::Value::array(std::move(out));
}

rt::Value findInRowsRoutine(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "ASCAN2");
  const rt::Value& list = rt::arg(args, 0);
  // A first argument that is not a list gives 0, the not-found position.
  if (!list.isArray()) return rt::Value(0);
  // The column defaults to 1; 0 and negative columns become 0, which leaves every row's element at
  // its default.
  long long column = rt::arg(args, 2).intOr(1);
  // Exact defaults to true when the fourth argument is not a logical.
  std::size_t pos = findInRows(list.arr(), rt::arg(args, 1), column < 1 ? 0 : static_cast<std::size_t>(column),
                               rt::arg(args, 3).logicalOr(true));
  return rt::Value(static_cast<unsigned long>(pos));
}

// Pairs each routine name with its function for lookups through rt::registry(), as r.call in the
// tests uses them.
const rt::RoutineRegistration kRegistration{
    {"CTOX", textToTypedRoutine},          {"CTOV", looseNumberRoutine}, {"CONVERTEVALOR", convertValueRoutine},
    {"CTOA", splitTextRoutine},            {"ASCAN2", findInRowsRoutine},
};

}  // namespace

}  // namespace text
