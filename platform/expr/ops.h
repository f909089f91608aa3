// The operators of the language on values: arithmetic with the numbers' decimals, text
// concatenation, date arithmetic, comparison with the exact setting. A wrong operand type
// raises code 1 and gives the handler's substitute (nil without one).
#pragma once

#include "platform/expr/lexer.h"
#include "platform/runtime/value.h"

namespace expr {

// Binary operators: Plus Minus Star Slash Percent Power Eq EqEq Ne Lt Gt Le Ge Dollar.
rt::Value binaryOp(Tok op, const rt::Value& a, const rt::Value& b);
rt::Value negate(const rt::Value& v);
// ++ and -- on numbers and dates.
rt::Value step(const rt::Value& v, int delta);

// "a = b" as the language sees it, without raising: false for values it cannot compare.
// With `exact`, texts compare as ==; otherwise the SET EXACT rules apply.
bool looselyEqual(const rt::Value& a, const rt::Value& b, bool exact);

}  // namespace expr
