// A real HTTP proxy on 127.0.0.1 for the proxy tests: Debian's tinyproxy, started on a free
// port for the helper's life (in the foreground, its own process) and stopped by its process
// id after. A Windows test asks the Linux side for it (linux_servers_win32.h): the same proxy.
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

class TinyProxy {
 public:
  // Its configuration and log go to `folder`. With a user, only requests with that user and
  // password (Basic proxy authentication) are let through.
  explicit TinyProxy(const std::string& folder, const std::string& user = "",
                     const std::string& password = "");
  ~TinyProxy();
  TinyProxy(const TinyProxy&) = delete;
  TinyProxy& operator=(const TinyProxy&) = delete;

  int port() const { return port_; }
  // What the proxy logged: one "Request (file descriptor n): GET <address> HTTP/1.1" line for
  // each request it took, among others.
  std::string log() const;

 private:
  bool start(int port);
  std::string folder_, user_, password_;
  std::intptr_t handle_ = -1;  // tinyproxy's process id (Linux), its connection (Windows)
  int port_ = 0;
};

}  // namespace testsupport
