// Small value, list and map utilities of the general library module (DUZAZERO): VARVAZIA,
// CASADEC, TRUNCAVAL, INTEIRO, PORCENTO, CONCATCHAR, TIRACHAR, COMPARASTR, STRMERGE, BYTESTOX,
// AADDNEW, HGETVALUE, HHASKEYS, ELAPDATETIME, GARBCOLL and FREETSLICE (the last two do nothing
// here: values are freed when their last reference goes).
//
// "Default number text" below is Str() of the number (rt::defaultNumberText): the number's own
// decimals, right-aligned.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace text {

// VARVAZIA: empty text or blanks, 0, empty date, false, empty list or hash, nil.
bool isEmptyValue(const rt::Value& value);

// CASADEC: with a "." in the default number text, the number read back from that text cut after
// `decimals` decimals (3.14159, 2 -> 3.14; 2.999, 1 -> 2.9); otherwise the number unchanged.
rt::Number cutDecimals(rt::Number n, int decimals = 2);
// TRUNCAVAL: the same rule with the decimals given (12, 2 -> 12).
rt::Number truncateValue(rt::Number n, int decimals);
// INTEIRO: with a "." in the default number text, the whole part (truncated towards 0), or the
// number itself when keepFraction; otherwise the number unchanged.
rt::Number wholePart(rt::Number n, bool keepFraction = false);
// PORCENTO: base x percentage / 100, rounded half away from zero to `decimals`.
rt::Number percentOf(rt::Number base, rt::Number percentage, int decimals = 2);

// CONCATCHAR: first delimiter character + X_TO_C(value) (trimmed when asked) + last one.
std::string enclosedText(const rt::Value& value, bool trim = false, std::string_view delimiters = "()");
// TIRACHAR: the text without any of the characters.
std::string removeChars(std::string_view text, std::string_view characters);
// COMPARASTR: both texts without " .,()&/-", upper-cased, accents removed; a == b, or with
// `contained` a found inside b.
bool compareLoosely(std::string_view a, std::string_view b, bool contained = false);
// STRMERGE: each further text laid over the result; a blank, tab, CR or LF (or a position past
// the end of the new text) leaves the result's character in place.
std::string overlayTexts(std::span<const std::string> texts);

// BYTESTOX: the count divided by 1024 (whole part each time) while it is 1024 or more, and the
// unit reached ("Bytes", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB").
struct ByteCount {
  double count = 0;
  std::string unit;
};
ByteCount bytesToUnit(double bytes);

// AADDNEW: appends the value when the list does not hold it yet (exact: texts compared whole,
// otherwise as the = operator compares them). Returns true when it was appended.
bool appendIfMissing(rt::Array& list, const rt::Value& value, bool exact = false);
// HGETVALUE: the hash's value for the key, or `fallback` when absent or not a hash.
rt::Value hashValueOr(const rt::Value& hash, const rt::Value& key, const rt::Value& fallback);
// HHASKEYS: true when the path of keys exists, each in the value found at the previous one.
// List arguments among the keys are skipped; no key, a missing key or a first argument that is
// not a hash give false.
bool hashHasPath(const rt::Value& hash, std::span<const rt::Value> keys);

// ELAPDATETIME: the seconds from the first date-time to the second; each is a date-time or its
// compact text (see date_time.h). Anything else raises an argument error (code 1) and gives the
// handler's substitute, or 0.
rt::Value elapsedSeconds(const rt::Value& first, const rt::Value& second);

}  // namespace text
