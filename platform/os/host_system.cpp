/*
 * Gives uname's system name, release and version joined by spaces; "" when uname fails.
 */
#include "platform/os/host_system.h"

#include <sys/utsname.h>

namespace os {

std::string systemNameVersion() {
  struct utsname u {};
  if (::uname(&u) != 0) return "";
  return std::string(u.sysname) + " " + u.release + " " + u.version;
}

}  // namespace os
