/*
 * Reaches other library routines by registered name, so GRAVALOG logging simply does nothing when
 * the log writer is not linked into the program.
 */
#include "lib/config/linked_routines.h"

#include "platform/runtime/registry.h"

namespace cfg::detail {

std::optional<rt::Value> callIfLinked(std::string_view name, std::vector<rt::Value> args) {
  return rt::registry().callIfRegistered(name, std::move(args));
}

void appendLog(std::string_view file, std::string_view text, bool withHeader) {
  callIfLinked("GRAVALOG", {rt::Value(file), rt::Value(text), rt::Value(withHeader)});
}

}  // namespace cfg::detail
