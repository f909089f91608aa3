/*
 * Runs tinyproxy as a child process on a loopback port. The constructor asks freePort for a port,
 * and start writes a configuration into the folder, forks and execs the proxy, then polls with
 * connect until the port answers or the child ends. The child's pid is kept in handle_ for the
 * destructor's SIGTERM and reap, and port_ is set only once the proxy accepts connections.
 */
#include "tests/support/tiny_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/support/temp_dir.h"

namespace testsupport {
namespace {

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A port nothing listens on now (the kernel's choice for a socket bound to port 0).
int freePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(0);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  // Closing the socket frees the port again for tinyproxy to bind. A failed bind or getsockname
  // leaves 0, which start() counts as a failed try.
  close(s);
  return port;
}

bool accepts(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(port);
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

}  // namespace

TinyProxy::TinyProxy(const std::string& folder, const std::string& user, const std::string& password)
    : folder_(folder), user_(user), password_(password) {
  // Another program may take the free port between the look and the start: a few tries.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (start(freePort())) return;
  }
  throw std::runtime_error("tinyproxy did not start (is it installed? scripts/setup installs it)");
}

bool TinyProxy::start(int port) {
  if (port == 0) return false;
  const std::string conf = folder_ + "/tinyproxy.conf";
  std::string text = "Port " + std::to_string(port) + "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n" +
                     "ViaProxyName \"ampliar-teste\"\n" + "LogFile \"" + folder_ +
                     "/tinyproxy.log\"\nLogLevel Info\n";
  // BasicAuth is written only when a user was given, so with the default arguments the proxy asks
  // for no credentials.
  if (!user_.empty()) text += "BasicAuth " + user_ + " " + password_ + "\n";
  writeFile(conf, text);
  const std::string out = folder_ + "/tinyproxy.out";
  handle_ = fork();
  if (handle_ == 0) {
    // In the child, stdout and stderr both go to tinyproxy.out, and -d keeps tinyproxy in the
    // foreground so the forked pid is the proxy itself. Exit code 127 marks an exec that failed.
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    dup2(fd, 2);
    execlp("tinyproxy", "tinyproxy", "-d", "-c", conf.c_str(), nullptr);
    _exit(127);
  }
  // Polls up to 200 times, 25 ms apart, which is about five seconds; after that the child is
  // killed and reaped, and the try is counted as failed.
  for (int i = 0; i < 200; ++i) {
    if (accepts(port)) {
      port_ = port;
      return true;
    }
    int status;
    if (waitpid(handle_, &status, WNOHANG) == handle_) {  // it ended (the port was taken): collected
      handle_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  kill(handle_, SIGKILL);
  waitpid(handle_, nullptr, 0);
  handle_ = -1;
  return false;
}

TinyProxy::~TinyProxy() {
  if (handle_ > 0) {
    kill(handle_, SIGTERM);
    waitpid(handle_, nullptr, 0);
  }
}

}  // namespace testsupport
