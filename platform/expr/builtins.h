// The standard functions: each file registers its own table of them, by name, with the
// argument types each takes. One check (checkArguments) raises code 1 for a wrong type.
//
// A signature lists the arguments separated by blanks; each one is the set of type letters it
// accepts (C text or memo, N, D, L, A, B, H, O, "*" anything). Upper case: required; lower
// case: may be nil or absent. "CA n" is a required text or list and an optional number.
#pragma once

#include <span>
#include <string_view>

#include "platform/runtime/registry.h"
#include "platform/runtime/value.h"

namespace expr {

using BuiltinFn = rt::Value (*)(std::span<rt::Value> args);

struct Builtin {
  const char* name;
  const char* signature;
  int subCode;  // of the code 1 record raised for a wrong argument
  BuiltinFn fn;
};

// True when the arguments match the signature.
bool argumentsMatch(std::string_view signature, std::span<const rt::Value> args);

// Raises code 1 for the routine (the arguments in the record) and gives the substitute.
rt::Value argumentError(const Builtin& b, std::span<const rt::Value> args);

// Registers every entry of the table in rt::registry(); the registered routine checks the
// arguments first. The table must outlive the program (a static array).
void registerBuiltins(std::span<const Builtin> table);

struct BuiltinRegistration {
  explicit BuiltinRegistration(std::span<const Builtin> table) { registerBuiltins(table); }
};

// Small readers for arguments already checked.
inline const rt::Value& argAt(std::span<rt::Value> args, std::size_t i) { return rt::arg(args, i); }
inline bool given(std::span<rt::Value> args, std::size_t i) { return i < args.size() && !args[i].isNil(); }

}  // namespace expr
