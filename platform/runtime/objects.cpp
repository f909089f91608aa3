/*
 * Builds classes of instance variables and methods, keeps them in a case-insensitive class table,
 * and registers each class name as a routine that makes a new instance. A send upper-cases the
 * message and tries these in turn: the class's method, its variable or a "_" assignment, the
 * built-in CLASSNAME and NEW, and the unknown-message handler. If none answers, it raises a "BASE"
 * error and gives back the handler's substitute. Each instance gets deep copies of its class's
 * initial values, and its destructor runs the release hook. A quit thrown inside that hook is
 * parked in shared state and raised again by the next send.
 */
#include "platform/runtime/objects.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>
#include <utility>

#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"

namespace rt {

namespace {

// Sub-codes of the failed sends, beside "BASE" 1001 of an undefined routine.
constexpr int kNoMethodSubcode = 1004;
constexpr int kNoVariableSubcode = 1005;

// Converts through unsigned char so that bytes above 127 never reach toupper as negative values.
// Every name stored or looked up in this file passes through here, which is what makes class,
// method and variable names case-insensitive.
std::string upperName(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Keyed by the upper-case class name. It is a function-local static, so it is built on first use,
// even when a ClassRegistration runs during static initialisation.
std::map<std::string, ClassRef, std::less<>>& classTable() {
  static std::map<std::string, ClassRef, std::less<>> table;
  return table;
}

// A quit asked for while an instance was being released: a destructor cannot unwind, so it
// waits for the next send.
std::optional<int>& pendingQuit() {
  // Set by ~Instance when a release hook throws QuitRequest. send() takes the value and clears it
  // in one step, so the quit is raised exactly once.
  static std::optional<int> code;
  return code;
}

Value failedSend(const Value& receiver, const std::string& message, std::span<Value> args) {
  // The first character decides the error: "_ASA" gives NoExportedVariable with 1005, and "VOA"
  // gives NoMethod with 1004. A lone "_" counts as a method, because the size must exceed one.
  bool assign = message.size() > 1 && message[0] == '_';
  ErrorRecord e = assign ? ErrorRecord::make(ErrorCode::NoExportedVariable, "BASE", kNoVariableSubcode, message)
                         : ErrorRecord::make(ErrorCode::NoMethod, "BASE", kNoMethodSubcode, message);
  e.canSubstitute = true;
  // ARGS holds the receiver first, then each send argument, so a send with one argument records
  // two entries.
  e.args.push_back(receiver);
  e.args.insert(e.args.end(), args.begin(), args.end());
  HandlerAnswer a = raiseError(e);
  // Only a Substitute answer carries a value out; any other answer makes the send give nil.
  return a.kind == HandlerAnswer::Substitute ? a.value : Value();
}

// Step 1-3 and 5 of a send to an instance; nullopt when the class does not answer.
std::optional<Value> instanceAnswer(Instance& self, const std::string& message, std::span<Value> args) {
  const ClassDef& cls = self.cls();
  if (const Method* m = cls.findMethod(message)) {
    Method copy = *m;  // keeps the method alive whatever it does to the class table
    // The result is always wrapped in the optional, so once a method of this name exists, no later
    // step is tried, even when the method gives nil.
    return copy(self, args);
  }
  // A "_NAME" message reaches this point only when the class has no method "_NAME"; it then
  // targets variable NAME.
  bool assign = message.size() > 1 && message[0] == '_';
  std::string_view member = assign ? std::string_view(message).substr(1) : std::string_view(message);
  int index = cls.varIndex(member);
  if (index >= 0) {
    Value& slot = self.var(static_cast<std::size_t>(index));
    // An assignment with no arguments stores nil, and extra arguments are ignored. The slot's new
    // value is returned, so assignMember gives back what it assigned.
    if (assign) slot = args.empty() ? Value() : args[0];
    return slot;
  }
  return std::nullopt;
}

std::optional<Value> unknownAnswer(Instance& self, const std::string& message, std::span<Value> args) {
  // This runs after CLASSNAME and NEW have been checked in send(), so the handler never receives
  // those two messages.
  const UnknownMessageHandler& handler = self.cls().unknownMessageHandler();
  if (!handler) return std::nullopt;
  bool assign = message.size() > 1 && message[0] == '_';
  // The handler gets the member name without the "_" and the assign flag instead, so "_CODIGO"
  // arrives as "CODIGO" with assign true.
  std::string_view member = assign ? std::string_view(message).substr(1) : std::string_view(message);
  UnknownMessageHandler copy = handler;
  return copy(self, member, assign, args);
}

// A variable's initial value for one new instance: lists and hashes are copied (their
// elements too), so that instances never share the list their class declares.
Value freshCopy(const Value& v) {
  // Recurses, so lists and hashes nested at any depth are copied element by element. Every other
  // kind of value is returned unchanged.
  if (v.isArray()) {
    Array copy;
    copy.reserve(v.arr().size());
    for (const Value& e : v.arr()) copy.push_back(freshCopy(e));
    return Value::array(std::move(copy));
  }
  if (v.isHash()) {
    Value copy = Value::hash();
    for (const auto& [k, e] : v.hsh().entries()) copy.hsh().set(k, freshCopy(e));
    return copy;
  }
  return v;
}

}  // namespace

// ---- ClassDef ---------------------------------------------------------------------------

ClassDef& ClassDef::var(std::string_view name, Value initial) {
  std::string key = upperName(name);
  // A redeclared name keeps its position and only takes the new initial value, so redeclaring
  // never shifts the slot indices that instances use.
  int at = varIndex(key);
  if (at >= 0) {
    initial_[static_cast<std::size_t>(at)] = std::move(initial);
    return *this;
  }
  varNames_.push_back(std::move(key));
  initial_.push_back(std::move(initial));
  return *this;
}

ClassDef& ClassDef::method(std::string_view name, Method m) {
  std::string key = upperName(name);
  // Methods stay in declaration order and are searched linearly. A repeated name replaces the
  // function in place.
  for (auto& [n, existing] : methods_)
    if (n == key) {
      existing = std::move(m);
      return *this;
    }
  methods_.emplace_back(std::move(key), std::move(m));
  return *this;
}

ClassDef& ClassDef::onUnknownMessage(UnknownMessageHandler handler) {
  unknown_ = std::move(handler);
  return *this;
}

ClassDef& ClassDef::onRelease(ReleaseHook hook) {
  release_ = std::move(hook);
  return *this;
}

ClassDef& ClassDef::factory(InstanceFactory make) {
  factory_ = std::move(make);
  return *this;
}

// The position in declaration order is also the slot index in every instance's vars_, because the
// constructor copies initialValues() in that same order.
int ClassDef::varIndex(std::string_view name) const {
  std::string key = upperName(name);
  auto it = std::find(varNames_.begin(), varNames_.end(), key);
  return it == varNames_.end() ? -1 : static_cast<int>(it - varNames_.begin());
}

const Method* ClassDef::findMethod(std::string_view name) const {
  std::string key = upperName(name);
  for (const auto& [n, m] : methods_)
    if (n == key) return &m;
  return nullptr;
}

// ---- Instance ---------------------------------------------------------------------------

Instance::Instance(ClassRef cls) : cls_(std::move(cls)) {
  vars_.reserve(cls_->initialValues().size());
  // Each slot is a fresh copy, so pushing to PASSOS in one instance leaves other instances and the
  // class's declared list untouched.
  for (const Value& v : cls_->initialValues()) vars_.push_back(freshCopy(v));
}

Instance::~Instance() {
  const ReleaseHook& hook = cls_->releaseHook();
  if (!hook) return;
  try {
    hook(*this);
  } catch (const QuitRequest& q) {
    // The exit code is recorded now, so it holds even if the run makes no further send.
    setExitCode(q.exitCode);
    pendingQuit() = q.exitCode;
  } catch (...) {
    // A release that fails otherwise leaves what it could not put back; the run goes on.
  }
}

Value& Instance::var(std::string_view name) {
  // Names are matched case-insensitively through varIndex. An undeclared name throws instead of
  // going through the send failure path.
  int index = cls_->varIndex(name);
  if (index < 0) throw std::logic_error("class " + cls_->name() + " has no variable " + std::string(name));
  return vars_[static_cast<std::size_t>(index)];
}

const Value& Instance::var(std::string_view name) const { return const_cast<Instance*>(this)->var(name); }

// Relies on shared_from_this, which needs a shared_ptr to already own this instance, as
// newInstance provides.
Value Instance::self() { return Value(ObjectRef(shared_from_this())); }

// ---- Registry of classes ------------------------------------------------------------------

void registerClass(ClassDef cls) {
  // The definition becomes immutable shared state. Instances hold their own ClassRef, so
  // registering the same name again replaces the table entry without changing instances that
  // already exist.
  auto ref = std::make_shared<const ClassDef>(std::move(cls));
  std::string key = upperName(ref->name());
  classTable()[key] = ref;
  // The class function: a new instance, as `TNAME()` gives it before `:New()`.
  std::string name = ref->name();
  // The routine ignores its arguments and looks the class up by name on every call, so after a
  // re-registration it makes instances of the newest definition.
  registry().add(key, [name](std::span<Value>) { return newInstance(name); });
}

ClassRef findClass(std::string_view name) {
  auto& table = classTable();
  auto it = table.find(upperName(name));
  return it == table.end() ? nullptr : it->second;
}

Value newInstance(std::string_view className) {
  ClassRef cls = findClass(className);
  if (!cls) return Value();
  // A factory lets a class supply a subclass of Instance; without one, a plain Instance is made.
  std::shared_ptr<Instance> made = cls->instanceFactory() ? cls->instanceFactory()(cls) : std::make_shared<Instance>(cls);
  return Value(ObjectRef(std::move(made)));
}

Value newObject(std::string_view className, std::span<Value> args) {
  Value object = newInstance(className);
  if (object.isNil()) return object;
  // NEW goes through send, so a class method named NEW takes precedence over the built-in
  // behaviour.
  return send(object, "NEW", args);
}

Value newObject(std::string_view className, std::vector<Value> args) {
  return newObject(className, std::span<Value>(args.data(), args.size()));
}

Instance* instanceOf(const Value& v) {
  if (!v.isObject()) return nullptr;
  // Gives nullptr for platform objects that are not Instances, and for every non-object value.
  return dynamic_cast<Instance*>(v.objectRef().get());
}

// ---- Sends --------------------------------------------------------------------------------

Value send(const Value& receiver, std::string_view messageName, std::span<Value> args) {
  // A quit parked by a release hook is raised before this send does anything else. The exchange
  // clears it first, so the following send runs normally.
  if (std::optional<int> code = std::exchange(pendingQuit(), std::nullopt)) quit(*code);
  std::string message = upperName(messageName);
  // Non-objects and null references go straight to the failure. For example, sending "Nome" to
  // Value(5) raises 1004 with OPERATION "NOME".
  if (!receiver.isObject() || !receiver.objectRef()) return failedSend(receiver, message, args);
  // The object stays alive while its method runs, whatever the method assigns.
  ObjectRef hold = receiver.objectRef();
  Instance* self = dynamic_cast<Instance*>(hold.get());
  if (self) {
    if (std::optional<Value> v = instanceAnswer(*self, message, args)) return *v;
  } else if (auto* answering = dynamic_cast<MessageReceiver*>(hold.get())) {
    // An object that is neither an Instance nor a MessageReceiver can answer only CLASSNAME and
    // NEW.
    if (std::optional<Value> v = answering->receive(message, args)) return *v;
  }
  if (message == "CLASSNAME") return Value(hold->className());
  if (message == "NEW") {
    // INIT runs only when the class declares it, with the same arguments. Its result is discarded
    // and the receiver itself is returned.
    if (self && self->cls().findMethod("INIT")) send(receiver, "INIT", args);
    return receiver;
  }
  if (self)
    if (std::optional<Value> v = unknownAnswer(*self, message, args)) return *v;
  return failedSend(receiver, message, args);
}

Value send(const Value& receiver, std::string_view message, std::vector<Value> args) {
  return send(receiver, message, std::span<Value>(args.data(), args.size()));
}

Value assignMember(const Value& receiver, std::string_view name, Value value) {
  Value args[] = {std::move(value)};
  // Prefixing "_" sends the assignment path. The name's case does not matter, because send
  // upper-cases the message.
  return send(receiver, "_" + std::string(name), args);
}

// Both classTable() and registry() are function-local statics, so registering from any file's
// static initialiser works regardless of the order in which files initialise.
ClassRegistration::ClassRegistration(std::function<ClassDef()> define) { registerClass(define()); }

}  // namespace rt
