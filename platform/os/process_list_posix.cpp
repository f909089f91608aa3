// /proc reading and the stop of a process (pidfd where the kernel has it, else kill()).
#include "platform/os/process_list.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/os/os_error.h"

namespace os {

namespace {

// The kernel keeps this many bytes of a program's name (TASK_COMM_LEN less its ending 0).
constexpr std::size_t kKernelNameLength = 15;

std::optional<std::string> readSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct StatFields {
  char state = '?';
  std::uint64_t startTicks = 0;
};

// /proc/<pid>/stat: "pid (comm) state ppid ... starttime(22nd field) ...". The name in
// parentheses may hold blanks and parentheses, so the fields are counted after the last ")".
std::optional<StatFields> readStat(long pid) {
  auto text = readSmallFile("/proc/" + std::to_string(pid) + "/stat");
  if (!text) return std::nullopt;
  std::size_t close = text->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(text->substr(close + 1));
  StatFields f;
  std::string field;
  // Field 3 is the state; field 22 the start time.
  for (int n = 3; n <= 22 && (rest >> field); ++n) {
    if (n == 3) f.state = field.empty() ? '?' : field[0];
    if (n == 22) {
      char* end = nullptr;
      f.startTicks = std::strtoull(field.c_str(), &end, 10);
      return f;
    }
  }
  return std::nullopt;
}

std::string baseName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<ProcessEntry> readProcess(long pid) {
  const std::string dir = "/proc/" + std::to_string(pid);
  auto stat = readStat(pid);
  if (!stat || stat->state == 'Z' || stat->state == 'X') return std::nullopt;
  auto cmdline = readSmallFile(dir + "/cmdline");
  if (!cmdline || cmdline->empty()) return std::nullopt;  // kernel thread, or already ending
  auto comm = readSmallFile(dir + "/comm");
  if (!comm) return std::nullopt;
  if (!comm->empty() && comm->back() == '\n') comm->pop_back();

  ProcessEntry e;
  e.pid = pid;
  e.startTicks = stat->startTicks;
  // A kernel name of full length may be the cut start of a longer one; a shorter one is whole
  // (and the first argument may have been rewritten by the program: "sshd: user@pts/0").
  std::string first = baseName(cmdline->substr(0, cmdline->find('\0')));
  e.name = (comm->size() >= kKernelNameLength && first.rfind(*comm, 0) == 0) ? first : *comm;
  char buf[PATH_MAX + 1];
  ssize_t n = ::readlink((dir + "/exe").c_str(), buf, sizeof buf - 1);
  if (n > 0) e.executablePath.assign(buf, static_cast<std::size_t>(n));
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return std::nullopt;
  // The folder belongs to the effective user; the status file tells the real one.
  e.uid = static_cast<long>(st.st_uid);
  if (auto status = readSmallFile(dir + "/status")) {
    std::size_t at = status->find("\nUid:");
    if (at != std::string::npos) e.uid = std::strtol(status->c_str() + at + 5, nullptr, 10);
  }
  return e;
}

// Whether the pid still names the process with that start time.
bool sameProcess(const ProcessEntry& p) {
  auto stat = readStat(p.pid);
  return stat && stat->startTicks == p.startTicks && stat->state != 'Z' && stat->state != 'X';
}

int openPidFd(long pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

int sendSignal(int pidfd, long pid, int sig) {
#ifdef SYS_pidfd_send_signal
  if (pidfd >= 0) return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
#endif
  return ::kill(static_cast<pid_t>(pid), sig);
}

// Waits up to `ms` for the process to end: the pidfd becomes readable when it does; without
// one, /proc is polled.
bool waitEnded(int pidfd, const ProcessEntry& p, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (pidfd >= 0) {
      struct pollfd pfd {
        pidfd, POLLIN, 0
      };
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      int rc = ::poll(&pfd, 1, static_cast<int>(std::max<long long>(0, left.count())));
      if (rc > 0) return true;
      if (rc < 0 && errno == EINTR) continue;
      return false;
    }
    if (!sameProcess(p)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

rt::Result<std::vector<ProcessEntry>> listProcesses() {
  std::vector<ProcessEntry> list;
  DIR* dir = ::opendir("/proc");
  if (dir == nullptr) return statusFromErrno(errno, "/proc");
  while (struct dirent* d = ::readdir(dir)) {
    char* end = nullptr;
    long pid = std::strtol(d->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    if (auto e = readProcess(pid)) list.push_back(std::move(*e));
  }
  ::closedir(dir);
  std::sort(list.begin(), list.end(),
            [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
  return list;
}

long currentUserId() { return static_cast<long>(::getuid()); }

StopOutcome stopProcess(const ProcessEntry& process, int graceMs) {
  int pidfd = openPidFd(process.pid);
  if (pidfd < 0 && errno == ESRCH) return StopOutcome::Gone;
  // Checked after the pidfd is held: from here the pid cannot pass to another process.
  if (!sameProcess(process)) {
    if (pidfd >= 0) ::close(pidfd);
    return StopOutcome::Gone;
  }
  auto finish = [&](StopOutcome outcome) {
    if (pidfd >= 0) ::close(pidfd);
    return outcome;
  };
  if (sendSignal(pidfd, process.pid, SIGTERM) != 0)
    return finish(errno == ESRCH ? StopOutcome::Gone : StopOutcome::Refused);
  if (waitEnded(pidfd, process, graceMs)) return finish(StopOutcome::Ended);
  if (sendSignal(pidfd, process.pid, SIGKILL) != 0)
    return finish(errno == ESRCH ? StopOutcome::Ended : StopOutcome::Refused);
  return finish(waitEnded(pidfd, process, graceMs) ? StopOutcome::Killed : StopOutcome::StillRunning);
}

}  // namespace os
