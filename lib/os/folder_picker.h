// FBROWSEFORFOLDER: choosing a folder in a window of the text screen, in place of the
// Windows folder dialog.
//
// The window lists the folder being looked at (its path on the first row) and, below, the
// choices:
//   "[ Usar esta pasta ]"       chooses the folder shown
//   "[ Nova pasta ]"            asks a name and makes that folder inside it (only when a new
//                               folder is allowed); the new folder is then shown
//   ".."                        the folder above (not above the root folder when one is given)
//   the sub-folders, by name    Enter shows that folder
// Esc gives "". Hidden folders (a name beginning with ".") are not listed.
#pragma once

#include <string>
#include <string_view>

namespace los {

inline constexpr std::string_view kPickerUseFolder = "[ Usar esta pasta ]";
inline constexpr std::string_view kPickerNewFolder = "[ Nova pasta ]";

// The chosen folder's full path, or "" when the user gave up. `root` empty: the whole file
// system, starting at the current folder.
std::string browseForFolder(std::string_view title = "Indique uma pasta", std::string_view root = "",
                            bool allowNewFolder = true);

}  // namespace los
