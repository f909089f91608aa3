// File dates and owner, the date-keeping copy, mount points and file counts.
#include "platform/os/file_times.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>

#include "platform/os/system_info.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

void setTimes(const std::filesystem::path& p, std::time_t when) {
  struct utimbuf t {
    when, when
  };
  // Access and modification are set to the same moment, and a failure ends the test here.
  ASSERT_EQ(::utime(p.c_str(), &t), 0);
}

// 2024-02-29 13:14:15 local time.
std::time_t leapDay() {
  struct tm t {};
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 1 are the year and month named above.
  t.tm_year = 124;
  t.tm_mon = 1;
  t.tm_mday = 29;
  t.tm_hour = 13;
  t.tm_min = 14;
  t.tm_sec = 15;
  // -1 lets mktime decide daylight saving, giving the local moment in any season.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// setTimes gave access and modification the same moment, so the access time is compared through
// epochSeconds. The owner must be the account running the test.
TEST(FileTimes, SizeDatesAndOwnerOfAFileAndAFolder) {
  TempDir dir;
  writeFile(dir / "a.txt", std::string(1500, 'x'));
  setTimes(dir / "a.txt", leapDay());
  auto f = fileTimes((dir / "a.txt").string());
  ASSERT_TRUE(f);
  EXPECT_EQ(f.value().size, 1500u);
  EXPECT_FALSE(f.value().isFolder);
  const LocalTime& m = f.value().modified;
  EXPECT_EQ((std::vector<int>{m.year, m.month, m.day, m.hour, m.minute, m.second}),
            (std::vector<int>{2024, 2, 29, 13, 14, 15}));
  EXPECT_EQ(f.value().accessed.epochSeconds, leapDay());
  EXPECT_EQ(f.value().owner, std::string(::getpwuid(::getuid())->pw_name));
  auto folder = fileTimes(dir.str());
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder.value().isFolder);
  auto missing = fileTimes((dir / "nada").string());
  EXPECT_FALSE(missing);
  // A missing path fails with os code 2, the same code the copy test expects for a missing source.
  EXPECT_EQ(missing.status().osCode(), 2);
}

TEST(CopyFileKeepingTimes, TheCopyHasTheSourcesBytesDateAndPermissions) {
  TempDir dir;
  writeFile(dir / "origem.dbf", "conteudo da tabela");
  ::chmod((dir / "origem.dbf").c_str(), 0640);
  setTimes(dir / "origem.dbf", leapDay());
  // The older destination is longer, so matching bytes at 906 show it was replaced whole, not
  // overwritten leaving its tail.
  writeFile(dir / "copia.dbf", "um conteudo antigo e mais comprido que o novo");
  ASSERT_TRUE(copyFileKeepingTimes((dir / "origem.dbf").string(), (dir / "copia.dbf").string()).isOk());
  EXPECT_EQ(readFile(dir / "copia.dbf"), "conteudo da tabela");
  EXPECT_EQ(fileTimes((dir / "copia.dbf").string()).value().modified.epochSeconds, leapDay());
  struct stat st {};
  ::stat((dir / "copia.dbf").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Nothing but the two files: no temporary copy left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);

  // A missing source fails before anything is created, as the check at 918 confirms.
  auto failed = copyFileKeepingTimes((dir / "nada.dbf").string(), (dir / "x.dbf").string());
  EXPECT_EQ(failed.osCode(), 2);
  // The folder "sem" does not exist, so creating the temporary file beside the destination fails.
  auto noFolder = copyFileKeepingTimes((dir / "origem.dbf").string(), (dir / "sem/pasta.dbf").string());
  EXPECT_FALSE(noFolder.isOk());
  EXPECT_FALSE(std::filesystem::exists(dir / "x.dbf"));
}

TEST(MountPoint, TheFolderWhereTheFileSystemIsMounted) {
  // This relies on /proc being mounted as its own file system on the test host.
  EXPECT_EQ(mountPointOf("/proc/self/status"), "/proc");
  EXPECT_EQ(mountPointOf("/"), "/");
  EXPECT_EQ(mountPointOf("/nao/existe"), "");
}

TEST(CountFiles, FilesHiddenOnesIncludedButNotFolders) {
  TempDir dir;
  writeFile(dir / "a", "");
  writeFile(dir / ".oculto", "");
  std::filesystem::create_directory(dir / "pasta");
  // ".oculto" counts despite its leading dot, and the folder "pasta" does not.
  EXPECT_EQ(countFilesIn(dir.str()), 2);
  // A folder that cannot be listed gives -1.
  EXPECT_EQ(countFilesIn((dir / "nada").string()), -1);
}

}  // namespace
}  // namespace os
