// Objects of the library's classes: classes defined in C++ with instance variables and
// methods, registered by name like routines, and the message send `obj:message(args)`.
//
// A class is registered once (ClassRegistration at static initialisation, or registerClass):
// its name becomes a routine of rt::registry() that gives a new instance with every variable
// at its initial value, as the original's class functions do (`TCFGPROXY():New()`).
//
// A send `obj:NAME(args)` is answered, in this order, by:
//   1. the class's method NAME;
//   2. the instance variable NAME (its value; the arguments are ignored);
//   3. for "_NAME" (what `obj:NAME := x` sends): the method "_NAME", else the variable NAME is
//      assigned the first argument and the send gives it;
//   4. the messages every object knows: CLASSNAME (the class name as registered) and NEW
//      (sends INIT with the same arguments when the class has it, and gives the object);
//   5. the class's handler of unknown messages, when it has one and answers;
//   6. otherwise the send fails: an ErrorRecord "BASE" 1004, generic code 13 ("Método não
//      exportado") for a message, "BASE" 1005, code 16 ("Nenhuma variável exportada") for an
//      assignment, with the message as OPERATION and the receiver and the arguments as ARGS.
//      The handler's substitute, if any, is the send's value; otherwise nil.
// Names are compared without regard to case; the expression language sends them upper case.
// A value that is not an object answers only through step 6 (code 13), as in the original.
//
// Objects made elsewhere in C++ (rt::Object subclasses that are not Instances: the error
// record, an XML node) answer through MessageReceiver::receive when they implement it, and the
// messages of step 4.
//
// Release: when the last value holding an instance goes away, the class's release hook runs
// (the screen environment object puts the screen back; the table object closes its table).
// The hook sees the instance's variables; it cannot keep the instance alive or hand it on. A
// failure it raises that ends the run cannot unwind through a destructor: the run's exit code
// is set and the quit is raised again at the next send (see send()). Instances that hold each
// other in a ring are never released.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace rt {

class Instance;
class ClassDef;

// Implemented (beside rt::Object) by objects made in C++ that answer messages themselves.
class MessageReceiver {
 public:
  virtual ~MessageReceiver() = default;
  // Answers obj:message(args) (`message` upper case; "_NAME" assigns NAME the first argument);
  // nullopt when the object does not know the message.
  virtual std::optional<Value> receive(std::string_view message, std::span<Value> args) = 0;
};
using ClassRef = std::shared_ptr<const ClassDef>;

// A method: the receiving instance and the arguments of the send (mutable, as a routine's are).
using Method = std::function<Value(Instance& self, std::span<Value> args)>;
// Answers a message the class does not know. `message` is upper case, without the leading "_"
// of an assignment (`assign` is true then and the value is args[0]). nullopt: not known
// either, the send fails as usual.
using UnknownMessageHandler =
    std::function<std::optional<Value>(Instance& self, std::string_view message, bool assign, std::span<Value> args)>;
using ReleaseHook = std::function<void(Instance& self)>;
// Makes the instance of a class whose C++ side keeps more than variables (a subclass of
// Instance). REQUIRES the result built from the ClassRef given.
using InstanceFactory = std::function<std::shared_ptr<Instance>(ClassRef cls)>;

class ClassDef {
 public:
  explicit ClassDef(std::string name) : name_(std::move(name)) {}

  // Declaring: variables in their order (the order CLASSDATA-style listings show), methods.
  // A second declaration of a name replaces the first.
  ClassDef& var(std::string_view name, Value initial = {});
  ClassDef& method(std::string_view name, Method m);
  ClassDef& onUnknownMessage(UnknownMessageHandler handler);
  ClassDef& onRelease(ReleaseHook hook);
  ClassDef& factory(InstanceFactory make);

  const std::string& name() const { return name_; }
  // The index of a variable, -1 when the class has none of that name.
  int varIndex(std::string_view name) const;
  const std::vector<std::string>& varNames() const { return varNames_; }
  const std::vector<Value>& initialValues() const { return initial_; }
  const Method* findMethod(std::string_view name) const;
  const UnknownMessageHandler& unknownMessageHandler() const { return unknown_; }
  const ReleaseHook& releaseHook() const { return release_; }
  const InstanceFactory& instanceFactory() const { return factory_; }

 private:
  std::string name_;
  std::vector<std::string> varNames_;  // upper case
  std::vector<Value> initial_;
  std::vector<std::pair<std::string, Method>> methods_;  // upper-case names
  UnknownMessageHandler unknown_;
  ReleaseHook release_;
  InstanceFactory factory_;
};

// One object of a registered class.
class Instance : public Object, public std::enable_shared_from_this<Instance> {
 public:
  explicit Instance(ClassRef cls);
  ~Instance() override;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  std::string className() const override { return cls_->name(); }
  const ClassDef& cls() const { return *cls_; }
  // The variable of that name. REQUIRES the class declares it (std::logic_error otherwise: a
  // programming fault of the class's C++ side).
  Value& var(std::string_view name);
  const Value& var(std::string_view name) const;
  Value& var(std::size_t index) { return vars_.at(index); }
  // The object as a value (for a method that gives its object, or hands it on). REQUIRES the
  // instance is held by a value (made by newInstance); not callable from the release hook.
  Value self();

 private:
  ClassRef cls_;
  std::vector<Value> vars_;
};

// The class registry.
void registerClass(ClassDef cls);
// The class of that name (any case); nullptr when none is registered.
ClassRef findClass(std::string_view name);

// A new instance of the named class, every variable at its initial value; nil when no class of
// that name is registered. newObject also sends NEW with the arguments (INIT runs).
Value newInstance(std::string_view className);
Value newObject(std::string_view className, std::span<Value> args = {});
Value newObject(std::string_view className, std::vector<Value> args);

// The instance a value holds; nullptr for anything else (other objects included).
Instance* instanceOf(const Value& v);

// obj:message(args) as described above. `message` in any case; "_NAME" assigns.
Value send(const Value& receiver, std::string_view message, std::span<Value> args = {});
Value send(const Value& receiver, std::string_view message, std::vector<Value> args);
// obj:name := value; gives the value assigned (or the failure's substitute).
Value assignMember(const Value& receiver, std::string_view name, Value value);

// Registers classes at static initialisation from the file that defines them.
struct ClassRegistration {
  explicit ClassRegistration(std::function<ClassDef()> define);
};

}  // namespace rt
