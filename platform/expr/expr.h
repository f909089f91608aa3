// The expression language: xBase expression texts compiled once to a tree and evaluated as
// often as needed (an index key once per record, a filter once per skip).
//
// What the language reads:
//   literals    12  1234.50  "text" 'text' [text]  .T. .F. .Y. .N.  NIL  {1, "a"}  {|x, y| x + y}
//   names       block parameters, then fields of the current work area, then run-time variables
//               (rt::variables()); ALIAS->FIELD, 3->FIELD, FIELD->NAME, M->NAME, MEMVAR->NAME,
//               ALIAS->(expression)
//   macros      &NAME and &NAME. (the text of a variable compiled and evaluated), &(expression),
//               &NAME->FIELD (the alias taken from the variable's text)
//   operators   from the tightest: postfix ++ --, unary + - and prefix ++ --; ** ^; * / %;
//               + -; = == != <> # < > <= >= $; .NOT. !; .AND.; .OR.; := += -= *= /=;
//               a comma list (a, b, c) gives its last value
//   calls       NAME(arguments) through rt::registry(), case-insensitive; IIF()/IF() evaluate only
//               the chosen branch; @NAME passes a variable by reference
//   indexing    a[i], a[i][j], a[i, j], h[key]
//   sends       obj:NAME(arguments), obj:NAME, obj:NAME := value (rt::send, objects.h); an
//               unknown message raises code 13 ("BASE" 1004), an unknown assignment code 16
//               ("BASE" 1005)
//
// Failures are ErrorRecords raised to the installed handler as the original raises them: a
// syntax error is code 7, "BASE" 1449, with the expression text as the record's argument; an
// unknown routine code 12; an unknown variable code 14 (the name in OPERATION); an unknown
// alias code 15; wrong operand or argument types code 1; a division by zero code 5, whose
// handler substitute (0 in this system) becomes the result. Hostile input (unbalanced brackets,
// deep nesting, non-ASCII bytes, very long texts, runaway recursion) gives an ErrorRecord,
// never undefined behaviour.
//
// Loading this module installs its compiler in rt::installExpressionCompiler, so the table
// store compiles index keys and filters through it.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/runtime/status.h"
#include "platform/runtime/value.h"

namespace expr {

// Nesting of brackets, parentheses and operators accepted in one text; deeper text is a
// syntax error. Keeps the parser and the evaluator's recursion bounded on hostile input.
inline constexpr int kMaxNesting = 200;
// Nested evaluations (a block calling a block, a macro expanding a macro...) before the run is
// stopped with code 8 ("Operação muito complexa"), instead of overflowing the stack.
inline constexpr int kMaxEvalDepth = 400;
// Longest text an operator or a function may build (code 3, string overflow, beyond it).
inline constexpr std::size_t kMaxTextSize = std::size_t{16} << 20;

class Program;  // the compiled tree; opaque

// A compiled expression. Copies share the tree. The empty expression (default-constructed, or
// what compile() gives after a syntax error) evaluates to nil.
class Expression {
 public:
  Expression() = default;
  explicit Expression(std::shared_ptr<const Program> program);

  bool valid() const { return program_ != nullptr; }
  // The text it was compiled from ("" for the empty expression).
  const std::string& source() const;
  // Evaluates against the current work area, the run-time variables and the registry.
  // Failures are raised to the handler; after a "default" answer the result is nil.
  rt::Value eval() const;

 private:
  std::shared_ptr<const Program> program_;
};

// Compiles without raising: the expression, or a Status of kind InvalidArgument whose message
// says what is wrong and at which character (1-based).
rt::Result<Expression> tryCompile(std::string_view text);

// Compiles; a syntax error is raised to the handler (code 7, "BASE" 1449, the text in ARGS)
// and gives the empty expression.
Expression compile(std::string_view text);

// Compiles and evaluates once (the macro operator of the original: &(text)). A syntax error is
// raised as compile() does; the handler's substitute, if any, is the result, else nil.
rt::Value evaluate(std::string_view text);

// TYPE(): the type letter of what the text evaluates to ("C", "N", "D", "L", "A", "B", "M",
// "H", "O", "P"), "U" when it names an undefined variable, routine or alias or gives nil, "UE"
// when it is not a valid expression or its evaluation fails. Never raises: the text is
// evaluated with a handler of its own (so routines it calls do run; a division by zero counts
// as 0, as the system's handler has it).
std::string typeOf(std::string_view text);

// Text macro expansion: every &NAME or &NAME. whose NAME is a run-time text variable is
// replaced by that variable's text (the "." after the name is consumed); any other "&" is kept.
std::string expandMacros(std::string_view text);

// A block value made from text: "{|x| x + 1}" as written, or any other expression text as the
// body of a block without parameters ("{|| " + text + "}"). The block keeps its source text.
// A syntax error is raised as compile() does and gives nil.
rt::Value makeBlock(std::string_view text);

// EVAL(): calls a block value with the given arguments. A value that is not a block raises
// code 1 (its substitute, if any, is the result).
rt::Value evalBlock(const rt::Value& block, std::span<rt::Value> args = {});

}  // namespace expr
