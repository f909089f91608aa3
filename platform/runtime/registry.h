// The routine registry: name -> callable, so expressions, menus, hot keys and settings files
// can call the library's routines by name, and "when the routine is linked" is a look-up.
// Names are case-insensitive. Arguments are positional and optional: a routine receives the
// values it was given (a missing one is nil or absent) and fills defaults itself.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace rt {

// Arguments are mutable: a routine may change a caller's variable passed by reference.
using Routine = std::function<Value(std::span<Value> args)>;

class Registry {
 public:
  void add(std::string_view name, Routine routine);
  bool has(std::string_view name) const;
  const Routine* find(std::string_view name) const;
  void remove(std::string_view name);
  // Calls the routine by name; raises "undefined routine" (generic code 12) to the error
  // handler when it is not registered, and returns the handler's substitute or nil.
  Value call(std::string_view name, std::span<Value> args);
  Value call(std::string_view name, std::vector<Value> args = {});
  // Calls the routine when it is registered (a routine of a part of the library the program
  // may not link); nothing when it is not. Never raises "undefined routine".
  std::optional<Value> callIfRegistered(std::string_view name, std::vector<Value> args = {});
  std::vector<std::string> names() const;
  // Changes whenever a routine is added, replaced or removed, so a caller may keep what it
  // found (a compiled expression's calls) until the registry changes.
  std::uint64_t version() const { return version_; }

 private:
  struct Entry {
    std::string name;
    Routine routine;
  };
  std::vector<Entry> sorted_;  // by upper-case name, for binary search
  std::uint64_t version_ = 0;
};

Registry& registry();

// Argument n (0-based) or nil when absent: arg(args, 2).
inline const Value& arg(std::span<Value> args, std::size_t n) {
  static const Value kNil;
  return n < args.size() ? args[n] : kNil;
}

// Registers routines at static-initialisation time from the file that implements them:
//   static rt::RoutineRegistration reg{{{"X_TO_C", xToCRoutine}, {"STRTRIM", strTrimRoutine}}};
struct RoutineRegistration {
  RoutineRegistration(std::initializer_list<std::pair<const char*, Routine>> routines);
};

}  // namespace rt
