// The node factories the parser builds the tree with (the node classes live in eval.cpp).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/expr/lexer.h"
#include "platform/expr/nodes.h"

namespace expr::build {

NodePtr literal(rt::Value v);
NodePtr arrayLiteral(std::vector<NodePtr> elements);
// A block: `params` parameters (slots 0..params-1 of its Env), its expressions, its source.
NodePtr blockLiteral(int params, std::vector<NodePtr> body, std::string source);
// A block parameter `depth` blocks out from the innermost one.
NodePtr local(int depth, int index);
// A bare name: a field of the current work area, else a run-time variable.
NodePtr name(std::string name);
NodePtr memvar(std::string name);     // M->NAME, MEMVAR->NAME
NodePtr field(std::string name);      // FIELD->NAME
// ALIAS->FIELD with the alias written as a name or a number.
NodePtr aliasField(std::string alias, std::string field);
// (expr)->FIELD and &VAR->FIELD: the alias is what `alias` evaluates to (a number or a text).
NodePtr dynamicAliasField(NodePtr alias, std::string field);
// ALIAS->(expr): evaluates expr with the alias's work area selected.
NodePtr aliasExpression(NodePtr alias, NodePtr expression);
// &NAME, &NAME.suffix: the variable's text (plus the suffix) compiled and evaluated.
NodePtr macro(std::string variable, std::string suffix);
// &(expr): what expr evaluates to, compiled and evaluated.
NodePtr macroExpression(NodePtr text);
// NAME(args). `byReference[i]` marks an @NAME argument (its node is assignable).
NodePtr call(std::string name, std::vector<NodePtr> args, std::vector<bool> byReference);
// receiver:MESSAGE(args) (`parentheses` when written with them) and receiver:MESSAGE; only the
// form without parentheses is assignable (receiver:VAR := value).
NodePtr send(NodePtr receiver, std::string message, std::vector<NodePtr> args, std::vector<bool> byReference,
             bool parentheses);
NodePtr conditional(NodePtr condition, NodePtr whenTrue, NodePtr whenFalse);
NodePtr logicalNot(NodePtr operand);
NodePtr negation(NodePtr operand);
NodePtr unaryPlus(NodePtr operand);
// first op1 x1 op2 x2 ...: every operator takes everything to its left as its left operand,
// so the chain is evaluated in a loop (a long "a + b + c + ..." does not nest).
NodePtr chain(NodePtr first, std::vector<std::pair<Tok, NodePtr>> rest);
// target := value, target += value... (op is Tok::Assign or a compound one). REQUIRES target
// assignable.
NodePtr assignment(Tok op, NodePtr target, NodePtr value);
// ++x, x++, --x, x--. REQUIRES target assignable.
NodePtr increment(NodePtr target, int delta, bool prefix);
NodePtr index(NodePtr base, NodePtr position);
// (a, b, c): evaluates all, gives the last.
NodePtr list(std::vector<NodePtr> items);

}  // namespace expr::build
