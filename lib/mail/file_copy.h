// A whole-file copy for the archive's desktop copies: written under a temporary name beside the
// target and renamed over it when complete, so the target never holds half a copy.
#pragma once

#include <string>

#include "platform/runtime/status.h"

namespace mail {

// Copies `from` to `to` (paths as the system writes them), replacing `to`.
rt::Status copyFile(const std::string& from, const std::string& to);

}  // namespace mail
