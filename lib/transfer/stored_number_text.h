// The text the export writes for a numeric field, read off its stored bytes when they are
// exactly what the field's number would be written as: right-aligned digits, a point before
// the decimals, no leading zeros, at most fifteen digits (a double holds those exactly). The
// text is then the digits trimmed, with a decimal comma; any other bytes (blanks, asterisks,
// a sign alone, "-0.00", more digits) go the long way, through the number.
#pragma once

#include <string>
#include <string_view>

namespace transfer {

// Appends to `out` the text of the number stored as `raw` in a field with `decimals`
// decimals; false, with nothing appended, when the bytes are not in the written form.
bool appendStoredNumber(std::string_view raw, int decimals, std::string& out);

}  // namespace transfer
