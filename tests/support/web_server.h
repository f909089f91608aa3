// A real web server on 127.0.0.1 for the tests of the web routines: tests/tools/web_server.py
// started on a free port for the helper's life and stopped (by its own process id) after. A
// Windows test asks the Linux side for it (linux_servers_win32.h): the same server.
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

class WebServer {
 public:
  // Serves the files of `root` (see web_server.py for the paths). With `tls`, a self-signed
  // certificate for 127.0.0.1 is made in `root` with openssl and the server speaks HTTPS.
  explicit WebServer(const std::string& root, bool tls = false);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" (https with tls) followed by `path`.
  std::string url(const std::string& path = "") const;
  // The paths (with their queries) asked for so far, one a line.
  std::string requests() const;
  // The requests that came through a proxy: "path<TAB>Via header" lines.
  std::string proxiedRequests() const;

 private:
  std::string root_;
  bool tls_;
  std::intptr_t handle_ = -1;  // the server's process id (Linux), its connection (Windows)
  int port_ = 0;
};

}  // namespace testsupport
