// FILECOPY32: a copy into a folder.
//
// FILECOPY32 copies the source into the destination's folder under the source's own name,
// keeping its modification date, as the shell's copy does. Without "yes to all" an existing
// file of that name is replaced only when the user says so in an alert. With "simple progress"
// the copy shows the progress bar (PROGBAR "Copiando...", the percentage, no file name) and Esc
// offers to cancel it. The copy is written beside the destination and renamed into place when
// complete, so a failed or cancelled copy leaves the destination as it was.

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace los {

// FILECOPY32: true when the destination (as given or completed) then has the source's size and
// modification time (to the second).
bool fileCopy32(std::string_view source, const rt::Value& destination = {}, bool yesToAll = false,
                bool simpleProgress = false);

}  // namespace los
