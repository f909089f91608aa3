// The one mapping of the host's error numbers to the system's operating-system codes
// (rt::oscode: 2 file not found, 3 path not found, 5 access denied, 32 sharing violation...).
#pragma once

#include <string_view>

#include "platform/runtime/status.h"

namespace os {

// The system's OS code for a host errno value (0 for 0; unknown errors give 31, "general failure").
int osCodeOf(int err);
// A failed Status for errno `err` while doing `what` (a file name or an operation).
rt::Status statusFromErrno(int err, std::string_view what);

#ifdef _WIN32
// A failed Status for the Windows error `err` (GetLastError) while doing `what`. The system's
// OS codes are the Windows ones, so the code passes through; the kind follows it.
rt::Status statusFromWin32(unsigned long err, std::string_view what);
// The same for the calling thread's last error.
rt::Status lastWin32Error(std::string_view what);
#endif

}  // namespace os
