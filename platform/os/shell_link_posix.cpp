// A POSIX desktop keeps its shortcuts as desktop launchers, not shell links.
#include <string>

#include "platform/os/shell_link.h"

namespace os {

bool desktopUsesShellLinks() { return false; }

rt::Result<std::string> writeShellLink(std::string_view folder, std::string_view name, const ShellLink&) {
  return rt::Status::error(
      rt::Status::Kind::Unsupported, 50,
      std::string(folder) + "/" + std::string(name) + ": shell links are Windows shortcuts");
}

}  // namespace os
