// The file layer: errno mapping, reads and writes at offsets, open-file-description locks,
// folder listings and the case-insensitive look-up.
#include "platform/os/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/os/folder_walk.h"
#include "platform/os/os_error.h"
#include "platform/os/paths.h"
#include "platform/runtime/error.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

TEST(OsError, MapsHostErrorsToTheSystemCodes) {
  struct Case {
    int err, code;
    rt::Status::Kind kind;
  };
  // Each errno must map to the listed OS code and kind; errno 0 must be success.
  const Case cases[] = {{ENOENT, 2, rt::Status::Kind::NotFound},         {ENOTDIR, 3, rt::Status::Kind::PathNotFound},
                        {EMFILE, 4, rt::Status::Kind::TooManyOpenFiles}, {EACCES, 5, rt::Status::Kind::AccessDenied},
                        {EAGAIN, 33, rt::Status::Kind::LockViolation},  {EEXIST, 80, rt::Status::Kind::Exists},
                        {ENOSPC, 112, rt::Status::Kind::DiskFull},      {EIO, 31, rt::Status::Kind::IoError}};
  for (const Case& c : cases) {
    rt::Status s = statusFromErrno(c.err, "f");
    EXPECT_EQ(s.osCode(), c.code) << c.err;
    EXPECT_EQ(s.kind(), c.kind) << c.err;
  }
  EXPECT_TRUE(statusFromErrno(0, "f").isOk());
}

TEST(Files, ReadWriteSizeTruncateAndMissingFiles) {
  testsupport::TempDir dir;
  // Writing 3 bytes at offset 10 of an empty file gives size 13. Reading 8 bytes from offset 11
  // then returns only the 2 that exist.
  std::string p = (dir.path() / "a.bin").string();
  auto f = File::create(p);
  ASSERT_TRUE(f);
  ASSERT_TRUE(f->writeAt(10, "xyz", 3));
  EXPECT_EQ(f->size().value(), 13u);
  char buf[8] = {};
  auto n = f->readAt(11, buf, sizeof buf);
  ASSERT_TRUE(n);
  EXPECT_EQ(n.value(), 2u);  // short at the end of the file
  EXPECT_EQ(std::string(buf, 2), "yz");
  ASSERT_TRUE(f->truncate(4));
  EXPECT_EQ(fileSize(p).value(), 4u);
  // This covers the failure codes in turn: an existing name for createNew (80), a missing file
  // (2), a missing folder (3), and a folder opened as a file (5).
  EXPECT_EQ(File::createNew(p).status().osCode(), 80);
  EXPECT_EQ(File::open((dir.path() / "none").string(), Access::Read).status().osCode(), 2);
  EXPECT_EQ(File::open((dir.path() / "no" / "none").string(), Access::Read).status().osCode(), 3);
  EXPECT_EQ(File::open(dir.str(), Access::Read).status().osCode(), 5);  // a folder is not a file
}

TEST(Files, CopyFromTakesEveryByteAndReportsAShortSource) {
  testsupport::TempDir dir;
  // 3 MiB + 17 bytes makes the buffered fallback cross chunk boundaries and end on a partial
  // chunk. The varying byte pattern exposes any misplaced chunk.
  std::string bytes(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
  auto from = File::create((dir.path() / "from.bin").string());
  auto to = File::create((dir.path() / "to.bin").string());
  ASSERT_TRUE(from && to);
  ASSERT_TRUE(from->writeAt(0, bytes.data(), bytes.size()));
  ASSERT_TRUE(to->copyFrom(*from, bytes.size()));
  EXPECT_EQ(testsupport::readFile(dir.path() / "to.bin"), bytes);
  // Asking for one byte more than the source holds must fail as a short source.
  EXPECT_FALSE(to->copyFrom(*from, bytes.size() + 1));
}

TEST(Files, SyncFolderTakesAFolderAndReportsAMissingOne) {
  testsupport::TempDir dir;
  EXPECT_TRUE(syncFolder(dir.str()));
  EXPECT_EQ(syncFolder((dir.path() / "none").string()).osCode(), 2);
}

TEST(Files, LocksBelongToEachOpenNotToTheProcess) {
  testsupport::TempDir dir;
  std::string p = (dir.path() / "l.bin").string();
  auto a = File::create(p);
  auto b = File::open(p, Access::ReadWrite);
  ASSERT_TRUE(a && b);
  // The offsets sit near the top of the signed 32-bit range, where the 64-bit off_t matters.
  const std::uint64_t base = 1000000000ULL;
  ASSERT_TRUE(a->tryLock(base + 1, 1, true));
  rt::Status refused = b->tryLock(base + 1, 1, true);
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.osCode(), 33);
  // An adjacent byte does not overlap, so b gets it even though a holds base + 1.
  EXPECT_TRUE(b->tryLock(base + 2, 1, true));
  EXPECT_TRUE(a->tryLock(0x7FFFFFFF, 1, false));
  EXPECT_TRUE(b->tryLock(0x7FFFFFFF, 1, false));  // two shared opens
  // b cannot turn its shared lock exclusive while a still holds a shared lock on the same byte.
  EXPECT_FALSE(b->tryLock(0x7FFFFFFF, 1, true));
  {
    auto c = File::open(p, Access::Read);  // opening and closing a third handle...
    ASSERT_TRUE(c);
  }
  // With classic per-process locks, closing any descriptor of the file would drop all of the
  // process's locks. Here a's lock on base + 1 survives c's close.
  EXPECT_FALSE(b->tryLock(base + 1, 1, true));  // ...drops nobody's locks
  ASSERT_TRUE(a->unlock(base + 1, 1));
  EXPECT_TRUE(b->tryLock(base + 1, 1, true));
  a->close();
  // b already holds a shared lock there. Once a's shared lock goes with the close, b can convert
  // its own to exclusive.
  EXPECT_TRUE(b->tryLock(0x7FFFFFFF, 1, true));  // closing an open drops its locks
}

TEST(Folders, ListingRenameRemoveAndCaseInsensitiveLookUp) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir.path() / "riitem.dbf", "x");
  testsupport::writeFile(dir.path() / ".oculto", "x");
  ASSERT_TRUE(createFolder((dir.path() / "SUB").string()));
  auto list = listFolder(dir.str());
  ASSERT_TRUE(list);
  // ".oculto" is hidden by default, so only "SUB" and "riitem.dbf" are listed. "SUB" comes first
  // because uppercase sorts before lowercase.
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ(list.value()[0].name, "SUB");
  EXPECT_TRUE(list.value()[0].isFolder);
  EXPECT_EQ(listFolder(dir.str(), true)->size(), 3u);
  EXPECT_EQ(findIgnoringCase((dir.path() / "RIITEM.DBF").string()), (dir.path() / "riitem.dbf").string());
  EXPECT_EQ(findIgnoringCase((dir.path() / "OUTRO.DBF").string()), "");
  // A rename that changes only the case must work, and the name must then be found in its new
  // case.
  ASSERT_TRUE(rename((dir.path() / "riitem.dbf").string(), (dir.path() / "RIITEM.DBF").string()));
  EXPECT_TRUE(exists((dir.path() / "RIITEM.DBF").string()));
  ASSERT_TRUE(remove((dir.path() / "RIITEM.DBF").string()));
  // Removing the same name twice gives "not found" (2) the second time.
  EXPECT_EQ(remove((dir.path() / "RIITEM.DBF").string()).osCode(), 2);
  EXPECT_EQ(fullPath((dir.path() / "SUB" / ".." / "x").string()), (dir.path() / "x").string());
  EXPECT_EQ(listFolder((dir.path() / "nada").string()).status().osCode(), 2);
}

// The search for product tables lists what can hold a table: regular files, and links that
// lead to one; a link that leads nowhere is not listed (a table would be created where it
// points). Names are the host's own: a backslash in a folder's name stays in the path.
TEST(Folders, SearchListsOnlyFilesThatCanHoldATable) {
  // Per the test's own comment, a folder name containing a backslash is treated as an ordinary
  // host name, not split into two folders.
  testsupport::TempDir dir;
  const std::filesystem::path d = dir.path();
  std::filesystem::create_directories(d / "a\\b");
  testsupport::writeFile(d / "a\\b" / "RIPROD.DBF", "x");
  std::filesystem::create_directories(d / "c");
  testsupport::writeFile(d / "c" / "riprod.dbf", "x");
  testsupport::writeFile(d / "c" / "RIPROD.DBF", "x");
  std::filesystem::create_directories(d / "ligado");
  std::filesystem::create_symlink(d / "c" / "RIPROD.DBF", d / "ligado" / "RIPROD.DBF");
  std::filesystem::create_directories(d / "solto");
  std::filesystem::create_symlink(d / "longe" / "RIPROD.DBF", d / "solto" / "RIPROD.DBF");
  std::filesystem::create_directories(d / "pasta" / "RIPROD.DBF");

  // The expected list leaves out "solto" (a link that leads nowhere) and "pasta" (a folder with
  // the table's name). Both case variants in "c" are listed, uppercase first.
  const std::vector<std::string> expected{
      (d / "a\\b" / "RIPROD.DBF").string(), (d / "c" / "RIPROD.DBF").string(),
      (d / "c" / "riprod.dbf").string(), (d / "ligado" / "RIPROD.DBF").string()};
  EXPECT_EQ(findFilesNamed(dir.str(), "RIPROD.DBF"), expected);

  // isLink looks at the dangling link itself, while isRegularFile follows it and finds nothing.
  EXPECT_TRUE(isLink((d / "solto" / "RIPROD.DBF").string()));
  EXPECT_FALSE(isRegularFile((d / "solto" / "RIPROD.DBF").string()));
  EXPECT_TRUE(isRegularFile((d / "ligado" / "RIPROD.DBF").string()));
  EXPECT_FALSE(isRegularFile((d / "pasta" / "RIPROD.DBF").string()));
  // Both case variants in "c" must come back for a mixed-case name, uppercase first.
  EXPECT_EQ(namesIgnoringCase((d / "c" / "Riprod.Dbf").string()),
            (std::vector<std::string>{(d / "c" / "RIPROD.DBF").string(), (d / "c" / "riprod.dbf").string()}));
}

}  // namespace
}  // namespace os
