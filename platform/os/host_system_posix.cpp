/*
 * Answers questions about the host through POSIX calls: uname for the system and host names,
 * getrlimit for the open-file limit, and getdomainname as the fallback for the domain.
 */
#include "platform/os/host_system.h"

#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace os {

std::string systemNameVersion() {
  struct utsname u {};
  if (::uname(&u) != 0) return "";
  return std::string(u.sysname) + " " + u.release + " " + u.version;
}

long openFileLimit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return static_cast<long>(limit.rlim_cur);
}

std::string networkDomain() {
  struct utsname u {};
  if (::uname(&u) == 0) {
    std::string node = u.nodename;
    std::size_t dot = node.find('.');
    // A host name ending in a dot, as in "host.", gives no domain and falls through to NIS.
    if (dot != std::string::npos && dot + 1 < node.size()) return node.substr(dot + 1);
  }
  char nis[256] = {};
  // The size passed leaves the last byte zero, so the name stays terminated.
  if (::getdomainname(nis, sizeof nis - 1) == 0) {
    std::string domain = nis;
    if (!domain.empty() && domain != "(none)") return domain;
  }
  return "";
}

}  // namespace os
