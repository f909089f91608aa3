// The compiled tree of the expression language and the environment it is evaluated in.
//
// Each node evaluates itself. Block parameters live in an Env chain (a block made inside a
// block sees its parents' parameters, and keeps them alive as long as it lives); every other
// name is resolved at evaluation time, through rt::fieldAccess() and rt::variables(), with the
// field position cached in the node for as long as the work area's generation stays the same.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/expr/expr.h"
#include "platform/expr/lexer.h"
#include "platform/runtime/value.h"

namespace expr {

struct Env;
using EnvRef = std::shared_ptr<Env>;
struct Env {
  std::vector<rt::Value> slots;
  EnvRef parent;
};

class Node {
 public:
  virtual ~Node() = default;
  virtual rt::Value eval(const EnvRef& env) const = 0;
  // Assignment targets (names, fields, elements...) override these two.
  virtual bool assignable() const { return false; }
  virtual void assign(const EnvRef& env, rt::Value v) const;
};
using NodePtr = std::unique_ptr<Node>;

// The whole compiled text.
class Program {
 public:
  Program(std::string source, NodePtr root) : source_(std::move(source)), root_(std::move(root)) {}
  const std::string& source() const { return source_; }
  const Node& root() const { return *root_; }
  rt::Value run() const;

 private:
  std::string source_;
  NodePtr root_;
};

// Builds the tree; on failure returns nullptr and fills `error` and `errorOffset`.
NodePtr parse(std::string_view text, std::string& error, std::size_t& errorOffset);

// Compiles text to a program without raising; on failure nullptr and `error` says what is
// wrong and where.
std::shared_ptr<const Program> compileProgram(std::string_view text, std::string& error);

// Counts nested evaluations (blocks, macros, evaluated texts). While it is alive the depth is
// one deeper; `ok()` is false when the depth is past kMaxEvalDepth or the stack used since the
// outermost evaluation is past a safe size: the caller then raises code 8 (raiseTooDeep)
// instead of going deeper.
class DepthGuard {
 public:
  DepthGuard();
  ~DepthGuard();
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

}  // namespace expr
