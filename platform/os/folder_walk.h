// Recursive search of a folder tree for files of one name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace os {

// Every file named `name` (compared without regard to letter case) in `folder` and all folders
// below it, as full paths. Depth first: each folder's entries are visited in name order (the
// order the system's Windows file systems list them in), descending into a sub-folder where
// it is met. Hidden files and folders (names beginning with ".") are skipped, and so are
// symbolic links to folders, so that a link loop cannot make the search endless. Only regular
// files are listed (a link to one counts; a link that leads nowhere does not). The paths are
// the host's own: a name holding a backslash keeps it.
std::vector<std::string> findFilesNamed(std::string_view folder, std::string_view name);

}  // namespace os
