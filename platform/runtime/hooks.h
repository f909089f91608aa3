// Seams between platform modules that must not depend on each other.
//
// The expression language reads fields of work areas without knowing the table store; the
// table store compiles index keys and filters without knowing the expression language. Each
// side installs its half at start-up (static initialisation of the module that provides it).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace rt {

// What the expression language needs of the work areas (installed by the table store).
class FieldAccess {
 public:
  virtual ~FieldAccess() = default;
  virtual int currentArea() = 0;                          // 0 when no area is selected
  virtual int areaByAlias(std::string_view alias) = 0;    // alias or area number text; 0 = none
  virtual int fieldPos(int area, std::string_view name) = 0;  // 1-based; 0 = not a field
  virtual Value fieldGet(int area, int pos) = 0;
  virtual void fieldPut(int area, int pos, const Value& v) = 0;
  // Changes whenever the area opens or closes a table, so callers may cache field positions.
  virtual std::uint64_t areaGeneration(int area) = 0;
};
void installFieldAccess(FieldAccess* access);
FieldAccess* fieldAccess();  // nullptr when no table store is linked

// A compiled expression: evaluate it as often as needed (once per record for index keys).
using CompiledExpression = std::function<Value()>;

// Compiles expression text once (installed by the expression language). A syntax error is
// raised to the error handler (generic code 7, "BASE" 1449) and gives an empty function.
using ExpressionCompiler = std::function<CompiledExpression(std::string_view text)>;
void installExpressionCompiler(ExpressionCompiler compiler);
CompiledExpression compileExpression(std::string_view text);
bool hasExpressionCompiler();

}  // namespace rt
