// ROTINAANTERIOR: the active routines from the caller outwards, "MODULE->ROUTINE(line)".
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/callframe.h"

namespace menus {

// From `frames` (innermost first, the frame of ROTINAANTERIOR itself at 0): level k is added
// unless the routine of level k + 1 is named like ROTINAANTERIOR, which also ends the walk.
std::vector<std::string> routineTrail(const std::vector<rt::FrameInfo>& frames);

}  // namespace menus
