// WINDOWS_ZIP: a compressed folder (ZIP archive) made of files and folders.
//
// The archive is written with our ZIP writer (platform/os/zip_writer.h) in one go, so nothing
// waits for items to appear in it: files under their own names, folders whole under theirs, as
// the shell's compressed folders hold them.
#pragma once

#include <string_view>

#include "platform/runtime/value.h"

namespace los {

// WINDOWS_ZIP: `paths` a list of texts, or one text of paths separated by ";". True when the
// archive file exists afterwards.
bool windowsZip(std::string_view archive, const rt::Value& paths);

}  // namespace los
