#include "lib/exchange/exchange_format.h"

#include <algorithm>
#include <cstdio>

#include "lib/text/value_parse.h"
#include "lib/text/value_text.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace exchange {

namespace {

// StrZero(n, width, decimals): zeros in front, the sign first; asterisks when it does not fit.
std::string zeroPadded(double value, int width, int decimals) {
  std::string s = rt::numberText(value, width, decimals);
  if (s.find('*') != std::string::npos) return s;
  std::string digits = rt::alltrim(s);
  if (!digits.empty() && digits[0] == '-')
    return "-" + rt::padLeft(std::string_view(digits).substr(1), static_cast<std::size_t>(std::max(width - 1, 0)), '0');
  return rt::padLeft(digits, static_cast<std::size_t>(std::max(width, 0)), '0');
}

std::string blanksToZeros(std::string s) {
  std::replace(s.begin(), s.end(), ' ', '0');
  return s;
}

}  // namespace

std::string fixedWidthNumber(rt::Number n, int width, int decimals, std::string_view decimalSeparator,
                             std::string_view mode) {
  if (decimals < 0) decimals = 0;
  if (width < 0) width = 0;
  int w = width + (decimals != 0 ? 1 : 0);  // room for the point
  const auto uw = static_cast<std::size_t>(w);
  std::string text;
  if (mode == kNumberZeroPadded) {
    text = zeroPadded(n.value, w, decimals);
  } else {
    text = rt::alltrim(rt::numberText(n.value, w, decimals));
    if (mode == kNumberRightAligned) text = rt::padLeft(text, uw);
    else if (mode == kNumberLeftAligned) text = rt::padRight(text, uw);
  }
  if (text.find('*') != std::string::npos) text = rt::padLeft(text, uw);
  return rt::replaceAll(text, ".", decimalSeparator);
}

// Formats (cc yy: the two halves of the four-digit year; "sep": the separator):
//    1 ccyymmdd (eight blanks for the empty date)   2 ddmmyyyy with zeros     3 ddmmyy
//    4 yymmdd                                       5 dd sep mm sep yy        6 dd sep mm sep yyyy with zeros
//    7 mmyy                                         8 yymm                    9 ccyy sep mm sep dd
//   10 ccyy sep dd sep mm                          11 mm sep dd sep yyyy with zeros
//   12 yy sep mm sep dd                            other: dd sep mm sep yyyy
// The century is the date's own. (The routine once guessed it from the two-digit year, "20"
// below 90 and "19" from 90 on, which wrote 1985 as 2085 in formats 1, 9 and 10.)
std::string fixedWidthDate(rt::Date d, int format, EmptyDate emptyMode, std::string_view separator) {
  std::string dd = "  ", mm = "  ", yyyy = "    ";
  if (!d.isEmpty()) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d%04d", d.day(), d.month(), d.year() % 10000);
    dd.assign(buf, 2);
    mm.assign(buf + 2, 2);
    yyyy.assign(buf + 4, 4);
  }
  const std::string yy = yyyy.substr(2), sep(separator);
  std::string out;
  switch (format) {
    case 1: out = yyyy + mm + dd; break;
    case 2: out = blanksToZeros(dd + mm + yyyy); break;
    case 3: out = dd + mm + yy; break;
    case 4: out = yy + mm + dd; break;
    case 5: out = dd + sep + mm + sep + yy; break;
    case 6: out = blanksToZeros(dd) + sep + blanksToZeros(mm) + sep + blanksToZeros(yyyy); break;
    case 7: out = mm + yy; break;
    case 8: out = yy + mm; break;
    case 9: out = yyyy + sep + mm + sep + dd; break;
    case 10: out = yyyy + sep + dd + sep + mm; break;
    case 11: out = blanksToZeros(mm) + sep + blanksToZeros(dd) + sep + blanksToZeros(yyyy); break;
    case 12: out = yy + sep + mm + sep + dd; break;
    default: out = dd + sep + mm + sep + yyyy; break;
  }
  if (d.isEmpty()) {
    if (emptyMode == EmptyDate::Blanks) out.assign(out.size(), ' ');
    else if (emptyMode == EmptyDate::Zeros) out = blanksToZeros(out);
  }
  return out;
}

std::string utcDateTime(rt::Date d, std::string_view time) {
  std::string date = fixedWidthDate(d, 9, EmptyDate::Blanks, "-");
  if (d.isEmpty()) return date;
  // Brasília time, three hours behind UTC, as the receiving services expect it.
  return date + "T" + std::string(time) + "-03:00";
}

std::string fixedWidthText(const rt::Value& value, std::optional<int> width, std::string_view kind) {
  std::string text = text::valueToText(value);
  std::size_t w = width ? static_cast<std::size_t>(std::max(*width, 0)) : text.size();
  if (rt::upper(kind) == "C") return rt::padRight(text, w);
  // The text may carry the decimal comma X_TO_C writes: read it back as CONVERTEVALOR does.
  rt::Value n = text::convertValue(rt::Value(rt::alltrim(text)));
  return zeroPadded(n.asDouble(), static_cast<int>(w), 0);
}

namespace {

rt::Number numberArgument(const rt::Value& v) {
  if (v.isNumber()) return v.num();
  if (v.isText()) return text::convertValue(v).num();
  return rt::Number();
}

rt::Date dateArgument(const rt::Value& v) {
  if (v.isDate()) return v.date();
  if (v.isText()) return rt::textToDate(v.text());
  return rt::Date();
}

std::string modeArgument(const rt::Value& v) {
  if (v.isNumber()) return std::to_string(v.asInt());
  return v.textOr(std::string(kNumberZeroPadded));
}

EmptyDate emptyModeArgument(const rt::Value& v) {
  if (v.isLogical()) return v.logical() ? EmptyDate::Blanks : EmptyDate::Keep;
  long long m = v.intOr(2);
  if (m == 1) return EmptyDate::Blanks;
  if (m == 3) return EmptyDate::Zeros;
  return EmptyDate::Keep;
}

rt::Value fixedNumberRoutine(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "CONVNUM");
  return rt::Value(fixedWidthNumber(numberArgument(rt::arg(args, 0)), static_cast<int>(rt::arg(args, 1).intOr(15)),
                                    static_cast<int>(rt::arg(args, 2).intOr(0)), rt::arg(args, 3).textOr(""),
                                    modeArgument(rt::arg(args, 4))));
}

rt::Value fixedDateRoutine(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "CONVDATA");
  return rt::Value(fixedWidthDate(dateArgument(rt::arg(args, 0)), static_cast<int>(rt::arg(args, 1).intOr(1)),
                                  emptyModeArgument(rt::arg(args, 2)), rt::arg(args, 3).textOr("/")));
}

rt::Value utcDateTimeRoutine(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "CONVDTUTC");
  return rt::Value(utcDateTime(dateArgument(rt::arg(args, 0)), rt::arg(args, 1).textOr("00:00:00")));
}

rt::Value fixedTextRoutine(std::span<rt::Value> args) {
  RT_FRAME("LIBTAB", "CONVCHAR");
  const rt::Value& width = rt::arg(args, 1);
  return rt::Value(fixedWidthText(rt::arg(args, 0),
                                  width.isNumber() ? std::optional<int>(static_cast<int>(width.asInt())) : std::nullopt,
                                  rt::arg(args, 2).textOr("C")));
}

const rt::RoutineRegistration kRegistration{
    {"CONVNUM", fixedNumberRoutine},
    {"CONVDATA", fixedDateRoutine},
    {"CONVDTUTC", utcDateTimeRoutine},
    {"CONVCHAR", fixedTextRoutine},
};

}  // namespace

}  // namespace exchange
