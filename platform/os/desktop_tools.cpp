// What the shell verbs of both systems share: whether a document is an address, and the
// desktop tools, kept for the whole process behind one lock. On a POSIX
// host they stand in for the shell (the opener and the spooler); Windows opens and prints
// through the shell's own associations, so there they are only kept for the callers' sake.
#include <cctype>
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

bool isUrl(std::string_view s) {
  std::size_t colon = s.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (!(std::isalnum(c) || c == '+' || c == '-' || c == '.')) return false;
  }
  return std::isalpha(static_cast<unsigned char>(s[0])) != 0;
}

DesktopTools desktopTools() {
  std::lock_guard<std::mutex> lock(toolsMutex);
  return tools();
}

}  // namespace os
