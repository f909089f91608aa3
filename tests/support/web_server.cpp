#include "tests/support/web_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/support/paths.h"

namespace testsupport {

WebServer::WebServer(const std::string& root, bool tls) : root_(root), tls_(tls) {
  const std::string script = sourceDir() + "/tests/tools/web_server.py";
  const std::string cert = root + "/server.crt", key = root + "/server.key";
  if (tls) {
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                             "-addext subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + cert +
                             "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
  }
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  handle_ = fork();
  if (handle_ == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    if (tls) {
      execlp("python3", "python3", script.c_str(), root.c_str(), "--cert", cert.c_str(), "--key", key.c_str(), nullptr);
    } else {
      execlp("python3", "python3", script.c_str(), root.c_str(), nullptr);
    }
    _exit(127);
  }
  // The parent closes its write end so that read sees end of file if the child ends before
  // printing. An empty line, or a port of 0, makes the constructor throw.
  close(out[1]);
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  port_ = line.empty() ? 0 : std::stoi(line);
  if (port_ == 0) throw std::runtime_error("the test web server did not start");
}

WebServer::~WebServer() {
  if (handle_ > 0) {
    kill(handle_, SIGTERM);
    waitpid(handle_, nullptr, 0);
  }
}

}  // namespace testsupport
