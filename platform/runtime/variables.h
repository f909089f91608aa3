// Run-time variables: one process-wide table of named values (_SETMODE, CUSERLOG, CTRLUSO...).
// Names are case-insensitive, as the original's are. Library routines read an optional
// setting "only when it exists with the expected kind": `variables().getIf(name, 'L')`.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace rt {

class Variables {
 public:
  bool exists(std::string_view name) const;
  // The value, or nil when the variable does not exist.
  Value get(std::string_view name) const;
  // The value when the variable exists and its type letter is `kind` ('C' also accepts memo).
  std::optional<Value> getIf(std::string_view name, char kind) const;
  void set(std::string_view name, Value v);
  Value* find(std::string_view name);
  void erase(std::string_view name);
  void clear() { table_.clear(); }

 private:
  static std::string key(std::string_view name);
  std::map<std::string, Value, std::less<>> table_;
};

Variables& variables();

}  // namespace rt
