// List functions: AADD ASIZE ASCAN ACLONE ARRAY ATAIL. Lists are shared by reference: AADD and
// ASIZE change the caller's list.
#include "platform/expr/builtins.h"
#include "platform/expr/expr.h"
#include "platform/expr/ops.h"
#include "platform/expr/raise.h"
#include "platform/runtime/settings.h"

namespace expr {

namespace {

using rt::Value;

// Longest list ASIZE and ARRAY make (code 2 beyond it).
constexpr long long kMaxElements = 1LL << 22;

Value aaddFn(std::span<Value> a) {
  Value v = a.size() > 1 ? a[1] : Value();
  a[0].arr().push_back(v);
  return v;
}

Value asizeFn(std::span<Value> a) {
  long long n = a[1].asInt();
  if (n < 0) n = 0;
  if (n > kMaxElements) return raiseBound(1099, "ASIZE", a[1]);
  a[0].arr().resize(static_cast<std::size_t>(n));
  return a[0];
}

// ASCAN(list, value or block, start = 1, count = all): the 1-based position of the first
// element equal to the value (= with the exact setting, no error for other kinds), or for
// which the block gives .T.; 0 when none.
Value ascanFn(std::span<Value> a) {
  rt::ArrayRef list = a[0].arrayRef();  // kept alive even if a block empties the caller's copy
  long long size = static_cast<long long>(list->size());
  long long start = given(a, 2) ? a[2].asInt() : 1;
  if (start < 1) start = 1;
  long long count = given(a, 3) ? a[3].asInt() : size;
  Value target = a.size() > 1 ? a[1] : Value();
  bool exact = rt::settings().exact();
  for (long long i = start; i <= size && count > 0 && i <= static_cast<long long>(list->size()); ++i, --count) {
    Value element = (*list)[static_cast<std::size_t>(i - 1)];
    bool hit;
    if (target.isBlock()) {
      Value args[] = {element, Value(i)};
      Value r = evalBlock(target, args);
      hit = r.isLogical() && r.logical();
    } else {
      hit = looselyEqual(element, target, exact);
    }
    if (hit) return Value(i);
  }
  return Value(0);
}

Value cloneOf(const Value& v, int depth) {
  if (!v.isArray() || depth > kMaxNesting) return v;
  rt::Array copy;
  copy.reserve(v.arr().size());
  for (const Value& e : v.arr()) copy.push_back(cloneOf(e, depth + 1));
  return Value::array(std::move(copy));
}
Value acloneFn(std::span<Value> a) { return cloneOf(a[0], 0); }

Value arrayFn(std::span<Value> a) {
  long long n = a[0].asInt();
  if (n < 0) n = 0;
  if (n > kMaxElements) return raiseBound(1099, "ARRAY", a[0]);
  return Value::array(rt::Array(static_cast<std::size_t>(n)));
}

Value atailFn(std::span<Value> a) { return a[0].arr().empty() ? Value() : a[0].arr().back(); }

const Builtin kArrayFunctions[] = {
    {"AADD", "A *", 1123, aaddFn},
    {"ASIZE", "A N", 1099, asizeFn},
    {"ASCAN", "A * n n", 1099, ascanFn},
    {"ACLONE", "A", 1099, acloneFn},
    {"ARRAY", "N", 1099, arrayFn},
    {"ATAIL", "A", 1099, atailFn},
};
const BuiltinRegistration kRegisterArray(kArrayFunctions);

}  // namespace

}  // namespace expr
