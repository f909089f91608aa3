/*
 * Calls a routine by name only when the registry holds it, passing the local vector as a span;
 * otherwise returns nothing.
 */
#include "lib/errors/linked_routines.h"

#include "platform/runtime/registry.h"

namespace err::detail {

std::optional<rt::Value> callIfLinked(std::string_view name, std::vector<rt::Value> args) {
  const rt::Routine* routine = rt::registry().find(name);
  if (routine == nullptr) return std::nullopt;
  return (*routine)(std::span<rt::Value>(args));
}

}  // namespace err::detail
