// The Windows file layer: share modes of the system's exclusive and shared opens, LockFileEx
// locks given POSIX's meaning (locks inside a wider one of the same open, unlocking by range),
// the lock query that does not count an open's own locks, and the Windows error codes.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/os/files.h"
#include "platform/os/os_error.h"
#include "platform/os/share_mode.h"
#include "platform/runtime/error.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

constexpr std::uint64_t kBase = 1000000000ULL;

TEST(WindowsFiles, ErrorCodesPassThroughWithTheirKinds) {
  struct Case {
    unsigned long err;
    int code;
    rt::Status::Kind kind;
  };
  const Case cases[] = {{ERROR_FILE_NOT_FOUND, 2, rt::Status::Kind::NotFound},
                        {ERROR_PATH_NOT_FOUND, 3, rt::Status::Kind::PathNotFound},
                        {ERROR_ACCESS_DENIED, 5, rt::Status::Kind::AccessDenied},
                        {ERROR_SHARING_VIOLATION, 32, rt::Status::Kind::SharingViolation},
                        {ERROR_LOCK_VIOLATION, 33, rt::Status::Kind::LockViolation},
                        {ERROR_FILE_EXISTS, 80, rt::Status::Kind::Exists},
                        {ERROR_ALREADY_EXISTS, 80, rt::Status::Kind::Exists},
                        {ERROR_DISK_FULL, 112, rt::Status::Kind::DiskFull},
                        {ERROR_HANDLE_DISK_FULL, 112, rt::Status::Kind::DiskFull}};
  for (const Case& c : cases) {
    rt::Status s = statusFromWin32(c.err, "f");
    EXPECT_EQ(s.osCode(), c.code) << c.err;
    EXPECT_EQ(s.kind(), c.kind) << c.err;
  }
  EXPECT_TRUE(statusFromWin32(ERROR_SUCCESS, "f").isOk());
}

TEST(WindowsFiles, ExclusiveOpensShutOutEveryOtherOpenAndSharedOnesOnlyExclusiveOnes) {
  testsupport::TempDir dir;
  std::string p = (dir.path() / "T.DBF").string();
  ASSERT_TRUE(File::create(p));
  {
    auto mine = openExclusive(p, Access::ReadWrite);
    ASSERT_TRUE(mine);
    auto other = openShared(p, Access::Read);
    ASSERT_FALSE(other);
    EXPECT_EQ(other.status().osCode(), 32);
    EXPECT_EQ(other.status().kind(), rt::Status::Kind::SharingViolation);
    EXPECT_FALSE(openExclusive(p, Access::Read));
    EXPECT_TRUE(heldElsewhere(p));
    // The name may still be moved away from under an open table (the structure change does).
    ASSERT_TRUE(rename(p, (dir.path() / "TMP.DBF").string()));
    ASSERT_TRUE(rename((dir.path() / "TMP.DBF").string(), p));
  }
  EXPECT_FALSE(heldElsewhere(p));
  auto a = openShared(p, Access::ReadWrite);
  auto b = openShared(p, Access::Read);
  ASSERT_TRUE(a && b);
  auto refused = openExclusive(p, Access::Read);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.status().osCode(), 32);
  EXPECT_FALSE(heldElsewhere((dir.path() / "NONE.DBF").string()));
}

// A run that takes over a dead run's presence file opens it exclusively, writes it, then makes
// the share byte's lock a read lock: from then on others may read it, and still may not hold it.
TEST(WindowsFiles, AnExclusiveOpenWhoseShareByteIsMadeAReadLockBecomesShared) {
  testsupport::TempDir dir;
  std::string p = (dir.path() / "APP7.usr").string();
  testsupport::writeFile(dir.path() / "APP7.usr", "stale");
  auto mine = openExclusive(p, Access::ReadWrite);
  ASSERT_TRUE(mine);
  ASSERT_TRUE(mine->truncate(0));
  ASSERT_TRUE(mine->writeAt(0, "mine", 4));
  ASSERT_TRUE(mine->tryLock(kShareLockOffset, 1, false));
  EXPECT_EQ(testsupport::readFile(dir.path() / "APP7.usr"), "mine");
  auto reader = openShared(p, Access::Read);
  EXPECT_TRUE(reader);
  EXPECT_TRUE(heldElsewhere(p));
  EXPECT_FALSE(openExclusive(p, Access::Read));
  // The open still writes where it did.
  ASSERT_TRUE(mine->writeAt(4, "!", 1));
  EXPECT_EQ(testsupport::readFile(dir.path() / "APP7.usr"), "mine!");
  mine->close();
  reader->close();
  EXPECT_FALSE(heldElsewhere(p));
}

TEST(WindowsFiles, LocksInsideAWiderLockOfTheSameOpenAndUnlockingByRange) {
  testsupport::TempDir dir;
  std::string p = (dir.path() / "l.bin").string();
  auto a = File::create(p);
  auto b = File::open(p, Access::ReadWrite);
  ASSERT_TRUE(a && b);
  // The file lock, then the header lock inside it (an append under a file lock).
  ASSERT_TRUE(a->tryLock(kBase, kBase, true));
  ASSERT_TRUE(a->tryLock(kBase, 1, true));
  ASSERT_TRUE(a->tryLock(kBase + 7, 1, true));
  EXPECT_FALSE(b->tryLock(kBase + 5, 1, true));
  ASSERT_TRUE(a->unlock(kBase, 1));           // the header lock alone...
  EXPECT_FALSE(b->tryLock(kBase, 1, true));   // ...leaves the file lock whole
  ASSERT_TRUE(a->unlock(kBase, kBase));       // the file lock: what was granted inside it...
  EXPECT_FALSE(b->tryLock(kBase + 7, 1, true));  // ...stays held (record 7) when it can be
  EXPECT_TRUE(b->tryLock(kBase + 5, 1, true));
  ASSERT_TRUE(a->unlock(kBase + 7, 1));
  EXPECT_TRUE(b->tryLock(kBase + 7, 1, true));

  // A read lock of the share-mode byte made a write lock, and back when the other open reads.
  auto c = File::open(p, Access::ReadWrite);
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->tryLock(0x7FFFFFFF, 1, false));
  ASSERT_TRUE(c->tryLock(0x7FFFFFFF, 1, true));
  EXPECT_FALSE(a->tryLock(0x7FFFFFFF, 1, false));
  ASSERT_TRUE(c->unlock(0x7FFFFFFF, 1));
  EXPECT_TRUE(a->tryLock(0x7FFFFFFF, 1, false));
  // An upgrade refused keeps the read lock it had.
  ASSERT_TRUE(c->tryLock(0x7FFFFFFF, 1, false));
  EXPECT_FALSE(c->tryLock(0x7FFFFFFF, 1, true));
  EXPECT_FALSE(b->tryLock(0x7FFFFFFF, 1, true));
}

TEST(WindowsFiles, TheLockQueryCountsOnlyOtherOpens) {
  testsupport::TempDir dir;
  std::string p = (dir.path() / "q.bin").string();
  auto a = File::create(p);
  auto b = File::open(p, Access::ReadWrite);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(a->tryLock(kBase + 3, 1, true));
  ASSERT_TRUE(a->tryLock(kBase + 9, 1, false));
  EXPECT_FALSE(a->lockedByOthers(kBase, kBase).value());
  EXPECT_TRUE(b->lockedByOthers(kBase, kBase).value());
  EXPECT_TRUE(b->lockedByOthers(kBase + 9, 1).value());  // a read lock is a lock too
  EXPECT_FALSE(b->lockedByOthers(kBase + 4, 5).value());
  ASSERT_TRUE(b->tryLock(kBase + 5, 1, true));
  EXPECT_TRUE(a->lockedByOthers(kBase, kBase).value());
  EXPECT_FALSE(b->lockedByOthers(kBase + 4, 5).value());  // its own lock at +5 is not counted
  // The query takes nothing: the other open may still lock what was asked about.
  EXPECT_TRUE(b->tryLock(kBase + 4, 1, true));
  a->close();  // closing an open frees its locks at once
  EXPECT_TRUE(b->tryLock(kBase + 3, 1, true));
  EXPECT_FALSE(b->lockedByOthers(kBase, kBase).value());
}

}  // namespace
}  // namespace os
