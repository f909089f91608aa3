// The settings files where POSIX file facts come in: the .CFG file of a .SYS name found whatever
// the case of either (a case-sensitive file system), a value written again as it was leaves the
// file untouched (the same inode, the same modification time to the nanosecond); a file of
// another user in a shared folder keeps its owner and permission bits when it is rewritten, and
// a second user (a fork()ed process after setuid()) who may not give files away rewrites it in
// place (needs root). Built on Linux only (Windows files have no inode, owner or such bits).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/config/settings_file.h"
#include "lib/config/settings_file_test_support.h"
#include "platform/runtime/value.h"
#include "tests/support/temp_dir.h"

namespace cfg {
namespace {

using testing::SettingsFileTest;
using testsupport::readFile;
using testsupport::writeFile;

TEST_F(SettingsFileTest, SysNamesFindTheCfgFileWhateverTheCase) {
  writeFile(dir_ / "COOKIE.CFG", "A=cfg\r\n");
  EXPECT_EQ(sysToCfg("cookie.sys"), "COOKIE.CFG");  // the file as it is named on disk
  EXPECT_EQ(readMemo("A", false, rt::Value(""), "cookie.sys").text(), "cfg");
}

TEST_F(SettingsFileTest, PutMemoOfAnEqualValueLeavesTheFileUntouched) {
  writeFile(dir_ / "C.CFG", "  A=1  \r\n");
  struct stat before {};
  ASSERT_EQ(::stat((dir_ / "C.CFG").c_str(), &before), 0);
  EXPECT_TRUE(putMemo("A", false, "1", "C.CFG"));
  struct stat after {};
  ASSERT_EQ(::stat((dir_ / "C.CFG").c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(readFile(dir_ / "C.CFG"), "  A=1  \r\n");

  EXPECT_TRUE(putMemo("A", false, "2", "C.CFG"));
  EXPECT_EQ(readFile(dir_ / "C.CFG"), "A=2\r\n");
  EXPECT_TRUE(putMemo("A", false, "", "C.CFG", true));
  EXPECT_EQ(readFile(dir_ / "C.CFG"), "");
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1);
}

// A settings file in a shared data folder keeps who may write it: a new file written beside it
// takes its permissions and owner before it replaces it; a process that may not give the new
// file to the old one's owner rewrites the old file where it lies instead. No other file is left.
TEST_F(SettingsFileTest, MemoWriteKeepsTheFilesOwnerAndPermissions) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
  const auto path = dir_ / "S.CFG";
  auto facts = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st;
  };
  auto onlyTheFile = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      names.push_back(e.path().filename().string());
    return names == std::vector<std::string>{"S.CFG"};
  };

  // Written by a process that may set the owner: another user's group-writable file.
  writeFile(path, "A=1\r\n");
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
  ASSERT_TRUE(memoWrite("S.CFG", "A=2\r\n"));
  struct stat st = facts();
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_EQ(readFile(path), "A=2\r\n");
  EXPECT_TRUE(onlyTheFile());

  // Written by a user who may write the file but not give files away: in place.
  ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  const ino_t inode = facts().st_ino;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(2);
    _exit(memoWrite("S.CFG", "A=3 escrito por outro\r\n") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  st = facts();
  EXPECT_EQ(st.st_ino, inode);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_EQ(readFile(path), "A=3 escrito por outro\r\n");
  EXPECT_TRUE(onlyTheFile());
}

}  // namespace
}  // namespace cfg
