// Routines of other subsystems that the error handler and the error log reach only when the
// program links them: the printer-port connection CAPIMP (module of the printer routines) and
// the automation facility's last error (OLEERRORTEXT, OLEERROR).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace err::detail {

// The routine's result when `name` is registered; nothing when it is not.
std::optional<rt::Value> callIfLinked(std::string_view name, std::vector<rt::Value> args);

}  // namespace err::detail
