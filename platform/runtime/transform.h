// TRANSFORM: a value laid into a picture mask, as input fields, reports and logs show it.
//
// A picture is an optional function part and an optional template: "@E 9,999.99", "@!",
// "999-999", "@R 99.999.999/9999-99". The function part starts with "@" and runs to the
// first blank; its letters:
//   !  upper-case the text           R  template literals are inserted (texts)
//   E  European: "." and "," swap in numbers; dates shown dd/mm/yy
//   B  numbers left-aligned          Z  zero shown as blanks
//   C  " CR" after positive numbers  X  " DB" after negative numbers
//   (  negative numbers in parentheses
//   D  date in the current date format
// Template letters for numbers: 9 # digit positions, $ * digit positions whose leading blanks
// show as that character, "." the decimal point, "," a thousands mark shown only after a digit;
// anything else is copied. For texts: 9 # A N X L Y take one character, ! takes it upper-cased;
// other characters are copied (with R inserted; without it they stand in for a character).
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace rt {

// The value formatted with the picture; dates, logicals and texts as well as numbers. Other
// kinds give "".
std::string transform(const Value& value, std::string_view picture);

std::string transformNumber(Number n, std::string_view picture);
std::string transformText(std::string_view text, std::string_view picture);

}  // namespace rt
