// NOVOSARQUIVOS and PASTAMODIFICADA: waiting for a folder to change.
//
// Both poll the folder a few times a second (not continuously: the wait is a keyboard wait
// with a short time-out, so hot keys are honoured and Esc is seen at once). A folder that
// cannot be read goes to the error handler.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace los {

inline constexpr double kFolderPollSeconds = 0.2;

// NOVOSARQUIVOS: the folder's file count once it differs from the count on entry, or the
// count on entry when Esc is pressed. 0 when the folder cannot be read and the handler lets
// the routine fail.
long newFilesCount(std::string_view folder = "");

// PASTAMODIFICADA: waits until the folder's last-modified time or its file count differs from
// the values on entry (or, when `escapeEnds`, until Esc is pressed), then returns the folder's
// last-modified date and time as "dd/mm/yyyy hh:mm:ss"; nil when the folder cannot be read.
rt::Value folderModified(std::string_view folder = "", bool escapeEnds = false);

}  // namespace los
