// Starting programs on POSIX with posix_spawn: argument vectors only; the one command line
// handed whole to an interpreter is runCommandLine's.
#include "platform/os/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/os/os_error.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"

// Each entry is a "NAME=value" C string ending in a null pointer. environmentWith copies it, and
// Launch::envp hands it on unchanged when no additions were given.
extern char** environ;

namespace os {

namespace {

// Reported as the status's system code when posix_spawn fails with ENOEXEC; the garbage-file case
// in the tests expects exactly this value.
constexpr int kBadFormat = 11;         // the system's code of an executable it cannot run
// The system code given when the start fails for lack of memory or with E2BIG (argument list too
// long).
constexpr int kNotEnoughMemory = 8;

// Maps posix_spawn's error number to a Status. ENOEXEC becomes Unsupported, ENOMEM and E2BIG
// become IoError with kNotEnoughMemory, and any other number goes through statusFromErrno with the
// program name.
rt::Status spawnFailure(int err, const std::string& program) {
  if (err == ENOEXEC)
    return rt::Status::error(rt::Status::Kind::Unsupported, kBadFormat, program + ": not an executable format");
  if (err == ENOMEM || err == E2BIG)
    return rt::Status::error(rt::Status::Kind::IoError, kNotEnoughMemory, program + ": " + std::strerror(err));
  return statusFromErrno(err, program);
}

// argv as C strings over `args` (which must outlive the result).
std::vector<char*> cArguments(ArgumentList& args) {
  // The pointers point into `args`' own buffers. Anything that resizes or reassigns those strings
  // leaves the result dangling.
  std::vector<char*> out;
  for (std::string& a : args) out.push_back(a.data());
  // The closing null pointer marks the end of the list, as posix_spawn requires of both argv and
  // envp.
  out.push_back(nullptr);
  return out;
}

// This process's environment with the additions put in (replacing a variable of that name).
std::vector<std::string> environmentWith(const EnvironmentAdditions& additions) {
  std::vector<std::string> out;
  // Stops at the first null entry. The check on `e` itself also covers an environ that is null.
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : additions)
      if (entry.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
    if (!replaced) out.push_back(std::move(entry));
  }
  // Additions go after every kept entry. Two additions with the same name are both appended.
  for (const auto& [name, value] : additions) out.push_back(name + "=" + value);
  return out;
}

// The program as posix_spawn gets it: a name without "/" is looked up in PATH here, so that a
// missing program is reported as "not found" before anything is started.
rt::Result<std::string> resolveProgram(const std::string& name) {
  // An empty name gets NotFound with code 2, the same code the PATH miss below gives.
  if (name.empty()) return rt::Status::error(rt::Status::Kind::NotFound, 2, "no program given");
  std::string found = findProgram(name);
  if (!found.empty()) return found;
  // findProgram already rejected this path. A failing stat reports its own errno, for example when
  // the file is missing. A file that exists but is not a regular executable is reported as EACCES.
  if (name.find('/') != std::string::npos) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return statusFromErrno(errno, name);
    return statusFromErrno(EACCES, name);
  }
  // A bare name that is in no PATH folder.
  return rt::Status::error(rt::Status::Kind::NotFound, 2, name + ": not found in PATH");
}

// Children started without waiting; reaped once they end, so none stays a zombie.
std::mutex detachedMutex;
// Pids of children that startDetached stopped watching while they still ran. Every access holds
// detachedMutex.
std::vector<pid_t> detached;

// Runs only at the start of startDetached. A child that has already ended stays a zombie until the
// next call.
void reapDetached() {
  std::lock_guard<std::mutex> lock(detachedMutex);
  std::erase_if(detached, [](pid_t pid) {
    int status = 0;
    // With WNOHANG, 0 means still running and the pid is kept. The child's own pid means it was
    // reaped. -1 (for example ECHILD) means it can no longer be waited for. Both of the latter
    // drop the pid.
    return ::waitpid(pid, &status, WNOHANG) != 0;  // ended (reaped), or no longer ours
  });
}

// Sets the dispositions this process gives Ctrl+C and Ctrl+\ while a foreground child runs.
class IgnoreTerminalSignals {
 public:
  // Saves the old actions in oldInt_ and oldQuit_ while ignoring both signals. The child still
  // gets the default action because defaultSignals resets them in the spawn attributes.
  IgnoreTerminalSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &oldInt_);
    ::sigaction(SIGQUIT, &ignore, &oldQuit_);
  }
  // Runs at scope end, after the callers' waitpid, so the old actions return only once the child
  // is collected.
  ~IgnoreTerminalSignals() {
    ::sigaction(SIGINT, &oldInt_, nullptr);
    ::sigaction(SIGQUIT, &oldQuit_, nullptr);
  }
  // Copying is deleted so that the saved actions are restored once, not twice.
  IgnoreTerminalSignals(const IgnoreTerminalSignals&) = delete;
  IgnoreTerminalSignals& operator=(const IgnoreTerminalSignals&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldQuit_ {};
};

// What posix_spawn needs of one program: its resolved path, its arguments and environment as
// C strings. Built in place and never moved, as the pointers point into its own strings.
class Launch {
 public:
  Launch() = default;
  Launch(const Launch&) = delete;
  Launch& operator=(const Launch&) = delete;

  // Resolves the program of `argvIn` and keeps its arguments; with `environment`, this
  // process's environment with those additions, else this process's own.
  rt::Status prepare(const ArgumentList& argvIn, const EnvironmentAdditions* environment = nullptr) {
    // An empty vector fails here, before any PATH lookup.
    if (argvIn.empty()) return rt::Status::error(rt::Status::Kind::NotFound, 2, "no program given");
    auto program = resolveProgram(argvIn[0]);
    if (!program) return program.status();
    program_ = std::move(program.value());
    // argv_ points into this copy, not into the caller's argvIn, so the caller's vector may go
    // away after prepare.
    args_ = argvIn;
    argv_ = cArguments(args_);
    if (environment) {
      env_ = environmentWith(*environment);
      // envp_ is filled only here. If it stays empty, envp() falls back to environ.
      envp_ = cArguments(env_);
    }
    return rt::Status::ok();
  }
  const char* program() const { return program_.c_str(); }
  char* const* argv() { return argv_.data(); }
  char* const* envp() { return envp_.empty() ? environ : envp_.data(); }

 private:
  std::string program_;
  ArgumentList args_, env_;
  std::vector<char*> argv_, envp_;
};

// Converts a waitpid status into one int. A signal gives 128 plus its number, so SIGTERM (15)
// gives 143. Any other status gives 255.
int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 255;
}

// The child starts with the default action for every signal this program may have changed.
void defaultSignals(posix_spawnattr_t& attr, short extraFlags) {
  // Signals ignored in this process stay ignored across exec. SETSIGDEF resets these six to their
  // default action in the child, and the empty mask leaves nothing blocked.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGQUIT, SIGPIPE, SIGHUP, SIGTERM, SIGCHLD}) sigaddset(&defaults, s);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  // extraFlags is ORed in. The own-session callers pass POSIX_SPAWN_SETSID.
  posix_spawnattr_setflags(&attr, static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | extraFlags));
}

// Starts the launch in a session of its own (it never reads this terminal) with the file
// actions given, which it then frees: the pid, or 0 with the error number in `rc`.
pid_t spawnInOwnSession(Launch& launch, posix_spawn_file_actions_t& actions, int& rc) {
  // Destroys `actions` on every path, so callers must not destroy them again.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  defaultSignals(attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  rc = ::posix_spawn(&pid, launch.program(), &actions, &attr, launch.argv(), launch.envp());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // On failure the pid is 0 and the reason is in `rc`.
  return rc == 0 ? pid : 0;
}

}  // namespace

// stat follows links. Only a regular file the caller may execute passes, so an empty string or a
// directory yields false.
bool isExecutableFile(std::string_view path) {
  std::string p(path);
  struct stat st {};
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// Splits PATH on ':' and trims spaces and tabs from each piece, skipping blank pieces. "a: :b"
// gives {"a","b"}, and an unset PATH gives none.
std::vector<std::string> pathFolders() {
  std::vector<std::string> folders;
  std::string path = environment("PATH").value_or("");
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(start, end - start);
    std::size_t first = folder.find_first_not_of(" \t");
    std::size_t last = folder.find_last_not_of(" \t");
    if (first != std::string::npos) folders.push_back(folder.substr(first, last - first + 1));
    start = end + 1;
  }
  return folders;
}

// Unlike pathFolders, an empty piece here means ".". "/x::/y" searches /x, then the current
// folder, then /y. An unset PATH uses the built-in list.
std::string findProgram(std::string_view name) {
  if (name.empty()) return "";
  // A name containing '/' is taken as a path and never searched for.
  if (name.find('/') != std::string_view::npos) return isExecutableFile(name) ? std::string(name) : "";
  std::string path = environment("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  std::size_t start = 0;
  for (;;) {
    std::size_t end = path.find(':', start);
    std::string folder = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (folder.empty()) folder = ".";
    std::string candidate = folder + "/" + std::string(name);
    if (isExecutableFile(candidate)) return candidate;
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

rt::Result<int> runAndWait(const ArgumentList& argvIn, const EnvironmentAdditions& environment) {
  Launch launch;
  if (rt::Status s = launch.prepare(argvIn, &environment); !s) return s;

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  defaultSignals(attr, 0);
  // Set up before the spawn and held through waitpid, so Ctrl+C reaches the child without ending
  // this process.
  IgnoreTerminalSignals ignoring;
  pid_t pid = 0;
  // No file actions: the child shares this process's stdin, stdout and stderr.
  int rc = ::posix_spawn(&pid, launch.program(), nullptr, &attr, launch.argv(), launch.envp());
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return spawnFailure(rc, argvIn[0]);
  int status = 0;
  // Retries on EINTR. Any other failure is returned as the program's error.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return statusFromErrno(errno, argvIn[0]);
  }
  return exitCodeOf(status);
}

rt::Result<int> runWithInput(const ArgumentList& argvIn, std::string_view input, int timeoutMs) {
  Launch launch;
  if (rt::Status s = launch.prepare(argvIn); !s) return s;
  int fds[2];
  // O_CLOEXEC keeps the write end out of the child, which otherwise would never see end of input.
  // dup2 onto stdin clears the flag on the copy the child reads.
  if (::pipe2(fds, O_CLOEXEC) != 0) return statusFromErrno(errno, argvIn[0]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  int rc = 0;
  pid_t pid = spawnInOwnSession(launch, actions, rc);
  ::close(fds[0]);
  if (rc != 0) {
    ::close(fds[1]);
    return spawnFailure(rc, argvIn[0]);
  }
  // A program that stops reading early must not end this one with SIGPIPE.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  // Writes in as many pieces as write accepts and stops at the first error. EPIPE, when the child
  // stopped reading, is one such error.
  for (std::size_t done = 0; done < input.size();) {
    ssize_t n = ::write(fds[1], input.data() + done, input.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fds[1]);
  ::sigaction(SIGPIPE, &previous, nullptr);

  int status = 0;
  // Checks every 10 ms, counting steps rather than clock time. The limit starts only after all
  // input is written, so timeoutMs 100 means about 11 checks.
  for (int waited = 0;; waited += 10) {
    pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) return exitCodeOf(status);
    if (got < 0 && errno != EINTR) return statusFromErrno(errno, argvIn[0]);
    // Kills and then reaps the child, so a timed-out child never stays a zombie.
    if (waited >= timeoutMs) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return rt::Status::error(rt::Status::Kind::IoError, 0, argvIn[0] + ": did not end in time");
    }
    struct timespec pause {0, 10'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

rt::Result<Captured> runAndCapture(const ArgumentList& argvIn, int timeoutMs, const EnvironmentAdditions& environment) {
  Launch launch;
  if (rt::Status s = launch.prepare(argvIn, &environment); !s) return s;
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return statusFromErrno(errno, argvIn[0]);
  // The first pipe is closed before returning, so a failure here leaks neither descriptor.
  if (::pipe2(err, O_CLOEXEC) != 0) {
    const int e = errno;
    ::close(out[0]);
    ::close(out[1]);
    return statusFromErrno(e, argvIn[0]);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  int rc = 0;
  pid_t pid = spawnInOwnSession(launch, actions, rc);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(out[0]);
    ::close(err[0]);
    return spawnFailure(rc, argvIn[0]);
  }

  Captured captured;
  // A descriptor set to -1 is skipped by poll. Each pipe is closed at end of file or error, and
  // the loop ends when both are closed.
  struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&captured.output, &captured.errors};
  struct timespec start {};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  bool timedOut = false;
  char buffer[4096];
  for (int open = 2; open > 0;) {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Milliseconds since start on the monotonic clock. From 5.900 s to 7.100 s this gives 2000 +
    // (-800) = 1200.
    const long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (elapsed >= timeoutMs) {
      timedOut = true;
      break;
    }
    // poll waits at most the time still left.
    const int ready = ::poll(fds, 2, static_cast<int>(timeoutMs - elapsed));
    if (ready < 0 && errno == EINTR) continue;
    // A timeout (0) or another error loops back, and the elapsed check then ends the loop if time
    // is up.
    if (ready <= 0) continue;  // the time is checked again above
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      // Reads at most 4096 bytes per ready pipe in each round.
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      std::string& sink = *sinks[i];
      // Appends only what fits below kCapturedLimit and drops the rest, so the child keeps
      // writing. With 100 bytes left and n = 4096, 100 are appended. Once the limit is reached, 0
      // are.
      sink.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), kCapturedLimit - std::min(kCapturedLimit, sink.size())));
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int status = 0;
  // On timeout, whatever was captured is discarded.
  if (timedOut) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return rt::Status::error(rt::Status::Kind::IoError, 0, argvIn[0] + ": did not end in time");
  }
  // Both pipes are closed, so this waits for the exit with no time limit.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return statusFromErrno(errno, argvIn[0]);
  }
  captured.exitCode = exitCodeOf(status);
  return captured;
}

rt::Result<Started> startDetached(const ArgumentList& argvIn, int watchMs) {
  // Collects earlier detached children before starting another.
  reapDetached();
  Launch launch;
  if (rt::Status s = launch.prepare(argvIn); !s) return s;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A session of its own: the program outlives this one and never reads this terminal.
  defaultSignals(attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, launch.program(), &actions, &attr, launch.argv(), launch.envp());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return spawnFailure(rc, argvIn[0]);

  Started started;
  constexpr int kStepMs = 10;
  // Checks every 10 ms for up to watchMs. An exit seen in that time is reported with its code.
  // Otherwise the pid is kept in `detached` for later reaping. A watchMs of 0 means a single
  // check.
  for (int waited = 0;; waited += kStepMs) {
    int status = 0;
    pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) {
      started.ended = true;
      started.exitCode = exitCodeOf(status);
      return started;
    }
    // Returned as not ended, and not recorded for reaping.
    if (got < 0 && errno != EINTR) return started;  // no longer ours to watch
    if (waited >= watchMs) break;
    struct timespec step {0, kStepMs * 1000000L};
    ::nanosleep(&step, nullptr);
  }
  std::lock_guard<std::mutex> lock(detachedMutex);
  detached.push_back(pid);
  return started;
}

// COMSPEC counts only if hostPath turns it into an executable file here. Otherwise, as with a
// Windows path, the result is /bin/sh.
std::string commandInterpreter() {
  if (auto comspec = environment("COMSPEC"); comspec && !comspec->empty()) {
    std::string host = hostPath(*comspec);
    if (isExecutableFile(host)) return host;
  }
  return "/bin/sh";
}

rt::Result<int> runCommandLine(std::string_view commandLine, const EnvironmentAdditions& environment) {
  // The whole line is a single argument after "-c", so the interpreter alone parses it.
  return runAndWait({commandInterpreter(), "-c", std::string(commandLine)}, environment);
}

// Same as runCommandLine but silenced, and with this process's environment unchanged.
rt::Result<int> runCommandLineQuietly(std::string_view commandLine) {
  Launch launch;
  if (rt::Status s = launch.prepare({commandInterpreter(), "-c", std::string(commandLine)}); !s) return s;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // File actions run in the order added. stdout must already be /dev/null when it is copied onto
  // stderr.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  defaultSignals(attr, 0);
  IgnoreTerminalSignals ignoring;
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, launch.program(), &actions, &attr, launch.argv(), launch.envp());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // Failures name the interpreter, since no single program was given.
  if (rc != 0) return spawnFailure(rc, commandInterpreter());
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return statusFromErrno(errno, commandInterpreter());
  }
  return exitCodeOf(status);
}

}  // namespace os
