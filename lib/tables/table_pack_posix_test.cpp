// Packing beside and swapping in: a process killed at any instant of GERAINDEX leaves the whole
// previous table or the whole packed one (memos included) under the table's name, once the
// interrupted swap is put right, and never a half-written index under an index's name; a full
// disk leaves the table as it was. Killed processes made by fork(), the file-size limit of
// setrlimit() and the readers python3-dbfread and Perl XBase run through a shell: built on
// Linux only (the tables GERAINDEX leaves alone are checked in table_pack_test.cpp).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "lib/tables/files_test_support.h"
#include "lib/tables/index_generation.h"
#include "lib/tables/index_run_test_support.h"
#include "lib/tables/index_test_support.h"
#include "lib/tables/table_pack.h"
#include "lib/tables/table_swap.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/error.h"
#include "platform/runtime/variables.h"
#include "tests/support/second_process.h"

namespace tables {
namespace {

namespace fs = std::filesystem;
using testing::dumpWithDbfread;
using testing::headerByte;
using testing::makeItems;
using testing::sortedKeys;
using testing::walkWithPerl;
using testing::withoutDeleted;
using testsupport::readFile;
using testsupport::writeFile;

class TablePack : public testing::PackFolder {
 protected:
  // Runs GERAINDEX in a second process stopped by SIGKILL where `arm` says.
  void killedRun(const std::function<void()>& arm, std::optional<std::chrono::microseconds> after = std::nullopt) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      arm();
      generateIndexes("riitem", {{"riitem", "PRODUTO", ""}, {"riitem2", "DTOS(DATA)+PRODUTO", ""}});
      _exit(0);
    }
    if (after) {
      std::this_thread::sleep_for(*after);
      kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
  }

  // After the interrupted swap is put right: the whole previous table or the whole packed
  // one, and each index file either absent or complete.
  void expectWholeTable(const std::vector<std::string>& before, const std::string& what) {
    ASSERT_TRUE(recoverInterruptedSwap()) << what;
    EXPECT_FALSE(fs::exists(path("TMP.SWP"))) << what;
    const std::vector<std::string> now = dumpWithDbfread(path("riitem.dbf"));
    EXPECT_TRUE(now == before || now == withoutDeleted(before)) << what << ": " << now.size() << " lines";
    EXPECT_EQ(headerByte(path("riitem.dbf"), 29), testing::kCodePage850Mark) << what;
    for (const auto& [file, key] : {std::pair{"riitem.NTX", "PRODUTO"}, std::pair{"riitem2.NTX", "DTOS(DATA)+PRODUTO"}}) {
      if (!fs::exists(path(file))) continue;
      // A complete index of whichever table it was built on: the previous or the packed one.
      const auto walked = walkWithPerl(path(file));
      EXPECT_TRUE(walked.size() == before.size() - 1 || walked.size() == withoutDeleted(before).size() - 1 ||
                  walked == sortedKeys(path("riitem.dbf"), key))
          << what << ": " << file << " holds " << walked.size() << " keys";
    }
  }

};

// The packed table keeps its name exactly as it was (lower case here), its header bytes and
// its memos; the previous files stay as TMP.DBF / TMP.DBT.
TEST_F(TablePack, KeepsNameCaseHeaderAndMemos) {
  makeItems(path("riitem.dbf"), 200);
  const std::vector<std::string> before = dumpWithDbfread(path("riitem.dbf"));
  const std::string oldDbf = readFile(path("riitem.dbf"));
  generateIndexes("riitem", {{"riitem", "PRODUTO", ""}});
  EXPECT_TRUE(handler_.records.empty());
  EXPECT_EQ(dumpWithDbfread(path("riitem.dbf")), withoutDeleted(before));
  EXPECT_TRUE(fs::exists(path("riitem.dbt")));
  EXPECT_FALSE(fs::exists(path("RIITEM.DBF")));
  EXPECT_FALSE(fs::exists(path("RIITEM.DBT")));
  const std::string newDbf = readFile(path("riitem.dbf"));
  const std::size_t headerLength = 32 + 32 * 4 + 1;
  // The header as it was, but the record count (offset 4) and the date (offsets 1-3).
  EXPECT_EQ(newDbf.substr(8, headerLength - 8), oldDbf.substr(8, headerLength - 8));
  EXPECT_EQ(readFile(path("TMP.DBF")), oldDbf);
  EXPECT_EQ(walkWithPerl(path("riitem.NTX")), sortedKeys(path("riitem.dbf"), "PRODUTO"));
}

// A disk that fills while the packed copy is written: the error reaches the handler, the table
// stays exactly as it was and the partial copy is removed.
TEST_F(TablePack, FullDiskDuringTheCopyLeavesTheTable) {
  makeItems(path("riitem.dbf"), 3000);
  const std::string dbf = readFile(path("riitem.dbf")), dbt = readFile(path("riitem.dbt"));
  ASSERT_GT(dbf.size(), 64u * 1024);
  const int code = testsupport::inChild([] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    int writeErrors = 0;
    rt::installErrorHandler([&](rt::ErrorRecord& e) {
      if (e.genCode == static_cast<int>(rt::ErrorCode::Write)) ++writeErrors;
      return rt::HandlerAnswer::fallBack();
    });
    generateIndexes("riitem", {{"riitem", "PRODUTO", ""}});
    return writeErrors > 0 ? 0 : 1;
  });
  EXPECT_EQ(code, 0) << "the full disk reached the error handler";
  EXPECT_EQ(readFile(path("riitem.dbf")), dbf);
  EXPECT_EQ(readFile(path("riitem.dbt")), dbt);
  EXPECT_FALSE(fs::exists(path("TMP.SWP")));
  for (const auto& e : fs::directory_iterator(folder_.dir().path())) {
    const std::string name = e.path().filename().string();
    EXPECT_FALSE(name.rfind("TM", 0) == 0 && name != "TMP.SWP") << "left behind: " << name;
  }
}

struct SwapKill {
  const char* what;
  char step;
};

class TablePackKilledInSwap : public TablePack, public ::testing::WithParamInterface<SwapKill> {};

TEST_P(TablePackKilledInSwap, LeavesTheWholeOldOrTheWholePackedTable) {
  makeItems(path("riitem.dbf"), 300);
  const std::vector<std::string> before = dumpWithDbfread(path("riitem.dbf"));
  const char step = GetParam().step;
  killedRun([step] {
    observeSwap([step](char s) {
      if (s == step) raise(SIGKILL);
    });
  });
  expectWholeTable(before, GetParam().what);
}

TEST_F(TablePack, KilledWhileCopyingOrBeforeTheSwap) {
  makeItems(path("riitem.dbf"), 3000);
  const std::vector<std::string> before = dumpWithDbfread(path("riitem.dbf"));
  const std::string dbf = readFile(path("riitem.dbf"));
  for (char point : {'p', 'w'}) {
    killedRun([point] {
      observePack([point](char p) {
        if (p == point) raise(SIGKILL);
      });
    });
    expectWholeTable(before, std::string("killed at ") + point);
    EXPECT_EQ(readFile(path("riitem.dbf")), dbf) << "the table itself was never written";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryStep, TablePackKilledInSwap,
                         ::testing::Values(SwapKill{"journal_written", '0'}, SwapKill{"after_a", 'a'},
                                           SwapKill{"after_b", 'b'}, SwapKill{"after_c", 'c'},
                                           SwapKill{"after_d", 'd'}),
                         [](const auto& info) { return std::string(info.param.what); });

// SIGKILL at random instants of the whole run (copy, swap, index builds).
TEST_F(TablePack, KilledAtRandomInstants) {
  makeItems(path("riitem.dbf"), 6000);
  const std::vector<std::string> before = dumpWithDbfread(path("riitem.dbf"));
  const std::string dbf = readFile(path("riitem.dbf")), dbt = readFile(path("riitem.dbt"));
  // How long a whole run takes here, so that the kills fall inside it.
  const auto start = std::chrono::steady_clock::now();
  killedRun([] {});
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  std::mt19937 random(20261215);
  for (int i = 0; i < 8; ++i) {
    for (const char* f : {"riitem.dbf", "riitem.dbt", "riitem.NTX", "riitem2.NTX", "TMP.DBF", "TMP.DBT", "TMP.SWP"})
      fs::remove(path(f));
    writeFile(path("riitem.dbf"), dbf);
    writeFile(path("riitem.dbt"), dbt);
    const auto delay = std::chrono::microseconds(std::uniform_int_distribution<long long>(0, whole.count())(random));
    killedRun([] {}, delay);
    expectWholeTable(before, "killed after " + std::to_string(delay.count()) + " us");
  }
}

}  // namespace
}  // namespace tables
