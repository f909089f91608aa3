// The evaluator: one small class per kind of node, built by the factories of build.h.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "platform/expr/build.h"
#include "platform/expr/ops.h"
#include "platform/expr/raise.h"
#include "platform/runtime/hooks.h"
#include "platform/runtime/objects.h"
#include "platform/runtime/reference_marks.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"

namespace expr {

using rt::Value;

// The base assignment does nothing, so assigning to a node kind without its own override leaves
// everything unchanged.
void Node::assign(const EnvRef&, rt::Value) const {}

// ---------------------------------------------------------------------------------------------
// Depth of nested evaluation.

namespace {
// Count of DepthGuard objects now alive; only the outermost one records g_stackBase, and the last
// one to go clears it.
int g_depth = 0;
std::uintptr_t g_stackBase = 0;
// Stack allowed to nested evaluations, measured from the outermost one. Between two guards a
// tree of at most kMaxNesting levels recurses, which stays far below the rest of the stack.
constexpr std::uintptr_t kMaxStackBytes = std::uintptr_t{2} << 20;
}  // namespace

// The marker's address measures the stack in use since the outermost guard; the distance is taken
// either way round, so it holds whichever way the stack grows. The count goes up even when the
// guard fails, because the destructor always takes it down again. With kMaxStackBytes of 2 << 20
// (2097152 bytes), a nested guard whose frame sits 1 MiB from the base is still ok.
DepthGuard::DepthGuard() {
  char marker = 0;
  auto here = reinterpret_cast<std::uintptr_t>(&marker);
  if (g_depth == 0) g_stackBase = here;
  ++g_depth;
  std::uintptr_t used = g_stackBase > here ? g_stackBase - here : here - g_stackBase;
  ok_ = g_depth <= kMaxEvalDepth && used < kMaxStackBytes;
}

// Clearing the base when the outermost guard leaves makes the next outermost evaluation measure
// from its own frame.
DepthGuard::~DepthGuard() {
  if (--g_depth == 0) g_stackBase = 0;
}

// The root is evaluated with no local frame, so Local nodes in it read nil; a guard that fails
// gives the too-deep handler's value without evaluating anything.
rt::Value Program::run() const {
  DepthGuard guard;
  if (!guard.ok()) return raiseTooDeep();
  return root_->eval(nullptr);
}

namespace {

// ---------------------------------------------------------------------------------------------
// Fields.

// The position of one field name, looked up again only when the work area or what is open in
// it changes: an index key reads the same fields for every record.
class FieldSlot {
 public:
  explicit FieldSlot(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  // The cached position is reused only when the area, its generation and the access object all
  // match; area_ starts at -1 so the first call always looks up. A result of 0 or less is treated
  // by callers as no such field.
  int position(rt::FieldAccess& fa, int area) const {
    std::uint64_t generation = fa.areaGeneration(area);
    if (area != area_ || generation != generation_ || &fa != access_) {
      pos_ = fa.fieldPos(area, name_);
      area_ = area;
      generation_ = generation;
      access_ = &fa;
    }
    return pos_;
  }

 private:
  std::string name_;
  mutable int area_ = -1;
  mutable std::uint64_t generation_ = 0;
  mutable const rt::FieldAccess* access_ = nullptr;
  mutable int pos_ = 0;
};

// Only a Substitute answer carries a value; any other answer that ends the retry loop gives nil.
Value fromAnswer(const rt::HandlerAnswer& a) {
  return a.kind == rt::HandlerAnswer::Substitute ? a.value : Value();
}

// The work area an alias value names: a number is the area itself, a text an alias.
int areaOf(const Value& alias, std::string& shown) {
  rt::FieldAccess* fa = rt::fieldAccess();
  if (alias.isNumber()) {  // the table store says whether the area is in use
    shown = std::to_string(alias.asInt());
    return fa && alias.asInt() > 0 ? fa->areaByAlias(shown) : 0;
  }
  if (alias.isText()) {
    shown = alias.text();
    return fa ? fa->areaByAlias(rt::alltrim(alias.text())) : 0;
  }
  shown = std::string(1, alias.typeLetter());
  return 0;
}

class Literal : public Node {
 public:
  explicit Literal(Value v) : v_(std::move(v)) {}
  Value eval(const EnvRef&) const override { return v_; }

 private:
  Value v_;
};

// An element with no node gives nil in its place, so the positions of the later elements do not
// shift.
class ArrayLiteral : public Node {
 public:
  explicit ArrayLiteral(std::vector<NodePtr> elements) : elements_(std::move(elements)) {}
  Value eval(const EnvRef& env) const override {
    rt::Array out;
    out.reserve(elements_.size());
    for (const NodePtr& e : elements_) out.push_back(e ? e->eval(env) : Value());
    return Value::array(std::move(out));
  }

 private:
  std::vector<NodePtr> elements_;
};

struct BlockBody {
  int params = 0;
  std::vector<NodePtr> exprs;
};

// The body sits behind a shared pointer so each block value made from this node keeps it alive;
// every block value also keeps the frame it was made in as its parent.
class BlockLiteral : public Node {
 public:
  BlockLiteral(int params, std::vector<NodePtr> body, std::string source)
      : body_(std::make_shared<BlockBody>(BlockBody{params, std::move(body)})), source_(std::move(source)) {}
  Value eval(const EnvRef& env) const override {
    std::shared_ptr<const BlockBody> body = body_;
    EnvRef captured = env;
    // Each call gets a fresh frame of params slots: arguments beyond params are dropped, missing
    // ones stay nil, and the result is the last expression's value (nil for an empty body).
    return Value::block(source_, [body, captured](std::span<Value> args) -> Value {
      DepthGuard guard;
      if (!guard.ok()) return raiseTooDeep();
      auto frame = std::make_shared<Env>();
      frame->slots.resize(static_cast<std::size_t>(body->params));
      frame->parent = captured;
      std::size_t n = std::min(args.size(), frame->slots.size());
      for (std::size_t i = 0; i < n; ++i) frame->slots[i] = args[i];
      Value result;
      for (const NodePtr& e : body->exprs) result = e->eval(frame);
      return result;
    });
  }

 private:
  std::shared_ptr<const BlockBody> body_;
  std::string source_;
};

class Local : public Node {
 public:
  Local(int depth, int index) : depth_(depth), index_(static_cast<std::size_t>(index)) {}
  Value eval(const EnvRef& env) const override {
    Env* e = frame(env);
    return e ? e->slots[index_] : Value();
  }
  bool assignable() const override { return true; }
  void assign(const EnvRef& env, Value v) const override {
    if (Env* e = frame(env)) e->slots[index_] = std::move(v);
  }

 private:
  // Walks depth_ parents up from the current frame; a chain too short or an index past the frame's
  // slots gives nullptr, which makes a read nil and a write a no-op.
  Env* frame(const EnvRef& env) const {
    Env* e = env.get();
    for (int d = 0; d < depth_ && e; ++d) e = e->parent.get();
    return e && index_ < e->slots.size() ? e : nullptr;
  }
  int depth_;
  std::size_t index_;
};

// A bare name: a field of the current work area first, then a run-time variable.
class Name : public Node {
 public:
  explicit Name(std::string name) : slot_(std::move(name)) {}
  // The whole lookup repeats after a Retry answer, so a handler that opens a table or creates the
  // variable gets it found on the next pass; any other answer ends the loop.
  Value eval(const EnvRef&) const override {
    for (;;) {
      if (rt::FieldAccess* fa = rt::fieldAccess()) {
        int area = fa->currentArea();
        if (area > 0) {
          int pos = slot_.position(*fa, area);
          if (pos > 0) return fa->fieldGet(area, pos);
        }
      }
      if (const Value* v = rt::variables().find(slot_.name())) return *v;
      rt::HandlerAnswer a = raiseNoVariable(slot_.name());
      if (a.kind != rt::HandlerAnswer::Retry) return fromAnswer(a);
    }
  }
  bool assignable() const override { return true; }
  // A field of the current area is written; otherwise the variable, created when missing.
  void assign(const EnvRef&, Value v) const override {
    if (rt::FieldAccess* fa = rt::fieldAccess()) {
      int area = fa->currentArea();
      if (area > 0) {
        int pos = slot_.position(*fa, area);
        if (pos > 0) {
          fa->fieldPut(area, pos, v);
          return;
        }
      }
    }
    // Reached when no table is open, no area is current or the area has no such field, so the
    // assignment never raises.
    rt::variables().set(slot_.name(), std::move(v));
  }

 private:
  FieldSlot slot_;
};

// A name marked as a variable: fields are never consulted, unlike Name.
class Memvar : public Node {
 public:
  explicit Memvar(std::string name) : name_(std::move(name)) {}
  Value eval(const EnvRef&) const override {
    for (;;) {
      if (const Value* v = rt::variables().find(name_)) return *v;
      rt::HandlerAnswer a = raiseNoVariable(name_);
      if (a.kind != rt::HandlerAnswer::Retry) return fromAnswer(a);
    }
  }
  bool assignable() const override { return true; }
  void assign(const EnvRef&, Value v) const override { rt::variables().set(name_, std::move(v)); }

 private:
  std::string name_;
};

// A field of a given area (0 = the current one), read or written; an unknown name raises
// code 14 and an unknown alias code 15.
class FieldRef : public Node {
 public:
  FieldRef(std::string alias, NodePtr dynamicAlias, std::string field)
      : alias_(std::move(alias)), dynamicAlias_(std::move(dynamicAlias)), slot_(std::move(field)) {}
  // A pos of 0 covers both a field missing from the area and a bare name with no current area, and
  // both raise the no-variable error with the alias->field spelling.
  Value eval(const EnvRef& env) const override {
    for (;;) {
      int area = 0;
      int pos = 0;
      Value substitute;
      if (!locate(env, area, pos, substitute)) return substitute;
      if (pos > 0) return rt::fieldAccess()->fieldGet(area, pos);
      rt::HandlerAnswer a = raiseNoVariable(shownName());
      if (a.kind != rt::HandlerAnswer::Retry) return fromAnswer(a);
    }
  }
  bool assignable() const override { return true; }
  // Same lookup as eval, but the handler's substitute is dropped: an unknown alias or a non-Retry
  // answer just leaves the value unassigned.
  void assign(const EnvRef& env, Value v) const override {
    for (;;) {
      int area = 0;
      int pos = 0;
      Value substitute;
      if (!locate(env, area, pos, substitute)) return;
      if (pos > 0) {
        rt::fieldAccess()->fieldPut(area, pos, v);
        return;
      }
      if (raiseNoVariable(shownName()).kind != rt::HandlerAnswer::Retry) return;
    }
  }

 private:
  std::string shownName() const { return alias_.empty() ? slot_.name() : alias_ + "->" + slot_.name(); }
  // False (with the handler's substitute) when the alias names no area.
  bool locate(const EnvRef& env, int& area, int& pos, Value& substitute) const {
    rt::FieldAccess* fa = rt::fieldAccess();
    std::string shown = alias_;
    if (dynamicAlias_) {
      area = areaOf(dynamicAlias_->eval(env), shown);
    } else if (!alias_.empty()) {
      area = fa ? fa->areaByAlias(alias_) : 0;
    } else {
      area = fa ? fa->currentArea() : 0;
      if (area == 0) return true;  // no table: the name is not a field
    }
    if (area <= 0) {
      substitute = raiseNoAlias(shown);
      return false;
    }
    pos = slot_.position(*fa, area);
    return true;
  }
  std::string alias_;
  NodePtr dynamicAlias_;
  FieldSlot slot_;
};

// ALIAS->(expr): the expression sees the alias's work area as the current one.
class AliasExpression : public Node {
 public:
  AliasExpression(NodePtr alias, NodePtr expression) : alias_(std::move(alias)), expression_(std::move(expression)) {}
  // The alias is evaluated in the caller's area; the switch is skipped when it is already current,
  // and the previous area is restored whether the expression returns or throws.
  Value eval(const EnvRef& env) const override {
    std::string shown;
    int area = areaOf(alias_->eval(env), shown);
    if (area <= 0) return raiseNoAlias(shown);
    rt::FieldAccess* fa = rt::fieldAccess();
    int previous = fa->currentArea();
    if (previous == area) return expression_->eval(env);
    select(area);
    Value result;
    try {
      result = expression_->eval(env);
    } catch (...) {
      select(previous);
      throw;
    }
    select(previous);
    return result;
  }

 private:
  // Selection goes through the registered DBSELECTAREA routine, so whatever that routine does on a
  // change of area happens here too.
  static void select(int area) {
    Value args[] = {Value(area)};
    rt::registry().call("DBSELECTAREA", args);
  }
  NodePtr alias_;
  NodePtr expression_;
};

// &NAME, &NAME.suffix and &(expr): the text compiled (once per distinct text) and evaluated.
class Macro : public Node {
 public:
  Macro(std::string variable, std::string suffix, NodePtr text)
      : variable_(std::move(variable)), suffix_(std::move(suffix)), text_(std::move(text)) {}
  // The compiled program runs through Program::run, which evaluates with no frame, so the macro's
  // text cannot see the enclosing code's locals.
  Value eval(const EnvRef& env) const override {
    Value substitute;
    const Program* p = program(env, substitute);
    return p ? p->run() : substitute;
  }
  bool assignable() const override { return true; }
  // &NAME := value assigns to whatever the text names (a variable, a field, an element).
  void assign(const EnvRef& env, Value v) const override {
    // A text naming something that cannot be assigned raises a function-argument error with the
    // compiled source; the handler's value is ignored.
    Value substitute;
    const Program* p = program(env, substitute);
    if (!p) return;
    if (p->root().assignable()) {
      p->root().assign(nullptr, std::move(v));
      return;
    }
    raiseArgument(subcode::kFunctionArgument, "&", {Value(p->source())});
  }

 private:
  // Only one compiled program is kept, keyed by the full source text. With text "A" and suffix "B"
  // the source is "AB"; evaluating "AB" again reuses it, while "AC" compiles anew and replaces it.
  // A failed compile raises a syntax error and keeps the previous entry.
  const Program* program(const EnvRef& env, Value& substitute) const {
    Value text;
    if (text_) {
      text = text_->eval(env);
    } else {
      for (;;) {
        if (const Value* v = rt::variables().find(variable_)) {
          text = *v;
          break;
        }
        rt::HandlerAnswer a = raiseNoVariable(variable_);
        if (a.kind != rt::HandlerAnswer::Retry) {
          substitute = fromAnswer(a);
          return nullptr;
        }
      }
    }
    if (!text.isText()) {
      substitute = raiseArgument(subcode::kFunctionArgument, "&", {text});
      return nullptr;
    }
    std::string source = text.text() + suffix_;
    if (!cached_ || source != cachedText_) {
      std::string error;
      std::shared_ptr<const Program> p = compileProgram(source, error);
      if (!p) {
        substitute = raiseSyntax(source, error);
        return nullptr;
      }
      cached_ = std::move(p);
      cachedText_ = std::move(source);
    }
    return cached_.get();
  }
  std::string variable_;
  std::string suffix_;
  NodePtr text_;
  mutable std::string cachedText_;
  mutable std::shared_ptr<const Program> cached_;
};

// The argument values of one call. Up to four sit in the frame itself and only as many as the
// call passes are made, each built in place from its node's result: an index key calls its
// functions once per record and should not allocate or copy values to do it.
class Arguments {
 public:
  // Calls with more than four arguments reserve the vector up front and keep every value there; a
  // capacity above zero is what later marks that choice. Callers add no more values than the count
  // given here, as the inline buffer holds exactly four.
  explicit Arguments(std::size_t count) {
    if (count > kInline) heap_.reserve(count);
  }
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;
  // Only the values built in the inline buffer are destroyed here; the vector destroys its own.
  ~Arguments() { std::destroy_n(inlineValues(), inlineCount_); }

  // The value of node (nil for an argument left out).
  void add(const Node* node, const EnvRef& env) {
    // With six arguments the constructor reserved six, so every add goes to the vector; with
    // three, capacity is 0 and each value is built in the next inline slot.
    if (heap_.capacity() > 0) {
      heap_.push_back(node ? node->eval(env) : Value());
    } else {
      ::new (static_cast<void*>(inlineValues() + inlineCount_)) Value(node ? node->eval(env) : Value());
      ++inlineCount_;
    }
  }
  std::span<Value> values() {
    return heap_.capacity() > 0 ? std::span<Value>(heap_) : std::span<Value>(inlineValues(), inlineCount_);
  }

 private:
  static constexpr std::size_t kInline = 4;
  // The values were built with placement new in raw bytes, so the pointer is laundered before use.
  Value* inlineValues() { return std::launder(reinterpret_cast<Value*>(inline_)); }
  alignas(Value) unsigned char inline_[kInline * sizeof(Value)];
  std::size_t inlineCount_ = 0;
  std::vector<Value> heap_;
};

class Call : public Node {
 public:
  Call(std::string name, std::vector<NodePtr> args, std::vector<bool> byReference)
      : name_(std::move(name)),
        args_(std::move(args)),
        byReference_(std::move(byReference)),
        anyByReference_(std::find(byReference_.begin(), byReference_.end(), true) != byReference_.end()) {}
  // Arguments are evaluated left to right before the routine is looked up, so a routine defined
  // while evaluating them is still found.
  Value eval(const EnvRef& env) const override {
    Arguments arguments(args_.size());
    for (const NodePtr& a : args_) arguments.add(a.get(), env);
    std::span<Value> args = arguments.values();
    // The routine found is kept until the registry changes: a key calls the same routine
    // for every record. It runs from a local copy, as it may change the registry (and so
    // this cache) while it runs.
    rt::Registry& registry = rt::registry();
    // A name that was not found leaves the cache empty, so it is looked up again on every
    // evaluation until it exists.
    if (!cached_ || cachedVersion_ != registry.version()) {
      const rt::Routine* found = registry.find(name_);
      cached_ = found ? std::make_optional(*found) : std::nullopt;
      cachedVersion_ = registry.version();
    }
    Value result;
    if (cached_) {
      // The reference marks are set, from byReference_, only while the routine runs, and only when
      // some argument is passed by reference.
      rt::ReferenceMarks marks(anyByReference_ ? &byReference_ : nullptr);
      result = rt::Routine(*cached_)(args);
    } else {
      result = registry.call(name_, args);  // raises "undefined routine"
    }
    // Each by-reference argument is written back through its own node after the call, with
    // whatever value the routine left in its slot; byReference_ must have one entry per argument
    // node.
    if (anyByReference_)
      for (std::size_t i = 0; i < args_.size(); ++i)
        if (byReference_[i]) args_[i]->assign(env, std::move(args[i]));
    return result;
  }

 private:
  std::string name_;
  std::vector<NodePtr> args_;
  std::vector<bool> byReference_;
  bool anyByReference_;
  mutable std::optional<rt::Routine> cached_;
  mutable std::uint64_t cachedVersion_ = 0;
};

// receiver:MESSAGE(args) and receiver:VAR (:= value): rt::send answers it, or raises the
// failed send to the handler.
class Send : public Node {
 public:
  Send(NodePtr receiver, std::string message, std::vector<NodePtr> args, std::vector<bool> byReference,
       bool parentheses)
      : receiver_(std::move(receiver)),
        message_(std::move(message)),
        args_(std::move(args)),
        byReference_(std::move(byReference)),
        parentheses_(parentheses) {}
  // The receiver is evaluated before the arguments; by-reference write-back follows the send, as
  // in Call.
  Value eval(const EnvRef& env) const override {
    Value receiver = receiver_->eval(env);
    Arguments arguments(args_.size());
    for (const NodePtr& a : args_) arguments.add(a.get(), env);
    std::span<Value> args = arguments.values();
    Value result = rt::send(receiver, message_, args);
    for (std::size_t i = 0; i < args_.size(); ++i)
      if (byReference_[i]) args_[i]->assign(env, std::move(args[i]));
    return result;
  }
  // With parentheses this is a method call and cannot take a value; without them the receiver is
  // evaluated again and the member assigned through rt::assignMember.
  bool assignable() const override { return !parentheses_; }
  void assign(const EnvRef& env, Value v) const override {
    if (!parentheses_) rt::assignMember(receiver_->eval(env), message_, std::move(v));
  }

 private:
  NodePtr receiver_;
  std::string message_;
  std::vector<NodePtr> args_;
  std::vector<bool> byReference_;
  bool parentheses_;
};

// IIF(c, a, b): only the chosen branch is evaluated.
class Conditional : public Node {
 public:
  Conditional(NodePtr c, NodePtr a, NodePtr b) : c_(std::move(c)), a_(std::move(a)), b_(std::move(b)) {}
  // A missing condition counts as nil and raises. The handler's substitute is used as the
  // condition only when it is logical; otherwise the result is nil and neither branch runs. A
  // missing branch gives nil.
  Value eval(const EnvRef& env) const override {
    Value c = c_ ? c_->eval(env) : Value();
    if (!c.isLogical()) {
      c = raiseArgument(kConditionalSubcode, "IIF", {c});
      if (!c.isLogical()) return Value();
    }
    const NodePtr& chosen = c.logical() ? a_ : b_;
    return chosen ? chosen->eval(env) : Value();
  }

 private:
  static constexpr int kConditionalSubcode = 1066;
  NodePtr c_, a_, b_;
};

class Unary : public Node {
 public:
  enum Op { Not, Negate, Plus };
  Unary(Op op, NodePtr x) : op_(op), x_(std::move(x)) {}
  // Not and unary plus raise when the operand is of the wrong kind and give the handler's
  // substitute; negation is left wholly to negate.
  Value eval(const EnvRef& env) const override {
    Value v = x_->eval(env);
    switch (op_) {
      case Not:
        return v.isLogical() ? Value(!v.logical()) : raiseArgument(subcode::kNot, ".NOT.", {v});
      case Negate:
        return negate(v);
      case Plus:
        return v.isNumber() ? v : raiseArgument(subcode::kPlus, "+", {v});
    }
    return Value();
  }

 private:
  Op op_;
  NodePtr x_;
};

class Chain : public Node {
 public:
  Chain(NodePtr first, std::vector<std::pair<Tok, NodePtr>> rest) : first_(std::move(first)), rest_(std::move(rest)) {}
  // Operations apply strictly left to right, each to the accumulated value. For .F. .AND. x .OR.
  // y, x is skipped, then .OR. evaluates y and y becomes the result. A non-logical operand of
  // .AND. or .OR. raises, and the substitute becomes the accumulated value.
  Value eval(const EnvRef& env) const override {
    Value acc = first_->eval(env);
    for (std::size_t i = 0; i < rest_.size(); ++i) {
      const auto& [op, x] = rest_[i];
      if (op == Tok::And || op == Tok::Or) {
        // Short-circuit: .F. .AND. ... and .T. .OR. ... do not evaluate their right side.
        bool stop = op == Tok::And ? false : true;
        if (acc.isLogical() && acc.logical() == stop) continue;
        Value r = x->eval(env);
        if (acc.isLogical() && r.isLogical())
          acc = std::move(r);
        else
          acc = raiseArgument(op == Tok::And ? subcode::kAnd : subcode::kOr, tokenSpelling(op), {acc, r});
        continue;
      }
      // The last operation's value is the result itself, not moved into acc first.
      if (i + 1 == rest_.size()) return binaryOp(op, acc, x->eval(env));
      acc = binaryOp(op, acc, x->eval(env));
    }
    return acc;
  }

 private:
  NodePtr first_;
  std::vector<std::pair<Tok, NodePtr>> rest_;
};

// Any token other than the five listed compounds maps to Power; Assignment calls this only for ops
// other than plain Assign.
Tok arithmeticOf(Tok compound) {
  switch (compound) {
    case Tok::PlusAssign: return Tok::Plus;
    case Tok::MinusAssign: return Tok::Minus;
    case Tok::StarAssign: return Tok::Star;
    case Tok::SlashAssign: return Tok::Slash;
    case Tok::PercentAssign: return Tok::Percent;
    default: return Tok::Power;
  }
}

class Assignment : public Node {
 public:
  Assignment(Tok op, NodePtr target, NodePtr value) : op_(op), target_(std::move(target)), value_(std::move(value)) {}
  // The right side is evaluated first. For a compound op the target is read, combined and written,
  // so with x at 5, x += 2 computes 7, stores it and gives 7; the target's own subexpressions run
  // once for the read and again for the write.
  Value eval(const EnvRef& env) const override {
    Value v = value_->eval(env);
    if (op_ != Tok::Assign) v = binaryOp(arithmeticOf(op_), target_->eval(env), v);
    target_->assign(env, v);
    return v;
  }

 private:
  Tok op_;
  NodePtr target_, value_;
};

class Increment : public Node {
 public:
  Increment(NodePtr target, int delta, bool prefix) : target_(std::move(target)), delta_(delta), prefix_(prefix) {}
  // With the target at 5 and a delta of 1, the prefix form stores 6 and gives 6, the postfix form
  // stores 6 and gives 5.
  Value eval(const EnvRef& env) const override {
    Value before = target_->eval(env);
    Value after = step(before, delta_);
    target_->assign(env, after);
    return prefix_ ? after : before;
  }

 private:
  NodePtr target_;
  int delta_;
  bool prefix_;
};

class Index : public Node {
 public:
  Index(NodePtr base, NodePtr position) : base_(std::move(base)), position_(std::move(position)) {}
  // On failure the value is the handler's substitute that element kept in lastSubstitute_.
  Value eval(const EnvRef& env) const override {
    Value base = base_->eval(env);
    Value at = position_->eval(env);
    if (Value* slot = element(base, at, subcode::kBoundRead)) return *slot;
    return lastSubstitute_;
  }
  bool assignable() const override { return true; }
  void assign(const EnvRef& env, Value v) const override {
    Value base = base_->eval(env);
    Value at = position_->eval(env);
    if (Value* slot = element(base, at, subcode::kBoundWrite)) *slot = std::move(v);
  }

 private:
  // The element, or nullptr after raising (the substitute kept in lastSubstitute_).
  Value* element(const Value& base, const Value& at, int boundSubcode) const {
    lastSubstitute_ = Value();
    if (base.isArray()) {
      if (!at.isNumber()) {
        lastSubstitute_ = raiseArgument(kAccessSubcode, "[]", {base, at});
        return nullptr;
      }
      double i = at.asDouble();
      rt::Array& a = base.arr();
      if (i >= 1 && i < static_cast<double>(a.size()) + 1) return &a[static_cast<std::size_t>(i) - 1];
      lastSubstitute_ = raiseBound(boundSubcode, "[]", at);
      return nullptr;
    }
    if (base.isHash()) {
      if (Value* v = base.hsh().find(at)) return v;
      if (boundSubcode == subcode::kBoundWrite) return &base.hsh()[at];
      lastSubstitute_ = raiseBound(boundSubcode, "[]", at);
      return nullptr;
    }
    lastSubstitute_ = raiseArgument(kAccessSubcode, "[]", {base, at});
    return nullptr;
  }
  static constexpr int kAccessSubcode = 1068;
  NodePtr base_, position_;
  mutable Value lastSubstitute_;
};

class List : public Node {
 public:
  explicit List(std::vector<NodePtr> items) : items_(std::move(items)) {}
  // The value is the last item's; an item with no node counts as nil, and an empty list gives nil.
  Value eval(const EnvRef& env) const override {
    Value last;
    for (const NodePtr& x : items_) last = x ? x->eval(env) : Value();
    return last;
  }
  // (x) := v assigns to x, as a parenthesised target does.
  bool assignable() const override { return items_.size() == 1 && items_[0] && items_[0]->assignable(); }
  void assign(const EnvRef& env, Value v) const override {
    if (assignable()) items_[0]->assign(env, std::move(v));
  }

 private:
  std::vector<NodePtr> items_;
};

}  // namespace

namespace build {

NodePtr literal(Value v) { return std::make_unique<Literal>(std::move(v)); }
NodePtr arrayLiteral(std::vector<NodePtr> elements) { return std::make_unique<ArrayLiteral>(std::move(elements)); }
NodePtr blockLiteral(int params, std::vector<NodePtr> body, std::string source) {
  return std::make_unique<BlockLiteral>(params, std::move(body), std::move(source));
}
NodePtr local(int depth, int index) { return std::make_unique<Local>(depth, index); }
NodePtr name(std::string n) { return std::make_unique<Name>(std::move(n)); }
NodePtr memvar(std::string n) { return std::make_unique<Memvar>(std::move(n)); }
// An empty alias with no alias node makes FieldRef use the current work area.
NodePtr field(std::string n) { return std::make_unique<FieldRef>("", nullptr, std::move(n)); }
NodePtr aliasField(std::string alias, std::string f) {
  return std::make_unique<FieldRef>(std::move(alias), nullptr, std::move(f));
}
NodePtr dynamicAliasField(NodePtr alias, std::string f) {
  return std::make_unique<FieldRef>("", std::move(alias), std::move(f));
}
NodePtr aliasExpression(NodePtr alias, NodePtr expression) {
  return std::make_unique<AliasExpression>(std::move(alias), std::move(expression));
}
NodePtr macro(std::string variable, std::string suffix) {
  return std::make_unique<Macro>(std::move(variable), std::move(suffix), nullptr);
}
// Given a text node, Macro never reads a variable, so the empty name and suffix are not used.
NodePtr macroExpression(NodePtr text) { return std::make_unique<Macro>("", "", std::move(text)); }
NodePtr call(std::string n, std::vector<NodePtr> args, std::vector<bool> byReference) {
  return std::make_unique<Call>(std::move(n), std::move(args), std::move(byReference));
}
NodePtr send(NodePtr receiver, std::string message, std::vector<NodePtr> args, std::vector<bool> byReference,
             bool parentheses) {
  return std::make_unique<Send>(std::move(receiver), std::move(message), std::move(args), std::move(byReference),
                                parentheses);
}
NodePtr conditional(NodePtr c, NodePtr a, NodePtr b) {
  return std::make_unique<Conditional>(std::move(c), std::move(a), std::move(b));
}
NodePtr logicalNot(NodePtr x) { return std::make_unique<Unary>(Unary::Not, std::move(x)); }
NodePtr negation(NodePtr x) { return std::make_unique<Unary>(Unary::Negate, std::move(x)); }
NodePtr unaryPlus(NodePtr x) { return std::make_unique<Unary>(Unary::Plus, std::move(x)); }
NodePtr chain(NodePtr first, std::vector<std::pair<Tok, NodePtr>> rest) {
  return std::make_unique<Chain>(std::move(first), std::move(rest));
}
NodePtr assignment(Tok op, NodePtr target, NodePtr value) {
  return std::make_unique<Assignment>(op, std::move(target), std::move(value));
}
NodePtr increment(NodePtr target, int delta, bool prefix) {
  return std::make_unique<Increment>(std::move(target), delta, prefix);
}
NodePtr index(NodePtr base, NodePtr position) { return std::make_unique<Index>(std::move(base), std::move(position)); }
NodePtr list(std::vector<NodePtr> items) { return std::make_unique<List>(std::move(items)); }

}  // namespace build

}  // namespace expr
