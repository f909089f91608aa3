/*
 * Keeps the process-wide table of named run-time values. Every name goes through key(), which
 * upper-cases it before any look-up, store or erase, so names match whatever their case. The table
 * is a std::map owned by the single instance that variables() returns.
 */
#include "platform/runtime/variables.h"

#include <cctype>

namespace rt {

// Each byte is cast to unsigned char so bytes above 127 reach toupper as valid arguments.
std::string Variables::key(std::string_view name) {
  std::string k(name);
  for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return k;
}

bool Variables::exists(std::string_view name) const { return table_.count(key(name)) != 0; }

// Returns a copy. A missing name and a stored nil look the same here, so exists() is needed to
// tell them apart.
Value Variables::get(std::string_view name) const {
  auto it = table_.find(key(name));
  return it == table_.end() ? Value() : it->second;
}

// Asking for 'C' accepts a memo, but asking for 'M' does not accept plain text.
std::optional<Value> Variables::getIf(std::string_view name, char kind) const {
  auto it = table_.find(key(name));
  if (it == table_.end()) return std::nullopt;
  char letter = it->second.typeLetter();
  if (letter == kind || (kind == 'C' && letter == 'M')) return it->second;
  return std::nullopt;
}

void Variables::set(std::string_view name, Value v) { table_[key(name)] = std::move(v); }

// The pointer stays valid until that entry is erased, since std::map nodes do not move.
Value* Variables::find(std::string_view name) {
  auto it = table_.find(key(name));
  return it == table_.end() ? nullptr : &it->second;
}

void Variables::erase(std::string_view name) { table_.erase(key(name)); }

// A function-local static, created on the first call and the same object afterwards.
Variables& variables() {
  static Variables instance;
  return instance;
}

}  // namespace rt
