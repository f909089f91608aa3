/*
 * Starts child processes with posix_spawn. NamedChild spawns a program through a symbolic link, so
 * the process carries the link's name. It polls /proc until the exec has happened, and its
 * destructor kills and reaps the child unless waitEnded already collected it. runTool runs a
 * command to completion with its output captured in a temporary file; programPath searches PATH.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

// The pointers refer into `args`, so the result is usable only while those strings live unchanged;
// the final nullptr ends argv as exec requires.
std::vector<char*> cArgs(std::vector<std::string>& args) {
  std::vector<char*> out;
  for (std::string& a : args) out.push_back(a.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

NamedChild::NamedChild(const std::filesystem::path& folder, const std::string& name,
                       const std::string& program, const std::vector<std::string>& args,
                       const std::string& runs)
    : program_(runs.empty() ? program : runs) {
  const std::filesystem::path link = folder / name;
  // create_symlink fails if the name exists, so a link left from an earlier child with the same
  // name is removed first.
  std::filesystem::remove(link);
  std::filesystem::create_symlink(program, link);
  std::vector<std::string> all{link.string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv = cArgs(all);
  // When the spawn fails, pid_ is -1, and waitStarted, waitEnded and the destructor then do
  // nothing.
  if (::posix_spawn(&pid_, link.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  waitStarted();
}

void NamedChild::waitStarted() {
  if (pid_ <= 0) return;
  // Until the exec is done /proc shows the test program's name.
  const std::string exe = "/proc/" + std::to_string(pid_) + "/exe";
  for (int i = 0; i < 500; ++i) {
    std::error_code ec;
    auto target = std::filesystem::read_symlink(exe, ec);
    // The exe link resolves to the real program, not the link, so it matches program_ only after
    // the exec; the loop gives up silently after about 500 × 10 ms = 5 s.
    if (!ec && std::filesystem::equivalent(target, program_, ec)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool NamedChild::waitEnded(int ms, int* signal) {
  // Once collected, the child is not waited for again, and the call simply reports true.
  if (pid_ <= 0 || collected_) return collected_;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int status = 0;
    // WNOHANG makes this a poll, repeated every 10 ms until the deadline.
    pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      collected_ = true;
      if (signal) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

NamedChild::~NamedChild() {
  if (pid_ <= 0 || collected_) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

std::string programPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  // An unset PATH falls back to /usr/bin:/bin.
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::filesystem::path candidate = std::filesystem::path(dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return std::filesystem::canonical(candidate).string();
  }
  return "";
}

int runTool(const std::vector<std::string>& argvIn, std::string* output) {
  std::vector<std::string> args = argvIn;
  std::vector<char*> argv = cArgs(args);
  // mkstemp rewrites the XXXXXX in place, so outName holds the real name used for reading and
  // unlinking.
  char outName[] = "/tmp/ampliar-tool-XXXXXX";
  int fd = ::mkstemp(outName);
  if (fd < 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fd, STDERR_FILENO);
  // Standard input comes from /dev/null, so a tool that reads input sees end-of-file at once
  // instead of sharing the test's input.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (rc == 0) ::waitpid(pid, &status, 0);
  ::close(fd);
  if (output) {
    std::ifstream in(outName, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    *output = text.str();
  }
  ::unlink(outName);
  if (rc != 0) return -1;
  // A death by signal becomes 128 plus the signal number; SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace testsupport
