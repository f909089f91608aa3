#include "platform/expr/builtins.h"

#include <cctype>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/expr/raise.h"
#include "platform/runtime/registry.h"

namespace expr {

namespace {

// A signature read once at registration, so a call checks its arguments without reading the
// signature text again: an index key calls the same routine for every record.
class CompiledSignature {
 public:
  explicit CompiledSignature(std::string_view signature) {
    std::size_t pos = 0;
    while (pos < signature.size()) {
      std::size_t end = signature.find(' ', pos);
      if (end == std::string_view::npos) end = signature.size();
      std::string_view letters = signature.substr(pos, end - pos);
      pos = end + 1;
      if (letters.empty()) continue;
      Argument a;
      a.optional = std::islower(static_cast<unsigned char>(letters[0])) || letters == "*";
      a.any = letters == "*";
      for (char l : letters) {
        char u = static_cast<char>(std::toupper(static_cast<unsigned char>(l)));
        a.letters |= letterBit(u);
        if (u == 'C') a.letters |= letterBit('M');  // a memo is a text
      }
      arguments_.push_back(a);
    }
  }

  // True when the arguments match the signature.
  bool matches(std::span<const rt::Value> args) const {
    for (std::size_t i = 0; i < arguments_.size(); ++i) {
      const Argument& a = arguments_[i];
      if (i >= args.size() || args[i].isNil()) {
        if (!a.optional) return false;
        continue;
      }
      if (!a.any && (a.letters & letterBit(args[i].typeLetter())) == 0) return false;
    }
    return true;
  }

 private:
  static std::uint32_t letterBit(char upper) {
    return upper >= 'A' && upper <= 'Z' ? std::uint32_t{1} << (upper - 'A') : 0;
  }
  struct Argument {
    std::uint32_t letters = 0;  // bit n: type letter 'A' + n accepted
    bool optional = false;
    bool any = false;
  };
  std::vector<Argument> arguments_;
};

}  // namespace

bool argumentsMatch(std::string_view signature, std::span<const rt::Value> args) {
  return CompiledSignature(signature).matches(args);
}

rt::Value argumentError(const Builtin& b, std::span<const rt::Value> args) {
  return raiseArgument(b.subCode, b.name, args);
}

void registerBuiltins(std::span<const Builtin> table) {
  // The compiled signatures live as long as the program, like the tables they come from; the
  // registered routine holds two pointers, so copying it never allocates.
  static auto* signatures = new std::deque<CompiledSignature>;
  for (const Builtin& b : table) {
    const Builtin* entry = &b;
    const CompiledSignature* signature = &signatures->emplace_back(b.signature);
    rt::registry().add(b.name, [entry, signature](std::span<rt::Value> args) -> rt::Value {
      if (!signature->matches(args)) return argumentError(*entry, args);
      return entry->fn(args);
    });
  }
}

}  // namespace expr
