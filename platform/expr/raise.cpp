/*
 * Builds "BASE" error records for the expression language's failures and hands them to
 * rt::raiseError. Most go through raiseSubstitutable, which marks the record substitutable, copies
 * the offending values into its args, and turns the handler's answer into the value evaluation
 * goes on with. raiseSyntax builds its own record so the detail can travel as cargo.
 * raiseNoVariable returns the handler's whole answer so the caller can act on a retry.
 */
#include "platform/expr/raise.h"

#include "platform/expr/expr.h"

namespace expr {

namespace {

// Only a Substitute answer carries a value; any other kind of answer yields a nil Value.
rt::Value answerValue(const rt::HandlerAnswer& a) {
  return a.kind == rt::HandlerAnswer::Substitute ? a.value : rt::Value();
}

rt::Value raiseSubstitutable(rt::ErrorCode code, int subCode, std::string_view operation,
                             std::span<const rt::Value> args) {
  rt::ErrorRecord e = rt::ErrorRecord::make(code, "BASE", subCode, operation);
  e.canSubstitute = true;
  // The values are copied into the record, so it does not depend on the caller's span or array
  // staying alive.
  e.args.assign(args.begin(), args.end());
  return answerValue(rt::raiseError(e));
}

}  // namespace

rt::Value raiseArgument(int subCode, std::string_view operation, std::span<const rt::Value> args) {
  return raiseSubstitutable(rt::ErrorCode::Argument, subCode, operation, args);
}

rt::Value raiseArgument(int subCode, std::string_view operation, std::initializer_list<rt::Value> args) {
  // The initializer list's backing array lives until this call returns, so a span over it is valid
  // for the whole raiseArgument call.
  return raiseArgument(subCode, operation, std::span<const rt::Value>(args.begin(), args.size()));
}

rt::Value raiseZeroDivide(int subCode, std::string_view operation, const rt::Value& a, const rt::Value& b) {
  // Both operands go into the record's args in the order given.
  const rt::Value args[] = {a, b};
  return raiseSubstitutable(rt::ErrorCode::ZeroDivisor, subCode, operation, args);
}

rt::Value raiseBound(int subCode, std::string_view operation, const rt::Value& index) {
  const rt::Value args[] = {index};
  return raiseSubstitutable(rt::ErrorCode::Bound, subCode, operation, args);
}

rt::Value raiseStringOverflow(std::string_view operation) {
  return raiseSubstitutable(rt::ErrorCode::StringOverflow, subcode::kStringOverflow, operation, {});
}

rt::Value raiseSyntax(std::string_view text, std::string_view detail) {
  // The handler's message quotes the arguments: the expression itself comes first.
  rt::ErrorRecord e = rt::ErrorRecord::make(rt::ErrorCode::Syntax, "BASE", subcode::kSyntax, text);
  e.canSubstitute = true;
  // The expression text is the only argument. The detail goes separately as cargo, so the
  // arguments the handler quotes hold just the expression.
  e.args.push_back(rt::Value(std::string(text)));
  e.cargo = rt::Value(std::string(detail));
  return answerValue(rt::raiseError(e));
}

rt::Value raiseTooDeep() {
  // The operation is always reported as "EVAL".
  return raiseSubstitutable(rt::ErrorCode::TooComplex, subcode::kTooDeep, "EVAL", {});
}

rt::HandlerAnswer raiseNoVariable(std::string_view name) {
  rt::ErrorRecord e = rt::ErrorRecord::make(rt::ErrorCode::NoVariable, "BASE", subcode::kNoVariable, name);
  // Retry is allowed only here, so this returns the full HandlerAnswer rather than a Value: the
  // caller must tell a retry from a substitute.
  e.canRetry = true;
  e.canSubstitute = true;
  return rt::raiseError(e);
}

rt::Value raiseNoAlias(std::string_view alias) {
  return raiseSubstitutable(rt::ErrorCode::NoAlias, subcode::kNoAlias, alias, {});
}

}  // namespace expr
