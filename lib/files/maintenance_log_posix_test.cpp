// The logs where POSIX comes in: two processes (fork()) appending and cutting the same log at
// once, a log in a shared folder keeping its inode, owner and permission bits, and the user
// name from USER, LOGNAME and the password database. Built on Linux only.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/files/maintenance_log.h"
#include "lib/files/maintenance_log_test_support.h"
#include "platform/os/system_info.h"
#include "platform/runtime/cp850_literal.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace files {
namespace {

using testing::LogFileTest;
using testing::linesOf;

// The station line names the user: USERNAME where it is set (Windows), else the account, which
// Linux gives in USER or LOGNAME, else the password database.
TEST_F(LogFileTest, HeaderNamesTheUserWithoutUsername) {
  struct Case {
    const char* username;
    const char* user;
    const char* logname;
    std::string expected;
  } cases[] = {
      {"jose", "maria", nullptr, "jose"},
      {nullptr, "maria", "pedro", "maria"},
      {nullptr, nullptr, "pedro", "pedro"},
      {nullptr, nullptr, nullptr, ::getpwuid(::geteuid())->pw_name},  // the password database's name
  };
  testsupport::ScopedEnv username("USERNAME"), user("USER"), logname("LOGNAME");
  for (const Case& c : cases) {
    username.set(c.username), user.set(c.user), logname.set(c.logname);
    std::filesystem::remove(dir_ / "MANUT.LOG");
    writeLog("MANUT.LOG", "x");
    auto lines = linesOf(testsupport::readFile(dir_ / "MANUT.LOG"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Terminal/Usuário: "_cp850.str() + os::hostName() + "/" + c.expected)
        << (c.username ? c.username : "-") << " " << (c.user ? c.user : "-") << " " << (c.logname ? c.logname : "-");
    EXPECT_FALSE(c.expected.empty());
  }
}

// Two processes, forked at once, each appending `entries` entries "P<process> <i>" to MANUT.LOG.
void appendFromTwoProcesses(int entries) {
  pid_t children[2];
  for (int p = 0; p < 2; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < entries; ++i) writeLog("MANUT.LOG", "P" + std::to_string(p) + " " + std::to_string(i), false);
      _exit(0);
    }
    children[p] = pid;
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

// Two runs appending at the same moment: every entry of both survives, each run's in order.
TEST_F(LogFileTest, TwoProcessesAppendingLoseNoEntry) {
  constexpr int kEntries = 1000;
  ASSERT_NO_FATAL_FAILURE(appendFromTwoProcesses(kEntries));
  auto lines = linesOf(testsupport::readFile(dir_ / "MANUT.LOG"));
  EXPECT_EQ(lines.size(), 2u * kEntries);
  // Each run's entries appear in the order it wrote them, none missing.
  std::vector<std::string> seen[2];
  for (const std::string& line : lines) {
    ASSERT_TRUE(line.size() > 3 && line[0] == 'P' && (line[1] == '0' || line[1] == '1')) << line;
    seen[line[1] - '0'].push_back(line.substr(3));
  }
  for (int p = 0; p < 2; ++p) {
    std::vector<std::string> expected;
    for (int i = 0; i < kEntries; ++i) expected.push_back(std::to_string(i));
    EXPECT_TRUE(seen[p] == expected) << "run " << p << " left " << seen[p].size() << " entries";
  }
}

// The same while every entry cuts the log from the front: the newest text of both runs stays,
// each run's entries in order, every line whole.
TEST_F(LogFileTest, TwoProcessesCuttingTheLogKeepTheirNewestEntries) {
  constexpr int kEntries = 300;
  std::string filler;
  for (int i = 0; filler.size() < kLogLimit - 10; ++i) filler += "antiga " + std::to_string(i) + "\r\n";
  testsupport::writeFile(dir_ / "MANUT.LOG", filler);
  ASSERT_NO_FATAL_FAILURE(appendFromTwoProcesses(kEntries));
  const std::string text = testsupport::readFile(dir_ / "MANUT.LOG");
  EXPECT_LE(text.size(), kLogLimit + 10);
  auto lines = linesOf(text.substr(text.find("\r\n") + 2));  // the first line may be cut
  int last[2] = {-1, -1};
  for (const std::string& line : lines) {
    if (line.rfind("antiga ", 0) == 0) {
      EXPECT_EQ(last[0] + last[1], -2) << "old text after new entries: " << line;
      continue;
    }
    ASSERT_TRUE(line.size() > 3 && line[0] == 'P' && (line[1] == '0' || line[1] == '1')) << line;
    int run = line[1] - '0', n = std::stoi(line.substr(3));
    if (last[run] >= 0) { EXPECT_EQ(n, last[run] + 1) << "run " << run; }
    last[run] = n;
  }
  EXPECT_EQ(last[0], kEntries - 1);
  EXPECT_EQ(last[1], kEntries - 1);
}

// A log in a data folder that the installation's users share: it stays the same file, with its
// owner and permissions (a group-writable log stays writable by the group), whether the entry
// is appended or the log is cut from the front; and nothing but the log is left in the folder.
TEST_F(LogFileTest, TheLogStaysTheSameFileWithItsOwnerAndPermissions) {
  struct Case {
    const char* what;
    std::size_t existing;
  } cases[] = {{"appended", 100}, {"cut from the front", kLogLimit - 5}};
  const bool mayGiveAway = ::geteuid() == 0;
  for (const Case& c : cases) {
    const auto log = dir_ / "MANUT.LOG";
    testsupport::writeFile(log, std::string(c.existing, 'a'));
    ASSERT_EQ(::chmod(log.c_str(), 0664), 0);
    if (mayGiveAway) { ASSERT_EQ(::chown(log.c_str(), 65534, 65534), 0); }
    struct stat before {};
    ASSERT_EQ(::stat(log.c_str(), &before), 0);
    writeLog("MANUT.LOG", "Concluido");
    struct stat after {};
    ASSERT_EQ(::stat(log.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
    EXPECT_EQ(after.st_mode & 07777, 0664u) << c.what;
    EXPECT_EQ(after.st_uid, before.st_uid) << c.what;
    EXPECT_EQ(after.st_gid, before.st_gid) << c.what;
    const std::string text = testsupport::readFile(log);
    EXPECT_EQ(text.substr(text.size() - 11), "Concluido\r\n") << c.what;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"MANUT.LOG"}) << c.what;
    std::filesystem::remove(log);
  }
}

}  // namespace
}  // namespace files
