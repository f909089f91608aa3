// File attributes on Windows: the system's own attribute bits, which the numbering follows.
#include <windows.h>

#include <string>

#include "platform/os/file_attributes.h"
#include "platform/os/paths.h"

namespace os {

int fileAttributes(std::string_view path) {
  DWORD a = ::GetFileAttributesA(hostPath(path).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return -1;
  return static_cast<int>(a & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrFolder | kAttrArchive));
}

}  // namespace os
