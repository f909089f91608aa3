// Number functions: STR STRZERO VAL TRANSFORM ROUND INT ABS MIN MAX MOD.
#include <algorithm>
#include <cmath>

#include "platform/expr/builtins.h"
#include "platform/expr/expr.h"
#include "platform/expr/raise.h"
#include "platform/runtime/transform.h"

namespace expr {

namespace {

using rt::Value;

// Upper bound on the decimals STR and ROUND accept. A larger request is clamped to it rather than
// refused.
constexpr int kMaxDecimals = 30;

// Clamps an integer argument to plus or minus 2^40 so that no later arithmetic on it overflows.
// For example, 1000000000000 becomes 1099511627776, which STR still refuses as a width above
// kMaxTextSize.
long long whole(const Value& v) {
  long long n = v.asInt();
  constexpr long long kLimit = 1LL << 40;
  return n > kLimit ? kLimit : n < -kLimit ? -kLimit : n;
}

// STR(n): the default number text; STR(n, width): no decimals; STR(n, width, decimals).
Value strText(std::span<Value> a, const char* name) {
  const rt::Number n = a[0].num();
  // With no width the default layout is used, so STR(12) is 12 right-aligned in ten characters.
  if (!given(a, 1)) return Value(rt::defaultNumberText(n));
  long long width = whole(a[1]);
  // A width below 1 also falls back to the default layout instead of giving an empty text.
  if (width < 1) return Value(rt::defaultNumberText(n));
  if (static_cast<unsigned long long>(width) > kMaxTextSize) return raiseStringOverflow(name);
  // Decimals default to 0 when only a width is given, so STR(2.5, 3) rounds to '  3'.
  long long decimals = given(a, 2) ? std::clamp(whole(a[2]), 0LL, static_cast<long long>(kMaxDecimals)) : 0;
  return Value(rt::numberText(n.value, static_cast<int>(width), static_cast<int>(decimals)));
}

Value strFn(std::span<Value> a) { return strText(a, "STR"); }

// STRZERO: STR() with the leading blanks as zeros; a minus sign goes in front of them.
Value strzeroFn(std::span<Value> a) {
  Value v = strText(a, "STRZERO");
  if (!v.isText()) return v;
  std::string s = v.text();
  // Asterisks mean the number did not fit the width, and that text is returned unchanged.
  if (s.find('*') != std::string::npos) return v;
  std::size_t minus = s.find('-');
  bool negative = minus != std::string::npos;
  // The minus is removed and a blank is put in front to keep the width, so every leading blank can
  // become a zero before the sign returns in the first place. For example, STR(-5, 5) is '   -5',
  // which becomes '    5', then '00005', then '-0005'.
  if (negative) s.erase(minus, 1), s.insert(std::size_t{0}, 1, ' ');
  std::size_t i = 0;
  for (; i < s.size() && s[i] == ' '; ++i) s[i] = '0';
  if (negative) s[0] = '-';
  return Value(std::move(s));
}

Value valFn(std::span<Value> a) { return Value(rt::readLeadingNumber(a[0].text())); }

Value transformFn(std::span<Value> a) {
  return Value(rt::transform(a[0], given(a, 1) ? std::string_view(a[1].text()) : std::string_view()));
}

Value roundFn(std::span<Value> a) {
  // Negative decimals round to tens, hundreds and so on. ROUND(1234, -2) uses a scale of 100:
  // 12.34 rounds to 12, and 12 times 100 is 1200, shown with no decimals.
  long long d = std::clamp(whole(a[1]), -15LL, static_cast<long long>(kMaxDecimals));
  double r;
  if (d >= 0) {
    r = rt::roundHalfAway(a[0].asDouble(), static_cast<int>(d));
  } else {
    double scale = std::pow(10.0, static_cast<double>(-d));
    r = rt::roundHalfAway(a[0].asDouble() / scale, 0) * scale;
  }
  return Value(rt::Number(r, static_cast<int>(std::max(d, 0LL))));
}

// Truncates toward zero, so INT(-7.9) is -7 and not -8.
Value intFn(std::span<Value> a) { return Value(rt::Number::whole(std::trunc(a[0].asDouble()))); }

Value absFn(std::span<Value> a) {
  // The input's decimals are kept, so ABS(-2.50) shows 2.50.
  rt::Number n = a[0].num();
  return Value(rt::Number(std::fabs(n.value), n.decimals));
}


// Both arguments must be numbers or both must be dates; any other mix raises the argument error of
// the given table entry. On equal values MAX returns the first argument and MIN the second.
Value pick(std::span<Value> a, bool wantMax, const Builtin& self) {
  const Value& x = a[0];
  const Value& y = a[1];
  if (x.isNumber() && y.isNumber()) return (x.asDouble() < y.asDouble()) == wantMax ? y : x;
  if (x.isDate() && y.isDate()) return (x.date() < y.date()) == wantMax ? y : x;
  return argumentError(self, a);
}
// Declared ahead so the table can name them, while their bodies below pass the table's own entries
// to pick.
Value minFn(std::span<Value> a);
Value maxFn(std::span<Value> a);

// MOD(a, b): the remainder with the sign of the divisor (MOD(-1, 3) is 2), unlike "%".
Value modFn(std::span<Value> a) {
  double x = a[0].asDouble();
  double y = a[1].asDouble();
  // A zero divisor raises an error instead of letting fmod produce NaN.
  if (y == 0) return raiseZeroDivide(subcode::kZeroModulo, "MOD", a[0], a[1]);
  double r = std::fmod(x, y);
  // fmod keeps the sign of the dividend, and adding the divisor when the signs differ moves the
  // result to the divisor's sign. MOD(-1, 3) has fmod -1, and -1 plus 3 gives 2. MOD(1, -3) gives
  // 1 minus 3, which is -2.
  if (r != 0 && ((r < 0) != (y < 0))) r += y;
  // The result shows the larger of the two inputs' decimals.
  return Value(rt::Number(r, std::max(a[0].num().decimals, a[1].num().decimals)));
}

const Builtin kNumberFunctions[] = {
    {"STR", "N n n", 1099, strFn},
    {"STRZERO", "N n n", 1099, strzeroFn},
    {"VAL", "C", 1098, valFn},
    {"TRANSFORM", "* c", 1122, transformFn},
    {"ROUND", "N N", 1094, roundFn},
    {"INT", "N", 1090, intFn},
    {"ABS", "N", 1089, absFn},
    {"MIN", "ND ND", 1093, minFn},
    {"MAX", "ND ND", 1092, maxFn},
    {"MOD", "N N", 1085, modFn},
};

// Indexes 7 and 8 are the MIN and MAX entries of kNumberFunctions, so any reordering of the table
// must keep these in step.
Value minFn(std::span<Value> a) { return pick(a, false, kNumberFunctions[7]); }
Value maxFn(std::span<Value> a) { return pick(a, true, kNumberFunctions[8]); }

const BuiltinRegistration kRegisterNumber(kNumberFunctions);

}  // namespace

}  // namespace expr
