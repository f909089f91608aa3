/*
 * On Windows the server runs on the Linux side: the root is passed as a Linux path, with "tls"
 * appended when asked, and the destructor stops it through the returned handle.
 */
#include <string>

#include "tests/support/linux_servers_win32.h"
#include "tests/support/web_server.h"

namespace testsupport {

WebServer::WebServer(const std::string& root, bool tls) : root_(root), tls_(tls) {
  std::vector<std::string> words = {"web", linuxPath(root)};
  if (tls) words.push_back("tls");
  handle_ = startLinuxServer(words, port_);
}

WebServer::~WebServer() { stopLinuxServer(handle_); }

}  // namespace testsupport
