// Raising the expression language's failures to the error handler, the way the original
// raises them ("BASE" subsystem). Each returns what the evaluation goes on with: the handler's
// substitute when it gave one, else nil.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/runtime/error.h"
#include "platform/runtime/value.h"

namespace expr {

// Sub-codes of the "BASE" records raised here.
namespace subcode {
inline constexpr int kNoVariable = 1003;
inline constexpr int kNoAlias = 1002;
inline constexpr int kEqual = 1071;
inline constexpr int kExactEqual = 1070;
inline constexpr int kNotEqual = 1072;
inline constexpr int kLess = 1073;
inline constexpr int kLessEqual = 1074;
inline constexpr int kGreater = 1075;
inline constexpr int kGreaterEqual = 1076;
inline constexpr int kNot = 1077;
inline constexpr int kAnd = 1078;
inline constexpr int kOr = 1079;
inline constexpr int kNegate = 1080;
inline constexpr int kPlus = 1081;
inline constexpr int kMinus = 1082;
inline constexpr int kTimes = 1083;
inline constexpr int kDivide = 1084;
inline constexpr int kModulo = 1085;
inline constexpr int kIncrement = 1086;
inline constexpr int kDecrement = 1087;
inline constexpr int kPower = 1088;
inline constexpr int kSubstring = 1109;
inline constexpr int kBoundRead = 1132;
inline constexpr int kBoundWrite = 1133;
inline constexpr int kStringOverflow = 1209;
inline constexpr int kZeroDivide = 1340;
inline constexpr int kZeroModulo = 1341;
inline constexpr int kSyntax = 1449;
inline constexpr int kTooDeep = 1450;
inline constexpr int kFunctionArgument = 1099;  // a function without a code of its own
}  // namespace subcode

// Code 1: operands or arguments of the wrong type. `operation` is the operator or the routine.
rt::Value raiseArgument(int subCode, std::string_view operation, std::span<const rt::Value> args);
rt::Value raiseArgument(int subCode, std::string_view operation, std::initializer_list<rt::Value> args);
// Code 5: division by zero; the system's handler substitutes 0.
rt::Value raiseZeroDivide(int subCode, std::string_view operation, const rt::Value& a, const rt::Value& b);
// Code 2: an array index out of range (or a key missing from a hash).
rt::Value raiseBound(int subCode, std::string_view operation, const rt::Value& index);
// Code 3: a text longer than kMaxTextSize would be built.
rt::Value raiseStringOverflow(std::string_view operation);
// Code 7, "BASE" 1449: `text` is not a valid expression; `detail` says why and where.
rt::Value raiseSyntax(std::string_view text, std::string_view detail);
// Code 8: nested evaluation past kMaxEvalDepth.
rt::Value raiseTooDeep();
// Code 14: the name is neither a field nor a variable. The answer may be "retry".
rt::HandlerAnswer raiseNoVariable(std::string_view name);
// Code 15: the alias names no open work area.
rt::Value raiseNoAlias(std::string_view alias);

}  // namespace expr
