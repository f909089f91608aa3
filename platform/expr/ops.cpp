/*
 * Implements the language's operators on runtime values. binaryOp sends the arithmetic kinds to
 * plus, minus, times, divide, modulo and power, and every other kind to compare, which decides
 * equality through equalOrRaise and ordering through order. Each function checks its operand kinds
 * first; when no rule fits, it returns whatever raiseArgument, raiseZeroDivide or
 * raiseStringOverflow gives instead of a computed value. The = and relational comparisons read the
 * exact setting through rt::settings() on every call, so changing the setting between evaluations
 * changes their results. looselyEqual reuses the same equality test but answers false where
 * compare would raise.
 */
#include "platform/expr/ops.h"

#include <cmath>

#include "platform/expr/expr.h"
#include "platform/expr/raise.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"

namespace expr {

namespace {

using rt::Value;

// Gives the raiser's result instead of building a text longer than kMaxTextSize.
Value text(std::string s) {
  if (s.size() > kMaxTextSize) return raiseStringOverflow("+");
  return Value(std::move(s));
}

// Whole days of a number added to a date (the fraction is dropped, as the original does).
long long days(const Value& n) { return static_cast<long long>(std::trunc(n.asDouble())); }

Value plus(const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber()) return Value(rt::add(a.num(), b.num()));
  if (a.isText() && b.isText()) {
    if (a.text().size() + b.text().size() > kMaxTextSize) return raiseStringOverflow("+");
    return Value(a.text() + b.text());
  }
  // A number added to a date moves it by whole days, truncated toward zero: + 2.9 moves 2 days and
  // + -1.5 moves back 1.
  if (a.isDate() && b.isNumber()) return Value(a.date().plusDays(days(b)));
  if (a.isNumber() && b.isDate()) return Value(b.date().plusDays(days(a)));
  // Any other pair, such as a text and a number, raises with both operands.
  return raiseArgument(subcode::kPlus, "+", {a, b});
}

Value minus(const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber()) return Value(rt::subtract(a.num(), b.num()));
  // Worked case: "ab  " - "cd" gives "abcd  ". The check before adds the full lengths, which equal
  // the result's length.
  if (a.isText() && b.isText()) {
    // "-" moves the left text's trailing blanks to the end of the result.
    if (a.text().size() + b.text().size() > kMaxTextSize) return raiseStringOverflow("-");
    std::string left = rt::rtrim(a.text());
    std::size_t blanks = a.text().size() - left.size();
    return text(left + b.text() + std::string(blanks, ' '));
  }
  if (a.isDate() && b.isNumber()) return Value(a.date().plusDays(-days(b)));
  // Date minus date gives a whole count of days, negative when a is the earlier date.
  if (a.isDate() && b.isDate())
    return Value(rt::Number::whole(static_cast<double>(a.date().dayNumber()) - b.date().dayNumber()));
  return raiseArgument(subcode::kMinus, "-", {a, b});
}

Value times(const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber()) return Value(rt::multiply(a.num(), b.num()));
  return raiseArgument(subcode::kTimes, "*", {a, b});
}

Value divide(const Value& a, const Value& b) {
  if (!a.isNumber() || !b.isNumber()) return raiseArgument(subcode::kDivide, "/", {a, b});
  // The divisor is tested as a double, so any zero number raises.
  if (b.asDouble() == 0) return raiseZeroDivide(subcode::kZeroDivide, "/", a, b);
  return Value(rt::divide(a.num(), b.num()));
}

Value modulo(const Value& a, const Value& b) {
  if (!a.isNumber() || !b.isNumber()) return raiseArgument(subcode::kModulo, "%", {a, b});
  if (b.asDouble() == 0) return raiseZeroDivide(subcode::kZeroModulo, "%", a, b);
  // The result takes the larger decimals count of the two; std::fmod keeps the dividend's sign, so
  // -7 % 3 gives -1.
  return Value(rt::Number(std::fmod(a.asDouble(), b.asDouble()), std::max(a.num().decimals, b.num().decimals)));
}

Value power(const Value& a, const Value& b) {
  if (!a.isNumber() || !b.isNumber()) return raiseArgument(subcode::kPower, "^", {a, b});
  double r = std::pow(a.asDouble(), b.asDouble());
  // The result keeps 0 decimals only when both operands have none, the exponent is not negative
  // and the result is an exact integer below 1e15; 2^10 stays whole, while 2^-1 takes the decimals
  // setting.
  bool whole = a.num().decimals == 0 && b.num().decimals == 0 && b.asDouble() >= 0 && std::isfinite(r) &&
               r == std::floor(r) && std::fabs(r) < 1e15;
  return Value(rt::Number(r, whole ? 0 : static_cast<int>(rt::settings().decimals())));
}

// <0, 0, >0; `ok` false when the two cannot be ordered.
int order(const Value& a, const Value& b, bool exactText, bool& ok) {
  ok = true;
  if (a.isText() && b.isText()) return rt::compareText(a.text(), b.text(), exactText);
  // Yields -1, 0 or 1; the bool of ">" converts to 0 or 1.
  if (a.isNumber() && b.isNumber()) return a.asDouble() < b.asDouble() ? -1 : a.asDouble() > b.asDouble();
  if (a.isDate() && b.isDate()) return a.date() < b.date() ? -1 : a.date() > b.date();
  // .F. orders before .T.
  if (a.isLogical() && b.isLogical()) return static_cast<int>(a.logical()) - static_cast<int>(b.logical());
  // Mixed kinds, and kinds with no order such as nil or arrays, leave ok false so the caller
  // decides.
  ok = false;
  return 0;
}

// = and == also take nil (nil equals only nil) and compare arrays, hashes, blocks and objects
// by identity.
bool equalOrRaise(Tok op, const Value& a, const Value& b, bool& ok) {
  // == always compares exactly; = follows the exact setting.
  bool exact = op == Tok::EqEq ? true : rt::settings().exact();
  if (op == Tok::EqEq && a.isText() && b.isText()) {
    ok = true;
    return a.text() == b.text();
  }
  int c = order(a, b, exact, ok);
  if (ok) return c == 0;
  // Nil meets something that cannot be ordered: nil = nil is true, nil = 5 is false, and neither
  // raises.
  if (a.isNil() || b.isNil()) {
    ok = true;
    return a.isNil() && b.isNil();
  }
  // Same-kind arrays, hashes, blocks, objects and pointers compare by identity, so two separate
  // arrays with equal contents are not equal.
  if (a.kind() == b.kind() && (a.isArray() || a.isHash() || a.isBlock() || a.isObject() || a.isPointer())) {
    ok = true;
    return a.sameAs(b);
  }
  // ok is still false here, so compare raises.
  return false;
}

Value compare(Tok op, const Value& a, const Value& b) {
  bool ok = false;
  switch (op) {
    case Tok::Eq:
    case Tok::EqEq:
    case Tok::Ne: {
      bool eq = equalOrRaise(op, a, b, ok);
      if (!ok) {
        int sub = op == Tok::Eq ? subcode::kEqual : op == Tok::EqEq ? subcode::kExactEqual : subcode::kNotEqual;
        return raiseArgument(sub, tokenSpelling(op), {a, b});
      }
      return Value(op == Tok::Ne ? !eq : eq);
    }
    case Tok::Dollar:
      if (!a.isText() || !b.isText()) return raiseArgument(subcode::kSubstring, "$", {a, b});
      // An empty left text gives .F.: "" $ "abc" is false, although find would succeed.
      return Value(!a.text().empty() && b.text().find(a.text()) != std::string::npos);
    default:
      break;
  }
  int c = order(a, b, rt::settings().exact(), ok);
  if (!ok) {
    int sub = op == Tok::Lt ? subcode::kLess : op == Tok::Le ? subcode::kLessEqual
            : op == Tok::Gt ? subcode::kGreater : subcode::kGreaterEqual;
    return raiseArgument(sub, tokenSpelling(op), {a, b});
  }
  switch (op) {
    case Tok::Lt: return Value(c < 0);
    case Tok::Le: return Value(c <= 0);
    case Tok::Gt: return Value(c > 0);
    // The default case is Ge, the only relational kind left.
    default: return Value(c >= 0);
  }
}

}  // namespace

rt::Value binaryOp(Tok op, const rt::Value& a, const rt::Value& b) {
  switch (op) {
    case Tok::Plus: return plus(a, b);
    case Tok::Minus: return minus(a, b);
    case Tok::Star: return times(a, b);
    case Tok::Slash: return divide(a, b);
    case Tok::Percent: return modulo(a, b);
    case Tok::Power: return power(a, b);
    default: return compare(op, a, b);
  }
}

rt::Value negate(const rt::Value& v) {
  if (!v.isNumber()) return raiseArgument(subcode::kNegate, "-", {v});
  rt::Number n = v.num();
  n.value = -n.value;
  // The negated number keeps its decimals but its width is reset.
  n.width = 0;
  return Value(n);
}

rt::Value step(const rt::Value& v, int delta) {
  // A number grows by the whole delta through rt::add and a date moves by delta days; anything
  // else raises under the spelling "++" or "--".
  if (v.isNumber()) return Value(rt::add(v.num(), rt::Number::whole(delta)));
  if (v.isDate()) return Value(v.date().plusDays(delta));
  return raiseArgument(delta > 0 ? subcode::kIncrement : subcode::kDecrement, delta > 0 ? "++" : "--", {v});
}

bool looselyEqual(const rt::Value& a, const rt::Value& b, bool exact) {
  bool ok = false;
  // With exact, two texts compare byte for byte; otherwise it is the = test, and any pair = would
  // raise on gives false.
  if (exact && a.isText() && b.isText()) return a.text() == b.text();
  bool eq = equalOrRaise(Tok::Eq, a, b, ok);
  return ok && eq;
}

}  // namespace expr
