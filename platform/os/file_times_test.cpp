// File dates and owner, the date-keeping copy, mount points, file counts, and the ZIP writer
// read back by Python's zipfile and unzip.
#include "platform/os/file_times.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>

#include "platform/os/system_info.h"
#include "platform/os/zip_archive.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

using testsupport::readFile;
using testsupport::runTool;
using testsupport::TempDir;
using testsupport::writeFile;

void setTimes(const std::filesystem::path& p, std::time_t when) {
  struct utimbuf t {
    when, when
  };
  ASSERT_EQ(::utime(p.c_str(), &t), 0);
}

// 2024-02-29 13:14:15 local time.
std::time_t leapDay() {
  struct tm t {};
  t.tm_year = 124;
  t.tm_mon = 1;
  t.tm_mday = 29;
  t.tm_hour = 13;
  t.tm_min = 14;
  t.tm_sec = 15;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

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
  EXPECT_EQ(missing.status().osCode(), 2);
}

TEST(CopyFileKeepingTimes, TheCopyHasTheSourcesBytesDateAndPermissions) {
  TempDir dir;
  writeFile(dir / "origem.dbf", "conteudo da tabela");
  ::chmod((dir / "origem.dbf").c_str(), 0640);
  setTimes(dir / "origem.dbf", leapDay());
  writeFile(dir / "copia.dbf", "um conteudo antigo e mais comprido que o novo");
  ASSERT_TRUE(copyFileKeepingTimes((dir / "origem.dbf").string(), (dir / "copia.dbf").string()).isOk());
  EXPECT_EQ(readFile(dir / "copia.dbf"), "conteudo da tabela");
  EXPECT_EQ(fileTimes((dir / "copia.dbf").string()).value().modified.epochSeconds, leapDay());
  struct stat st {};
  ::stat((dir / "copia.dbf").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Nothing but the two files: no temporary copy left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);

  auto failed = copyFileKeepingTimes((dir / "nada.dbf").string(), (dir / "x.dbf").string());
  EXPECT_EQ(failed.osCode(), 2);
  auto noFolder = copyFileKeepingTimes((dir / "origem.dbf").string(), (dir / "sem/pasta.dbf").string());
  EXPECT_FALSE(noFolder.isOk());
  EXPECT_FALSE(std::filesystem::exists(dir / "x.dbf"));
}

TEST(MountPoint, TheFolderWhereTheFileSystemIsMounted) {
  EXPECT_EQ(mountPointOf("/proc/self/status"), "/proc");
  EXPECT_EQ(mountPointOf("/"), "/");
  EXPECT_EQ(mountPointOf("/nao/existe"), "");
}

TEST(CountFiles, FilesHiddenOnesIncludedButNotFolders) {
  TempDir dir;
  writeFile(dir / "a", "");
  writeFile(dir / ".oculto", "");
  std::filesystem::create_directory(dir / "pasta");
  EXPECT_EQ(countFilesIn(dir.str()), 2);
  EXPECT_EQ(countFilesIn((dir / "nada").string()), -1);
}

TEST(WriteZip, FilesAndFoldersAsTheShellStoresThemReadByIndependentTools) {
  TempDir dir;
  writeFile(dir / "nota.txt", "primeira nota\r\n");
  std::filesystem::create_directories(dir / "pasta" / "sub");
  writeFile(dir / "pasta" / "a.dbf", std::string(100000, 'a'));
  writeFile(dir / "pasta" / "sub" / "b.txt", "b");
  writeFile(dir / "ação.txt", "acentuado");
  setTimes(dir / "nota.txt", leapDay());
  const std::string archive = (dir / "saida.zip").string();
  ASSERT_TRUE(
      writeZip(archive, {(dir / "nota.txt").string(), (dir / "pasta").string(), (dir / "ação.txt").string()})
          .isOk());

  std::string listing;
  ASSERT_EQ(runTool({"/usr/bin/python3", "-c",
                     "import sys, zipfile\n"
                     "z = zipfile.ZipFile(sys.argv[1])\n"
                     "assert z.testzip() is None\n"
                     "for i in z.infolist():\n"
                     "    print(i.filename, i.file_size, i.date_time if i.filename == 'nota.txt' else '', "
                     "len(z.read(i)) if not i.is_dir() else 'dir')\n",
                     archive},
                    &listing),
            0)
      << listing;
  EXPECT_EQ(listing,
            "nota.txt 15 (2024, 2, 29, 13, 14, 14) 15\n"
            "pasta/ 0  dir\n"
            "pasta/a.dbf 100000  100000\n"
            "pasta/sub/ 0  dir\n"
            "pasta/sub/b.txt 1  1\n"
            "ação.txt 9  9\n");
  std::string text;
  ASSERT_EQ(runTool({"unzip", "-p", archive, "nota.txt"}, &text), 0);
  EXPECT_EQ(text, "primeira nota\r\n");
}

TEST(WriteZip, AMissingPathLeavesWhatWasThere) {
  TempDir dir;
  writeFile(dir / "saida.zip", "anterior");
  writeFile(dir / "a.txt", "a");
  auto failed =
      writeZip((dir / "saida.zip").string(), {(dir / "a.txt").string(), (dir / "nada.txt").string()});
  EXPECT_EQ(failed.osCode(), 2);
  EXPECT_EQ(readFile(dir / "saida.zip"), "anterior");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

}  // namespace
}  // namespace os
