// The two ways numberText() writes a number, exposed so the tests can hold one against the
// other over many values: both must give the same bytes wherever the fast one answers.
#pragma once

#include <string>

namespace rt::number_text {

// Digits written into text from a 64-bit integer: the value rounded half away from zero and
// scaled by 10^decimals. Answers only when decimals is 0..15 and the scaled value stays below
// 2^50, where the printed text of the rounded double is known to show exactly those digits;
// false, with text untouched, otherwise (NaN, infinities, huge values, many decimals).
bool scaled(double value, int width, int decimals, std::string& text);

// Through printf's %f: any value, any decimals 0..30.
std::string printed(double value, int width, int decimals);

}  // namespace rt::number_text
