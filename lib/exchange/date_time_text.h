// XTOT: a date-time, or a text in the platform's compact date-time form
// ("YYYYMMDDHHMMSS[fff]"), as a date-time value (lib/text/date_time.h).
#pragma once

#include "platform/runtime/value.h"

namespace exchange {

// The date-time itself; a compact text read into one; nil for anything else (a text that is not
// a valid compact form included).
rt::Value toDateTime(const rt::Value& value);

}  // namespace exchange
