#include "platform/expr/builtins.h"

#include <cctype>

#include "platform/expr/raise.h"
#include "platform/runtime/registry.h"

namespace expr {

namespace {

bool accepts(std::string_view letters, const rt::Value& v) {
  if (letters == "*") return true;
  char t = v.typeLetter();
  for (char l : letters) {
    char u = static_cast<char>(std::toupper(static_cast<unsigned char>(l)));
    if (u == t || (u == 'C' && t == 'M')) return true;
  }
  return false;
}

}  // namespace

bool argumentsMatch(std::string_view signature, std::span<const rt::Value> args) {
  std::size_t i = 0;
  std::size_t pos = 0;
  while (pos < signature.size()) {
    std::size_t end = signature.find(' ', pos);
    if (end == std::string_view::npos) end = signature.size();
    std::string_view letters = signature.substr(pos, end - pos);
    pos = end + 1;
    if (letters.empty()) continue;
    bool optional = std::islower(static_cast<unsigned char>(letters[0])) || letters == "*";
    const rt::Value* v = i < args.size() ? &args[i] : nullptr;
    ++i;
    if (!v || v->isNil()) {
      if (!optional) return false;
      continue;
    }
    if (!accepts(letters, *v)) return false;
  }
  return true;
}

rt::Value argumentError(const Builtin& b, std::span<const rt::Value> args) {
  return raiseArgument(b.subCode, b.name, args);
}

void registerBuiltins(std::span<const Builtin> table) {
  for (const Builtin& b : table) {
    const Builtin* entry = &b;
    rt::registry().add(b.name, [entry](std::span<rt::Value> args) -> rt::Value {
      if (!argumentsMatch(entry->signature, args)) return argumentError(*entry, args);
      return entry->fn(args);
    });
  }
}

}  // namespace expr
