// File attributes in the system's numbering (the values its dialogs and listings speak):
// 1 read-only, 2 hidden, 4 system, 16 folder, 32 archive. A POSIX host knows read-only (no
// write permission for anyone), hidden (a name starting with ".") and folder; it has no system
// or archive mark, so those bits are never set here.
#pragma once

#include <string_view>

namespace os {

inline constexpr int kAttrReadOnly = 1;
inline constexpr int kAttrHidden = 2;
inline constexpr int kAttrSystem = 4;
inline constexpr int kAttrFolder = 16;
inline constexpr int kAttrArchive = 32;

// The attribute value of an existing file or folder; -1 when it cannot be queried.
int fileAttributes(std::string_view path);

}  // namespace os
