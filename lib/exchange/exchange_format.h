// Fixed-width texts for exchange files: numbers with implied decimals (CONVNUM), dates in
// the orders other systems ask for (CONVDATA, CONVDTUTC), texts cut or padded (CONVCHAR).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace exchange {

// CONVNUM modes: how the number sits in its width.
inline constexpr std::string_view kNumberZeroPadded = "0";   // "0012,34"
inline constexpr std::string_view kNumberRightAligned = "1";
inline constexpr std::string_view kNumberLeftAligned = "3";

// CONVNUM: the number in `width` characters (one more when it has decimals, for the point),
// the point then replaced by `decimalSeparator` ("" gives implied decimals: 12.34 -> "01234").
// A number that does not fit gives asterisks.
std::string fixedWidthNumber(rt::Number n, int width = 15, int decimals = 0, std::string_view decimalSeparator = "",
                             std::string_view mode = kNumberZeroPadded);

// CONVDATA formats (see exchange_format.cpp for the table); emptyMode for the empty date.
enum class EmptyDate { Blanks = 1, Keep = 2, Zeros = 3 };
std::string fixedWidthDate(rt::Date d, int format = 1, EmptyDate emptyMode = EmptyDate::Keep,
                           std::string_view separator = "/");

// CONVDTUTC: "2016-11-30T00:00:00-03:00" (Brasília time); ten blanks for the empty date.
std::string utcDateTime(rt::Date d, std::string_view time = "00:00:00");

// CONVCHAR: the value's text (X_TO_C) in `width` characters: kind "C" cut or blank-padded,
// any other kind the number in it zero-padded. No width: the length of the value's text.
std::string fixedWidthText(const rt::Value& value, std::optional<int> width = std::nullopt,
                           std::string_view kind = "C");

}  // namespace exchange
