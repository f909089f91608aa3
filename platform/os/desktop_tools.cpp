// The desktop tools the shell verbs use, kept for the whole process behind one lock. On a POSIX
// host they stand in for the shell (the opener and the spooler); Windows opens and prints
// through the shell's own associations, so there they are only kept for the callers' sake.
#include <mutex>

#include "platform/os/desktop.h"

namespace os {

namespace {

std::mutex toolsMutex;
DesktopTools& tools() {
  static auto* t = new DesktopTools();
  return *t;
}

}  // namespace

void setDesktopTools(const DesktopTools& t) {
  std::lock_guard<std::mutex> lock(toolsMutex);
  DesktopTools defaults;
  tools().opener = t.opener.empty() ? defaults.opener : t.opener;
  tools().printer = t.printer.empty() ? defaults.printer : t.printer;
}

DesktopTools desktopTools() {
  std::lock_guard<std::mutex> lock(toolsMutex);
  return tools();
}

}  // namespace os
