// Writing a ZIP archive (deflate) from files and folders on disk, as the Windows shell's
// compressed folders hold them: a file goes in under its own name at the archive's top; a
// folder goes in under its name with everything below it ("PASTA/", "PASTA/A.TXT"...).
// Entries keep each file's modification time; names that are not plain ASCII are marked as
// UTF-8 (general-purpose flag bit 11), as the host's file names are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/status.h"

namespace os {

// Writes a new archive at `archive` (replacing what is there) holding `paths` in order. The
// archive is built under a temporary name beside it and renamed over it when complete, so a
// failure (a path that does not exist, a full disk) leaves whatever was at `archive` before.
// Links to folders are stored as what they lead to only once: a folder met again through a
// link is not entered a second time.
rt::Status writeZip(std::string_view archive, const std::vector<std::string>& paths);

}  // namespace os
