/*
 * On Windows the proxy runs on the Linux side. The folder is passed as a Linux path, the
 * credentials are added only with a user, and startLinuxServer fills port_ and returns the handle
 * that the destructor stops.
 */
#include <string>

#include "tests/support/linux_servers_win32.h"
#include "tests/support/tiny_proxy.h"

namespace testsupport {

TinyProxy::TinyProxy(const std::string& folder, const std::string& user, const std::string& password)
    : folder_(folder), user_(user), password_(password) {
  std::vector<std::string> words = {"proxy", linuxPath(folder)};
  if (!user.empty()) {
    words.push_back(user);
    words.push_back(password);
  }
  handle_ = startLinuxServer(words, port_);
}

TinyProxy::~TinyProxy() { stopLinuxServer(handle_); }

}  // namespace testsupport
