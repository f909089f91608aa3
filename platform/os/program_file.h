// Checks on a program file fetched from the web before it may run: its SHA-256 digest, and
// the permission to run it once it has passed.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/status.h"

namespace os {

// The SHA-256 digest of the file's bytes in lower-case hexadecimal; "" when it cannot be read.
std::string fileSha256(std::string_view path);

// Lets the owner run the file (adds the execute permission where the read permission is).
rt::Status markExecutable(std::string_view path);

}  // namespace os
