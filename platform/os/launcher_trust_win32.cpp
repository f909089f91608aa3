// Windows has no desktop launchers to trust: its desktop shortcuts are shell links
// (shell_link.h), which the desktop runs as they are. Asked anyway, the mark is refused.
#include <string>

#include "platform/os/launcher_trust.h"

namespace os {

void setTrustTool(std::string_view) {}

rt::Status markLauncherTrusted(std::string_view path) {
  return rt::Status::error(rt::Status::Kind::Unsupported, 50,
                           std::string(path) + ": no desktop launchers on Windows");
}

}  // namespace os
