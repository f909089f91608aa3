// Sharing between processes: real second processes open, lock and append the same table while
// this one tries the same; expected success or refusal per pair.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>

#include "platform/runtime/settings.h"
#include "platform/tablestore/test_helpers.h"
#include "tests/support/second_process.h"
#include "tests/support/table_holds.h"
#include "tests/support/temp_dir.h"

namespace ts {
namespace {

using testing::StoreTest;

using testsupport::Holder;
using testsupport::runInSecondProcess;
using testsupport::tableHold;

// A second process's store answers errors with the default and compiles keys as the tests do.
void quietStore() {
  if (!rt::hasExpressionCompiler()) rt::installExpressionCompiler(testing::fakeCompile);
  rt::installErrorHandler([](rt::ErrorRecord&) { return rt::HandlerAnswer::fallBack(); });
}

SECOND_PROCESS_ACTION(holdTable) { return testsupport::holdTable(args); }

// Changes record 3 of the table args[0] under its lock, then appends 200 records (QTD 1000 on).
SECOND_PROCESS_ACTION(changeAndAppend) {
  quietStore();
  if (!store().open({args.at(0), "", OpenMode::Shared})) return 1;
  WorkArea& c = *store().currentArea();
  c.goTo(3);
  if (!c.lockRecord() || !c.fieldPut("CODIGO", rt::Value("FILHO"))) return 2;
  c.unlockAll();
  for (int i = 0; i < 200; ++i) {
    while (!c.appendBlank()) {
    }
    c.fieldPut("QTD", rt::Value(1000 + i));
  }
  c.unlockAll();
  store().closeAll();
  return 0;
}

// Appends two records (QTD 100 and 101) to the table args[0].
SECOND_PROCESS_ACTION(appendTwo) {
  quietStore();
  if (!store().open({args.at(0), "", OpenMode::Shared})) return 1;
  WorkArea& c = *store().currentArea();
  for (int i = 0; i < 2; ++i) {
    if (!c.appendBlank() || !c.fieldPut("QTD", rt::Value(100 + i))) return 2;
    c.unlockAll();
  }
  store().closeAll();
  return 0;
}

// Appends 300 records (CODIGO K1000 on) to the table args[0] with its index QTD attached.
SECOND_PROCESS_ACTION(appendIndexed) {
  quietStore();
  if (!store().open({args.at(0), "", OpenMode::Shared}) || !store().currentArea()->attachIndex("QTD")) return 1;
  WorkArea& c = *store().currentArea();
  for (int i = 0; i < 300; ++i) {
    if (!c.appendBlank()) return 2;
    c.fieldPut("CODIGO", rt::Value("K" + std::to_string(1000 + i)));
    c.unlockAll();
  }
  store().closeAll();
  return 0;
}

// The kinds of byte-range lock another program may take on a file without our share byte.
#ifdef _WIN32
const char* const kForeignLockKinds[] = {"LockFileEx"};
#else
const char* const kForeignLockKinds[] = {"description", "classic"};
#endif

// Locks args[2] bytes of the file args[0] from offset args[1] for writing, as a program that
// knows nothing of our share byte would (args[3] one of kForeignLockKinds); the file stays open.
SECOND_PROCESS_ACTION(lockBytes) {
  const std::uint64_t offset = std::stoull(args.at(1)), length = std::stoull(args.at(2));
#ifdef _WIN32
  HANDLE h = ::CreateFileA(args.at(0).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return ::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, static_cast<DWORD>(length),
                      static_cast<DWORD>(length >> 32), &at)
             ? 0
             : 2;
#else
  const int command = args.at(3) == "classic" ? F_SETLK : F_OFD_SETLK;
  int fd = ::open(args.at(0).c_str(), O_RDWR);
  if (fd < 0) return 1;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  return ::fcntl(fd, command, &fl) == 0 ? 0 : 2;
#endif
}

class LockTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    path = (dir.path() / "SHARED").string();
    ASSERT_TRUE(store().create(path, {{"CODIGO", 'C', 8, 0}, {"QTD", 'N', 6, 0}}));
    ASSERT_TRUE(store().open({path, "", OpenMode::Exclusive}));
    for (int i = 1; i <= 5; ++i) {
      store().currentArea()->appendBlank();
      store().currentArea()->fieldPut("QTD", rt::Value(i));
    }
    store().closeAll();
  }
  bool openAs(OpenMode mode, const std::string& alias = "") { return store().open({path, alias, mode}); }
  testsupport::TempDir dir;
  std::string path;
};

TEST_F(LockTest, ExclusiveAndSharedOpensAcrossProcesses) {
  struct Case {
    OpenMode holder, mine;
    bool opens;
  };
  const Case cases[] = {
      {OpenMode::Exclusive, OpenMode::Shared, false}, {OpenMode::Exclusive, OpenMode::Exclusive, false},
      {OpenMode::Exclusive, OpenMode::ReadOnly, false}, {OpenMode::Shared, OpenMode::Exclusive, false},
      {OpenMode::Shared, OpenMode::Shared, true},       {OpenMode::ReadOnly, OpenMode::Shared, true},
  };
  for (const Case& c : cases) {
    Holder other("holdTable", tableHold(path, c.holder));
    ASSERT_TRUE(other.held());
    EXPECT_TRUE(store().inUseElsewhere(path));
    errors.clear();
    bool opened = openAs(c.mine);
    EXPECT_EQ(opened, c.opens) << static_cast<int>(c.holder) << " then " << static_cast<int>(c.mine);
    if (!c.opens) {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].genCode, 21);
      EXPECT_EQ(errors[0].osCode, 32);
      EXPECT_TRUE(errors[0].canDefault);
      EXPECT_TRUE(store().netErr());
    }
    store().closeAll();
  }
  EXPECT_FALSE(store().inUseElsewhere(path));
}

TEST_F(LockTest, TwoOpensInOneProcessBehaveAsTwoWorkstations) {
  ASSERT_TRUE(openAs(OpenMode::Shared, "A"));
  WorkArea& a = *store().currentArea();
  ASSERT_TRUE(openAs(OpenMode::Shared, "B"));
  WorkArea& b = *store().currentArea();
  a.goTo(2);
  EXPECT_TRUE(a.lockRecord());
  EXPECT_FALSE(b.lockRecord(2));
  EXPECT_TRUE(b.lockRecord(3));
  EXPECT_FALSE(a.lockFile());
  b.unlockAll();
  EXPECT_FALSE(b.lockFile());  // a still holds record 2
  store().close(store().areaOf("A"));  // closing one open leaves the other's locks alone
  EXPECT_TRUE(b.lockFile());
  EXPECT_FALSE(openAs(OpenMode::Exclusive, "C"));
}

TEST_F(LockTest, RecordFileAndAppendLocksAgainstAnotherProcess) {
  {
    Holder other("holdTable", tableHold(path, OpenMode::Shared, {"2", "4"}));
    ASSERT_TRUE(other.held());
    ASSERT_TRUE(openAs(OpenMode::Shared));
    WorkArea& w = *store().currentArea();
    EXPECT_FALSE(w.lockRecord(2));
    EXPECT_FALSE(w.lockRecord(4));
    EXPECT_TRUE(w.lockRecord(3));
    EXPECT_FALSE(w.lockFile());
    EXPECT_TRUE(w.appendBlank());  // appending is not blocked by record locks
    EXPECT_EQ(w.recNo(), 6u);
    store().closeAll();
  }
  {
    Holder other("holdTable", tableHold(path, OpenMode::Shared, {"file"}));
    ASSERT_TRUE(other.held());
    ASSERT_TRUE(openAs(OpenMode::Shared));
    WorkArea& w = *store().currentArea();
    EXPECT_FALSE(w.lockRecord(1));
    errors.clear();
    store().setNetErr(false);
    EXPECT_FALSE(w.appendBlank());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].genCode, 40);
    EXPECT_TRUE(errors[0].canDefault);
    EXPECT_TRUE(store().netErr());
    EXPECT_EQ(w.recCount(), 6u);
    store().closeAll();
  }
}

TEST_F(LockTest, ChangesAndAppendsOfOneProcessReachTheOther) {
  ASSERT_TRUE(openAs(OpenMode::Shared));
  WorkArea& w = *store().currentArea();
  const int rc = runInSecondProcess("changeAndAppend", {path});
  // Appends after the other process's: every record is there once.
  for (int i = 0; i < 50; ++i) {
    while (!w.appendBlank()) {
    }
    w.fieldPut("QTD", rt::Value(2000 + i));
  }
  w.unlockAll();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(w.recCount(), 255u);
  w.goTo(3);
  EXPECT_EQ(w.fieldGet("CODIGO").text(), "FILHO   ");
  int child = 0, mine = 0;
  for (w.goTop(); !w.eof(); w.skip()) {
    double q = w.fieldGet("QTD").num().value;
    child += q >= 1000 && q < 2000;
    mine += q >= 2000;
  }
  EXPECT_EQ(child, 200);
  EXPECT_EQ(mine, 50);
}

// A read-only walk keeps the record count it read until it passes the last record it knows:
// records another process appends meanwhile are still reached, also past records the walk
// hides (deleted, with SET DELETED on).
TEST_F(LockTest, AWalkReachesRecordsAppendedMeanwhile) {
  ASSERT_TRUE(openAs(OpenMode::Exclusive));
  store().currentArea()->goTo(5);
  store().currentArea()->deleteRecord();
  store().closeAll();
  rt::ScopedSetting hide(rt::SetId::Deleted, rt::Value(true));
  ASSERT_TRUE(openAs(OpenMode::ReadOnly));
  WorkArea& w = *store().currentArea();
  w.goTop();
  for (int i = 1; i < 4; ++i) w.skip();
  ASSERT_EQ(w.recNo(), 4u);
  const int rc = runInSecondProcess("appendTwo", {path});
  ASSERT_EQ(rc, 0);
  std::vector<std::uint32_t> reached;
  for (w.skip(); !w.eof(); w.skip()) reached.push_back(w.recNo());
  EXPECT_EQ(reached, (std::vector<std::uint32_t>{6, 7}));
  EXPECT_EQ(w.recCount(), 7u);
}

TEST_F(LockTest, SharedIndexesSeeTheOtherProcessKeys) {
  ASSERT_TRUE(openAs(OpenMode::Exclusive));
  ASSERT_TRUE(store().currentArea()->createIndex({"QTD", "CODIGO"}));
  store().closeAll();
  const int rc = runInSecondProcess("appendIndexed", {path});
  EXPECT_EQ(rc, 0);
  ASSERT_TRUE(openAs(OpenMode::Shared));
  WorkArea& w = *store().currentArea();
  ASSERT_TRUE(w.attachIndex("QTD"));
  EXPECT_TRUE(w.seek(rt::Value("K1299")));
  int n = 0;
  std::string last;
  for (w.goTop(); !w.eof(); w.skip(), ++n) {
    EXPECT_LE(last, w.fieldGet("CODIGO").text());
    last = w.fieldGet("CODIGO").text();
  }
  EXPECT_EQ(n, 305);
}

// Another program that locks a record, the header or the whole file without our share-mode
// byte is still using the table: an exclusive open (the structure change's hold) must wait for
// it, with locks of every kind the system has (on Linux open-file-description and classic
// per-process ones), while shared opens go on as before.
TEST_F(LockTest, ExclusiveOpenWaitsForLocksOfProgramsWithoutTheShareByte) {
  struct Case {
    const char* what;
    std::uint64_t offset, length;
  };
  const Case cases[] = {{"record 5", 1000000005, 1}, {"header", 1000000000, 1}, {"file", 1000000000, 1000000000}};
  const std::string file = path + ".DBF";
  for (const char* kind : kForeignLockKinds) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + " (" + kind + ")";
      Holder other("lockBytes", {file, std::to_string(c.offset), std::to_string(c.length), kind});
      ASSERT_TRUE(other.held()) << what;
      EXPECT_TRUE(store().inUseElsewhere(path)) << what;
      errors.clear();
      EXPECT_FALSE(openAs(OpenMode::Exclusive)) << what;
      ASSERT_EQ(errors.size(), 1u) << what;
      EXPECT_EQ(errors[0].osCode, 32) << what;
      EXPECT_TRUE(store().netErr()) << what;
      EXPECT_TRUE(openAs(OpenMode::Shared)) << what;
      store().closeAll();
      other.release();
      EXPECT_TRUE(openAs(OpenMode::Exclusive)) << what;
      store().closeAll();
    }
  }
}

// An open that took its share lock on a file that was swapped away meanwhile (renamed aside by a
// structure change while the open waited) opens the file now under the name instead.
TEST_F(LockTest, OpenOfAFileSwappedAwayBeforeItsLockTakesTheNewFile) {
  namespace fs = std::filesystem;
  const std::string other = (dir.path() / "REBUILT").string();
  ASSERT_TRUE(store().create(other, {{"CODIGO", 'C', 20, 0}, {"QTD", 'N', 6, 0}}));
  int swaps = 0;
  observeOpenBeforeLock([&](const std::string& opened) {
    if (swaps++ || opened != path + ".DBF") return;
    fs::rename(path + ".DBF", (dir.path() / "TMP.DBF").string());
    fs::rename(other + ".DBF", path + ".DBF");
  });
  const bool opened = openAs(OpenMode::Shared);
  observeOpenBeforeLock({});
  ASSERT_TRUE(opened);
  WorkArea& w = *store().currentArea();
  EXPECT_EQ(w.recCount(), 0u) << "the set-aside file was opened";
  EXPECT_EQ(w.structure()[0].length, 20);
}

}  // namespace
}  // namespace ts
