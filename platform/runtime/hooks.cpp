/*
 * Keeps the two cross-module hooks, a plain FieldAccess pointer and an ExpressionCompiler, and
 * routes compileExpression to the compiler or raises an error when none is installed.
 */
#include "platform/runtime/hooks.h"

#include "platform/runtime/error.h"

namespace rt {

namespace {
FieldAccess* g_fieldAccess = nullptr;
// A function-local static is built on first use, so a module can install its compiler during its
// own static initialisation whatever the initialisation order.
ExpressionCompiler& compilerSlot() {
  static ExpressionCompiler compiler;
  return compiler;
}
}  // namespace

void installFieldAccess(FieldAccess* access) { g_fieldAccess = access; }
FieldAccess* fieldAccess() { return g_fieldAccess; }

void installExpressionCompiler(ExpressionCompiler compiler) { compilerSlot() = std::move(compiler); }
bool hasExpressionCompiler() { return static_cast<bool>(compilerSlot()); }

CompiledExpression compileExpression(std::string_view text) {
  if (!compilerSlot()) {
    ErrorRecord e = ErrorRecord::make(ErrorCode::Unsupported, "BASE", 1449, std::string(text));
    e.args.push_back(Value(std::string(text)));
    raiseError(e);
    return {};
  }
  return compilerSlot()(text);
}

}  // namespace rt
