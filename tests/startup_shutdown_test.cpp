// Start-up and shutdown on real runs of the program: the presence file while a run lasts, the
// driver choice from AMPLIAR.CFG, two runs at once in one folder, a killed run's leftover.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ampliar_run.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

std::string program() {
  const char* build = std::getenv("AMPLIAR_BUILD");
  return std::string(build ? build : "build") + "/ampliar";
}

// A run of the program in `dir` whose standard input stays open until closeInput().
struct LiveRun {
  pid_t pid = -1;
  int input = -1;

  LiveRun(const fs::path& dir, std::vector<std::string> args) {
    int in[2];
    if (::pipe(in) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(in[1]);
      ::dup2(in[0], 0);
      int out = ::open((dir / ("out" + std::to_string(::getpid()) + ".txt")).c_str(), O_WRONLY | O_CREAT, 0644);
      ::dup2(out, 1);
      ::dup2(out, 2);
      if (::chdir(dir.c_str()) != 0) ::_exit(127);
      std::string exe = program();
      std::vector<char*> argv{exe.data()};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(exe.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    input = in[1];
  }
  void closeInput() {
    if (input >= 0) ::close(input);
    input = -1;
  }
  int wait() {
    closeInput();
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void kill() {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    closeInput();
  }
};

std::vector<fs::path> presenceFiles(const fs::path& dir) {
  std::vector<fs::path> out;
  const std::regex name("AMPLIAR[1-9][0-9]{0,2}\\.usr");
  for (const auto& e : fs::directory_iterator(dir))
    if (std::regex_match(e.path().filename().string(), name)) out.push_back(e.path());
  return out;
}

// Waits (bounded) until `count` presence files exist.
std::vector<fs::path> waitForPresence(const fs::path& dir, std::size_t count) {
  for (int i = 0; i < 200; ++i) {
    std::vector<fs::path> files = presenceFiles(dir);
    if (files.size() >= count) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the content land
      return presenceFiles(dir);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return presenceFiles(dir);
}

// What another program's exclusive open sees: the write lock at 0x7FFFFFFF is refused while a
// live run holds the file.
bool heldByARun(const fs::path& file) {
  int fd = ::open(file.c_str(), O_RDWR);  // a write lock needs a descriptor open for writing
  if (fd < 0) return false;
  struct flock lk {};
  lk.l_type = F_WRLCK;
  lk.l_whence = SEEK_SET;
  lk.l_start = 0x7FFFFFFF;
  lk.l_len = 1;
  bool refused = ::fcntl(fd, F_OFD_SETLK, &lk) != 0 && (errno == EAGAIN || errno == EACCES);
  ::close(fd);
  return refused;
}

TEST(StartupShutdown, ThePresenceFileExistsWhileTheRunLasts) {
  testsupport::TempDir dir;
  LiveRun run(dir.path(), {"20"});  // waits at the first question
  std::vector<fs::path> files = waitForPresence(dir.path(), 1);
  ASSERT_EQ(files.size(), 1u);
  std::string text = readFile(files[0]);
  const std::regex shape("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d [^\r\n]+/[^\r\n]*\r\n\\(\\) (.+)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(text, m, shape)) << text;
  EXPECT_EQ(m[1].str(), fs::canonical(program()).string());
  EXPECT_TRUE(heldByARun(files[0]));
  // The input ends: the wait ends the run through the quit path, and the shutdown still runs.
  EXPECT_EQ(run.wait(), 1);
  EXPECT_TRUE(presenceFiles(dir.path()).empty());
}

TEST(StartupShutdown, EndsCleanlyWithOrWithoutSettings) {
  struct Case {
    const char* name;
    const char* cfg;  // nullptr: no AMPLIAR.CFG
    int exitCode;
  } cases[] = {
      {"no settings file", nullptr, 0},
      {"DBFNTX chosen", "RDD=DBFNTX\r\n", 0},
      {"unknown driver ends through the error path", "RDD=XYZ\r\n", 1},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    if (c.cfg) writeFile(dir / "AMPLIAR.CFG", c.cfg);
    LiveRun run(dir.path(), {});  // no argument: the usage text, then the end
    EXPECT_EQ(run.wait(), c.exitCode) << c.name;
    EXPECT_TRUE(presenceFiles(dir.path()).empty()) << c.name;
  }
}

TEST(StartupShutdown, TwoRunsAtOnceAndAKilledRun) {
  testsupport::TempDir dir;
  LiveRun first(dir.path(), {"20"});
  ASSERT_EQ(waitForPresence(dir.path(), 1).size(), 1u);
  const fs::path firstFile = presenceFiles(dir.path())[0];
  LiveRun second(dir.path(), {"20"});
  std::vector<fs::path> both = waitForPresence(dir.path(), 2);
  ASSERT_EQ(both.size(), 2u);
  for (const fs::path& f : both) EXPECT_TRUE(heldByARun(f)) << f;

  first.kill();  // no shutdown: the file stays behind, and nobody holds it any more
  ASSERT_TRUE(fs::exists(firstFile));
  EXPECT_FALSE(heldByARun(firstFile));

  EXPECT_EQ(second.wait(), 1);
  std::vector<fs::path> left = presenceFiles(dir.path());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], firstFile);
}

// A settings file naming a driver the program lacks ends the run: the dialog offers only "Quit",
// so "D" (what would choose "Default") does nothing and the run never reaches the command.
TEST(StartupShutdown, AnUnknownDriverOffersOnlyQuit) {
  testsupport::TempDir dir;
  writeFile(dir / "AMPLIAR.CFG", "RDD=XYZ\r\n");
  testsupport::RunResult r = testsupport::runAmpliar(dir.path(), "", "DQx");
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_EQ(r.out.find("Ampliar versao"), std::string::npos) << "the command ran: " << r.out;
  EXPECT_NE(r.err.find("\r\nError DBFNTX/"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("XYZ"), std::string::npos) << r.err;
  EXPECT_TRUE(presenceFiles(dir.path()).empty());
}

}  // namespace
