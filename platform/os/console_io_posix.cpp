// Standard streams and the print spooler for the text console (POSIX).
#include "platform/os/console_io.h"

#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/device_connections.h"
#include "platform/os/print_queues.h"
#include "platform/os/process.h"

extern char** environ;

namespace os {

bool stdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

std::optional<LockKeys> consoleLockKeys() {
  // KDGKBLED answers only on a virtual console; on a pseudo-terminal it fails (ENOTTY/EINVAL).
  char flags = 0;
  if (::ioctl(STDIN_FILENO, KDGKBLED, &flags) != 0) return std::nullopt;
  LockKeys locks;
  locks.scroll = (flags & K_SCROLLLOCK) != 0;
  locks.num = (flags & K_NUMLOCK) != 0;
  locks.caps = (flags & K_CAPSLOCK) != 0;
  return locks;
}
bool stdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool stdinHungUp() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

StdinRead readStdin(std::string& bytes, int timeoutMs) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  for (;;) {
    int n = ::poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
    if (n < 0) {
      if (errno == EINTR) return StdinRead::TimedOut;  // a signal: let the caller look again
      return StdinRead::EndOfInput;
    }
    if (n == 0) return StdinRead::TimedOut;
    char buffer[4096];
    ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
      return StdinRead::Bytes;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return StdinRead::TimedOut;
    return StdinRead::EndOfInput;
  }
}

static void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a closed stream: nothing more can be shown
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void writeStdout(std::string_view bytes) { writeAll(STDOUT_FILENO, bytes); }
void writeStderr(std::string_view bytes) { writeAll(STDERR_FILENO, bytes); }

std::string missingPrintSpooler() { return findProgram("lp").empty() ? "lp" : ""; }

rt::Status spoolPrintJob(std::string_view port, std::string_view bytes) {
  // "lp" reads the job from its standard input; the queue is the one the port prints on
  // (spoolQueueOf: the share a port is connected to, else the port's name unless the port is
  // the machine's default printer).
  const std::optional<std::string> queue = spoolQueueOf(port);
  const bool defaultQueue = !queue;
  std::string name = queue.value_or(std::string(port));
  std::vector<char*> argv;
  std::string lp = "lp", dash = "-d", silent = "-s";
  argv.push_back(lp.data());
  argv.push_back(silent.data());
  if (!defaultQueue) {
    argv.push_back(dash.data());
    argv.push_back(name.data());
  }
  argv.push_back(nullptr);

  int fds[2];
  if (::pipe(fds) != 0) return rt::Status::error(rt::Status::Kind::IoError, 31, "pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", 0, 0);
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, "lp", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    return rt::Status::error(rt::Status::Kind::NotFound, 2, "print spooler (lp) not found");
  }
  // A spooler that stops reading must not end this program with SIGPIPE.
  auto previous = std::signal(SIGPIPE, SIG_IGN);
  writeAll(fds[1], bytes);
  ::close(fds[1]);
  std::signal(SIGPIPE, previous);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return rt::Status::error(rt::Status::Kind::IoError, 31, "print spooler refused the job for " + name);
  return rt::Status::ok();
}

}  // namespace os
