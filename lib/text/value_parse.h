// Texts read back as values (CTOX, CTOV, CONVERTEVALOR), a text split into a list (CTOA) and
// a look-up in a list of rows (ASCAN2). Numbers in texts may carry a Brazilian decimal comma
// and thousands points ("1.234,56").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace text {

// CTOX: the text (trimmed; a non-text counts as "") read as the type letter says:
//   "N" a number ("1.234,56" and "12,5" read with the decimal comma; the reading stops at the
//       first character that is not part of a number)
//   "L" true for "T", ".T." or "TRUE" in any case
//   "D" a date in the current date format
//   "E" a number with an optional exponent: "1,5E3" is 1500
// Any other letter gives `text` back unchanged.
rt::Value textToTypedValue(const rt::Value& text, std::string_view typeLetter);

// CTOV: a number from a text full of other characters ("R$ -1.234,56" gives 1234.56): the
// first of "." and "," is the thousands mark when both occur; signs, blanks and letters are
// dropped.
rt::Number looseTextToNumber(std::string_view text);

// CONVERTEVALOR: a text read as a number with a decimal comma or point; other values come
// back unchanged.
rt::Value convertValue(const rt::Value& value);

// CTOA: the trimmed text split at any of the separator characters; a run of separators counts
// as one, so no piece is empty; each piece right-trimmed.
std::vector<std::string> splitText(std::string_view text, std::string_view separators = ";");

// ASCAN2: the 1-based position of the first row of `list` whose element at `column` matches
// `value`; 0 when none. Exact: the same value. Not exact: a text value is trimmed and
// upper-cased and an element matches when it begins with it (texts trimmed and upper-cased).
// An entry that is not a row is compared itself.
std::size_t findInRows(const rt::Array& list, const rt::Value& value, std::size_t column = 1, bool exact = true);

}  // namespace text
