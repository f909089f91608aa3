// The failures of the shell routines that are not theirs to answer (a copy into a folder that
// does not exist, an archive source that is missing): handed to the error handler, which may
// have the operation tried again or let it fail softly.
#pragma once

#include <functional>
#include <string_view>

#include "platform/runtime/error.h"
#include "platform/runtime/status.h"

namespace los {

// Runs `attempt` until it succeeds or the handler lets it fail; each failure is raised as an
// error record of generic code `code`, subsystem "FILE_SYS", operation `operation`, the file
// and OS code of the failed status. Returns true when the operation succeeded.
bool runOrRaise(rt::ErrorCode code, std::string_view operation, std::string_view file,
                const std::function<rt::Status()>& attempt);

}  // namespace los
