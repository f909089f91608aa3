// Routines of other library subsystems that the settings store and the start-up reach by
// name: the log writer (GRAVALOG), text-to-value (CTOX), value-to-text (X_TO_C). Calling them
// through the registry keeps this module usable while linked with only part of the library.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace cfg::detail {

// The routine's result when `name` is registered; nothing when it is not.
std::optional<rt::Value> callIfLinked(std::string_view name, std::vector<rt::Value> args);

// GRAVALOG(file, text, withHeader): appends to a log; nothing when the log writer is absent.
void appendLog(std::string_view file, std::string_view text, bool withHeader = true);

}  // namespace cfg::detail
