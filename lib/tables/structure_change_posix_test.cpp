// The structure change where POSIX processes and file systems come in: a process killed at
// every step of the copy and the swap, a full disk (the file-size limit of setrlimit()),
// other workstations (fork()ed processes) opening the table or running a change of their own
// meanwhile, a table on a second file system (/dev/shm), the case of each file's name kept,
// names that differ only in case, a symbolic link and a backslash inside a folder's name.
// Windows has no fork() and no file-size limit, and its file system tells no case apart (the
// names it logs are the upper-case ones), so this file is built on Linux only.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "lib/tables/structure_change.h"
#include "lib/tables/structure_change_test_support.h"
#include "lib/tables/table_open.h"
#include "lib/tables/table_swap.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/error.h"
#include "platform/runtime/variables.h"
#include "platform/tablestore/table_store.h"
#include "tests/support/second_process.h"
#include "tests/support/temp_dir.h"

namespace tables {
namespace {

namespace fs = std::filesystem;
using namespace swap_testing;
using testsupport::readFile;


// A table on another file system than the working folder (another drive, on the system's
// workstations): its rename to TMP.DBF cannot be done; after "Cancelar" the table is untouched
// and the rebuilt table stays under its temporary name.
TEST_F(StructureChangeCancelled, TableOnAnotherFileSystemStaysAsItWas) {
  const fs::path other = fs::path("/dev/shm") / ("ampliar-test-" + std::to_string(::getpid()));
  struct stat here {}, there {};
  if (::stat("/dev/shm", &there) != 0 || ::stat(dir_.str().c_str(), &here) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  fs::create_directories(other);
  struct Cleanup {
    fs::path p;
    ~Cleanup() { fs::remove_all(p); }
  } cleanup{other};
  makeItemTable((other / "RIITEM.DBF").string());
  const std::string oldDbf = readFile(other / "RIITEM.DBF");
  const std::string oldDbt = readFile(other / "RIITEM.DBT");

  EXPECT_FALSE(widen((other / "RIITEM").string(), 20));

  EXPECT_EQ(readFile(other / "RIITEM.DBF"), oldDbf);
  EXPECT_EQ(readFile(other / "RIITEM.DBT"), oldDbt);
  EXPECT_FALSE(fs::exists("TMP.SWP"));
  EXPECT_FALSE(fs::exists("TMP.DBF"));
  bool rebuiltKept = false;
  for (const auto& e : fs::directory_iterator(dir_.path()))
    rebuiltKept |= e.path().filename().string().rfind("TM", 0) == 0 && e.path().extension() == ".DBF";
  EXPECT_TRUE(rebuiltKept) << "the rebuilt table stays under its temporary name";
  std::vector<std::string> lines = logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Erro ao renomear " + (other / "RIITEM.DBF").string() + " para TMP.DBF"),
            lines.end());
}

// A write that fails during the copy (the file-size limit here, as a full disk would) goes to
// the error handler; the table stays as it was under its name and nothing is swapped.
TEST_F(StructureChange, WriteFailureDuringTheCopyLeavesTheTableAsItWas) {
  makeItemTable(tableFile(), 3000);
  const std::vector<Row> before = readRows(tableFile());
  const std::string oldDbf = readFile(tableFile());
  ASSERT_GT(oldDbf.size(), 128u * 1024);

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{128 * 1024, 128 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    int writeErrors = 0;
    rt::installErrorHandler([&](rt::ErrorRecord& e) {
      if (e.genCode == static_cast<int>(rt::ErrorCode::Write)) ++writeErrors;
      return rt::HandlerAnswer::fallBack();
    });
    const bool changed = widen("RIITEM", 20);
    _exit(changed ? 1 : writeErrors > 0 ? 0 : 2);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as changed, 2: no write error reached the handler";

  EXPECT_EQ(readFile(tableFile()), oldDbf);
  expectSameRows(before, readRows(tableFile()));
  EXPECT_FALSE(fs::exists("TMP.SWP"));
  EXPECT_NE(readFile("MANUT.LOG").find("Tamanho incompativel"), std::string::npos);
}

// A process killed at any point of the copy or the swap loses nothing: the next structure
// change finds the interrupted swap and completes or undoes it.
struct KillPoint {
  const char* what;
  char swapStep;          // 0: during the copy
  std::uint64_t record;   // the copy's record at which to stop
};

class StructureChangeKilled : public StructureChange, public ::testing::WithParamInterface<KillPoint> {};

TEST_P(StructureChangeKilled, NextChangeFindsEverything) {
  const KillPoint point = GetParam();
  makeItemTable(tableFile());
  const std::vector<Row> before = readRows(tableFile());

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (point.swapStep)
      observeSwap([&](char step) {
        if (step == point.swapStep) raise(SIGKILL);
      });
    rt::Value request = rt::list("PRODUTO", "C", 20, 0);
    StructureChangeOptions options;
    options.allowWiden = true;
    if (!point.swapStep)
      options.progress = [&] {
        if (rt::variables().get(kCopiedCounter).asInt() == static_cast<long long>(point.record)) raise(SIGKILL);
      };
    changeStructure("RIITEM", request, options);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << point.what;

  // The next change of any table first puts the interrupted one right; this one then widens.
  ASSERT_TRUE(widen("RIITEM", 20)) << point.what;
  expectSameRows(before, readRows(tableFile()));
  EXPECT_EQ(structureOf(tableFile())[1].length, 20) << point.what;
  EXPECT_FALSE(fs::exists("TMP.SWP"));
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, StructureChangeKilled,
    ::testing::Values(KillPoint{"first record of the copy", 0, 1}, KillPoint{"middle of the copy", 0, 20},
                      KillPoint{"last record of the copy", 0, 40}, KillPoint{"journal written", '0', 0},
                      KillPoint{"after a", 'a', 0}, KillPoint{"after b", 'b', 0}, KillPoint{"after c", 'c', 0},
                      KillPoint{"after d", 'd', 0}),
    [](const auto& info) {
      std::string n = info.param.what;
      for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

TEST_F(StructureChange, InterruptedSwapIsNeverCoveredByAnEmptyTable) {
  makeItemTable(tableFile());
  const std::vector<Row> before = readRows(tableFile());
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    observeSwap([](char step) {
      if (step == 'b') raise(SIGKILL);  // the table's name now holds nothing
    });
    widen("RIITEM", 20);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_FALSE(fs::exists(tableFile()));
  // Another table's change comes first: it must not create an empty RIITEM, and must put the
  // interrupted swap right.
  ASSERT_TRUE(widen("LIITEM", 20));
  expectSameRows(before, readRows(tableFile()));
}

// A one-way pipe between the test and a forked process. Reads are bounded, so that a fault
// shows as a failed expectation instead of a test that never ends.
class Signal {
 public:
  Signal() { EXPECT_EQ(pipe(fds_), 0); }
  ~Signal() {
    close(fds_[0]);
    close(fds_[1]);
  }
  void send(char c) { (void)!write(fds_[1], &c, 1); }
  // The next character sent, or 0 when none came within `seconds`.
  char receive(int seconds = 60) {
    pollfd p{fds_[0], POLLIN, 0};
    char c = 0;
    if (poll(&p, 1, seconds * 1000) == 1) (void)!read(fds_[0], &c, 1);
    return c;
  }

 private:
  int fds_[2] = {-1, -1};
};

// Waits for a forked process; one still running after `seconds` is killed (exit code -1).
int waitFor(pid_t child, int seconds = 60) {
  for (int tenths = 0; tenths < seconds * 10; ++tenths) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    pollfd none{-1, 0, 0};
    poll(&none, 0, 100);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return -1;
}

// A forked run widening RIITEM to 20 that pauses at swap step `step`: it sends 'p' on `paused`
// and goes on once `resume` receives. Returns once it is paused; -1 when it could not be
// started or did not pause.
pid_t widenPausedAt(char step, Signal& paused, Signal& resume) {
  pid_t child = fork();
  if (child == 0) {
    observeSwap([&](char at) {
      if (at != step) return;
      paused.send('p');
      resume.receive();
    });
    _exit(widen("RIITEM", 20) ? 0 : 1);
  }
  if (child > 0 && paused.receive() != 'p') {
    waitFor(child, 1);
    return -1;
  }
  return child;
}

// Programs open the table by the names its files have: the rebuilt files take exactly those.
TEST_F(StructureChange, RebuiltFilesKeepTheNamesTheTableHad) {
  const struct {
    const char* table;
    const char* memo;
  } cases[] = {{"riitem.dbf", "riitem.dbt"},
               {"Riitem.Dbf", "Riitem.Dbt"},
               {"RIITEM.DBF", "riitem.dbt"},
               {"riitem.DBF", "RIITEM.dbt"}};
  int n = 0;
  for (const auto& c : cases) {
    const fs::path folder = dir_.path() / ("caso" + std::to_string(++n));
    fs::create_directories(folder);
    makeItemTable((folder / "FEITA.DBF").string());
    fs::rename(folder / "FEITA.DBF", folder / c.table);
    fs::rename(folder / "FEITA.DBT", folder / c.memo);
    const std::vector<Row> before = readRows((folder / c.table).string());
    ASSERT_FALSE(before.empty());

    ASSERT_TRUE(widen((folder / "RIITEM").string(), 20)) << c.table;

    EXPECT_EQ(namesIn(folder), (std::set<std::string>{c.table, c.memo})) << c.table;
    expectSameRows(before, readRows((folder / c.table).string()));
    EXPECT_EQ(structureOf((folder / c.table).string())[1].length, 20) << c.table;
  }
  // A table that gets its first memo field: the memo file is named like the table file.
  const fs::path folder = dir_.path() / "semmemo";
  fs::create_directories(folder);
  ASSERT_TRUE(ts::store().create((folder / "riprod.dbf").string(), {{"CODIGO", 'C', 14, 0}}));
  rt::Value request = rt::list("OBS", "M", 10, 0);
  ASSERT_TRUE(changeStructure((folder / "RIPROD").string(), request, {}));
  EXPECT_EQ(namesIn(folder), (std::set<std::string>{"riprod.dbf", "riprod.dbt"}));
}

// RIITEM.DBF and riitem.dbf are two tables on this file system: changing one leaves the other
// byte for byte, memo file included.
TEST_F(StructureChange, CaseTwinsAreTwoTables) {
  makeItemTable(tableFile());
  makeItemTable((dir_.path() / "riitem.dbf").string(), 12);
  ASSERT_TRUE(fs::exists(dir_.path() / "riitem.dbt"));
  const std::string twinDbf = readFile(dir_.path() / "riitem.dbf");
  const std::string twinDbt = readFile(dir_.path() / "riitem.dbt");
  const std::vector<Row> before = readRows(tableFile());

  ASSERT_TRUE(widen("RIITEM", 20));

  expectSameRows(before, readRows(tableFile()));
  EXPECT_EQ(structureOf(tableFile())[1].length, 20);
  EXPECT_EQ(readFile(dir_.path() / "riitem.dbf"), twinDbf);
  EXPECT_EQ(readFile(dir_.path() / "riitem.dbt"), twinDbt);
}

// When the twins leave no way to tell which table is meant, both are left alone and MANUT.LOG
// says why.
TEST_F(StructureChange, CaseTwinsWithoutTheExactNameAreLeftAlone) {
  const std::string d = dir_.path().string() + "/";
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> renames;  // made from RIITEM.DBF/.DBT
    std::vector<std::string> named;                            // listed in the log line
  } cases[] = {
      {"twin tables",
       {{"RIITEM.DBF", "riitem.dbf"},
        {"RIITEM.DBT", "riitem.dbt"},
        {"SEGUNDA.DBF", "Riitem.dbf"},
        {"SEGUNDA.DBT", "Riitem.dbt"}},
       {d + "Riitem.dbf", d + "riitem.dbf"}},
      {"twin memo files",
       {{"RIITEM.DBF", "Riitem.dbf"}, {"RIITEM.DBT", "riitem.dbt"}, {"SEGUNDA.DBT", "RIITEM.DBT"}},
       {d + "RIITEM.DBT", d + "riitem.dbt"}},
  };
  for (const auto& c : cases) {
    clearFolder(dir_.path());
    makeItemTable(tableFile());
    makeItemTable((dir_.path() / "SEGUNDA.DBF").string(), 7);
    for (const auto& [from, to] : c.renames) fs::rename(dir_.path() / from, dir_.path() / to);
    fs::remove(dir_.path() / "SEGUNDA.DBF");
    const auto files = folderBytes(dir_.path());

    EXPECT_FALSE(widen("RIITEM", 20)) << c.what;

    EXPECT_EQ(folderBytes(dir_.path()), files) << c.what;
    const std::string expected =
        "Tabela RIITEM não alterada: arquivos cujos nomes diferem só em maiúsculas/minúsculas ("_cp850.str() +
        c.named[0] + ", " + c.named[1] + ")";
    EXPECT_EQ(logLines().back(), expected) << c.what;
  }
}


// A table name held by a link that leads nowhere: creating the "missing" table would write a
// file wherever the link points.
TEST_F(StructureChange, NoTableIsCreatedThroughALink) {
  fs::create_directories(dir_.path() / "longe");
  fs::create_symlink(dir_.path() / "longe" / "NOVA.DBF", tableFile());

  EXPECT_FALSE(widen("RIITEM", 20));

  EXPECT_FALSE(fs::exists(dir_.path() / "longe" / "NOVA.DBF"));
  EXPECT_TRUE(fs::is_symlink(tableFile()));
  EXPECT_EQ(logLines().back(),
            "Tabela RIITEM não criada: "_cp850.str() + tableFile() + " é um link simbólico"_cp850.str());
}

// A file a folder listing found is used exactly as listed: a backslash in a folder's name is
// part of the name here, not a separator to translate.
TEST_F(StructureChange, ListedFileIsUsedAsListed) {
  const fs::path folder = dir_.path() / "loja\\1";
  fs::create_directories(folder);
  const std::string file = (folder / "RIPROD.DBF").string();
  makeItemTable(file);
  const std::vector<Row> before = readRows(file);

  // Named by the system's rules, the backslash separates folders: no such table there, and
  // none is created over the one that is.
  const std::string old = readFile(file);
  EXPECT_FALSE(widen((folder / "RIPROD").string(), 20));
  EXPECT_EQ(readFile(file), old);
  EXPECT_FALSE(fs::exists(dir_.path() / "loja"));

  rt::Value request = rt::list("PRODUTO", "C", 20, 0);
  StructureChangeOptions listed;
  listed.allowWiden = true;
  listed.tableFile = file;
  ASSERT_TRUE(changeStructure((folder / "RIPROD").string(), request, listed));
  expectSameRows(before, readRows(file));
  EXPECT_EQ(structureOf(file)[1].length, 20);
  EXPECT_EQ(namesIn(folder), (std::set<std::string>{"RIPROD.DBF", "RIPROD.DBT"}));

  // A listed file gone by the time the change runs is not created again.
  fs::remove(file);
  EXPECT_FALSE(changeStructure((folder / "RIPROD").string(), request, listed));
  EXPECT_FALSE(fs::exists(file));
}


// Another workstation that opens the table while the swap runs is refused (as by any exclusive
// holder) until the swap is done, and then writes into the new table: nothing lands in the
// file that is being set aside, nor in a new table whose memo file is not in place yet.
class StructureChangeHeldDuringSwap : public StructureChange, public ::testing::WithParamInterface<char> {};

TEST_P(StructureChangeHeldDuringSwap, AnotherWorkstationWritesIntoTheNewTable) {
  makeItemTable(tableFile());
  const std::vector<Row> before = readRows(tableFile());
  Signal paused, resume;
  const pid_t child = widenPausedAt(GetParam(), paused, resume);
  ASSERT_GT(child, 0);

  std::vector<rt::ErrorRecord> errors;
  rt::ErrorHandler previous = rt::installErrorHandler([&](rt::ErrorRecord& e) {
    errors.push_back(e);
    return rt::HandlerAnswer::fallBack();
  });
  ts::TableStore& store = ts::store();
  auto appendMarked = [&] {
    ts::WorkArea* w = store.area(store.areaOf("OUTRO"));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->appendBlank());
    w->fieldPut("REGISTRO", rt::Value("OUTRO"));
    w->fieldPut("OBS", rt::Value::memo("gravado por outra estação"_cp850.str()));
    w->commit();
    store.close(w->number());
  };
  const ts::OpenRequest open{tableFile(), "OUTRO", ts::OpenMode::Shared};
  // During the swap: refused because someone holds the table, not for any other reason.
  const bool openedDuring = store.open(open);
  if (openedDuring) appendMarked();
  EXPECT_FALSE(openedDuring) << "the table was free in the middle of the swap";
  ASSERT_EQ(errors.size(), openedDuring ? 0u : 1u);
  if (!openedDuring) {
    EXPECT_EQ(errors[0].osCode, 32) << errors[0].description;
  }
  resume.send('r');
  EXPECT_EQ(waitFor(child), 0);
  if (!openedDuring) {
    ASSERT_TRUE(store.open(open));
    appendMarked();
  }
  rt::installErrorHandler(previous);

  const std::vector<Row> after = readRows(tableFile());
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after.back()[1], "OUTRO");
  EXPECT_EQ(after.back()[7], "gravado por outra estação"_cp850.str());
  EXPECT_EQ(structureOf(tableFile())[1].length, 20);
}

INSTANTIATE_TEST_SUITE_P(SwapSteps, StructureChangeHeldDuringSwap, ::testing::Values('0', 'c'),
                         [](const auto& info) {
                           return info.param == '0' ? std::string("BeforeTheRenames")
                                                    : std::string("NewTableWithoutItsMemoYet");
                         });

// Between the first rename and the third the table's name holds no file: a workstation that
// opens the table then (ABREARQ) waits as for a held table instead of failing on a missing
// file, and writes into the new table once the swap is done.
TEST_F(StructureChange, OpenWhileTheNameHoldsNoFileWaitsForTheNewTable) {
  makeItemTable(tableFile());
  const std::vector<Row> before = readRows(tableFile());
  Signal paused, resume, station;
  const pid_t swapper = widenPausedAt('a', paused, resume);
  ASSERT_GT(swapper, 0);
  ASSERT_FALSE(fs::exists(tableFile()));
  pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    rt::installErrorHandler([](rt::ErrorRecord&) { return rt::HandlerAnswer::fallBack(); });
    ts::TableStore& store = ts::store();
    OpenOptions shared;
    shared.alias = "OUTRO";
    const int area = openTable("RIITEM", shared);
    ts::WorkArea* w = area ? store.area(area) : nullptr;
    if (!w || !w->appendBlank()) {
      station.send('x');
      _exit(1);
    }
    w->fieldPut("REGISTRO", rt::Value("OUTRO"));
    w->commit();
    store.close(area);
    station.send('o');
    _exit(0);
  }
  EXPECT_EQ(station.receive(1), 0) << "the open did not wait for the swap";
  resume.send('r');
  EXPECT_EQ(waitFor(swapper), 0);
  EXPECT_EQ(station.receive(), 'o');
  EXPECT_EQ(waitFor(other), 0);
  const std::vector<Row> after = readRows(tableFile());
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after.back()[1], "OUTRO");
  EXPECT_EQ(structureOf(tableFile())[1].length, 20);
}

// Two runs in one folder: the second finds the first one's journal while the first is still
// swapping. It waits, and takes nothing over; both end with the table whole.
TEST_F(StructureChange, SecondRunWaitsForALiveSwap) {
  makeItemTable(tableFile());
  makeItemTable((dir_.path() / "RINFES.DBF").string(), 10);
  const std::vector<Row> before = readRows(tableFile());
  Signal paused, resume, waiting;
  const pid_t first = widenPausedAt('a', paused, resume);
  ASSERT_GT(first, 0);
  pid_t second = fork();
  ASSERT_GE(second, 0);
  if (second == 0) {
    observeSwap([&](char step) {
      if (step == 'w') waiting.send('w');
    });
    _exit(widen("RINFES", 20) && widen("RIITEM", 20) ? 0 : 1);
  }
  EXPECT_EQ(waiting.receive(), 'w') << "the second run did not wait for the live swap";
  resume.send('r');
  EXPECT_EQ(waitFor(first), 0);
  EXPECT_EQ(waitFor(second), 0);

  expectSameRows(before, readRows(tableFile()));
  EXPECT_EQ(structureOf(tableFile())[1].length, 20);
  EXPECT_EQ(structureOf((dir_.path() / "RINFES.DBF").string())[1].length, 20);
  EXPECT_TRUE(fs::exists(dir_.path() / "RIITEM.DBT"));
  EXPECT_FALSE(fs::exists("TMP.SWP"));
  EXPECT_EQ(rebuildFiles(dir_.path()), std::vector<std::string>{});
}

// The swap of RIITEM stopped by a kill right after its first rename.
void killAfterFirstRename() {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    observeSwap([](char step) {
      if (step == 'a') raise(SIGKILL);
    });
    widen("RIITEM", 20);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(fs::exists(kSwapJournal));
}

// A folder `at` holding an item table whose widening was killed right after its first rename;
// the rows the table held before.
std::vector<Row> halfSwappedFolder(const fs::path& at) {
  fs::create_directory(at);
  testsupport::ScopedChdir in(at);
  makeItemTable((at / "RIITEM.DBF").string());
  std::vector<Row> before = readRows((at / "RIITEM.DBF").string());
  killAfterFirstRename();
  return before;
}

// A journal whose files are not where it says stops the recovery with a message: nothing is
// renamed, nothing waits for ever.
TEST_F(StructureChange, JournalWhoseFilesAreNotAsItSaysIsLeftAlone) {
  struct Case {
    const char* what;
    std::function<std::string()> disturb;  // the file of the swap taken out of the folder
    const char* reported;                  // the file the message names ("" = that one)
  };
  // With the table neither under its name nor set aside, the first rename has no file.
  const Case cases[] = {
      {"set-aside file gone", [] { return std::string("TMP.DBF"); }, "RIITEM.DBF"},
      {"new table gone",
       [] {
         const std::string tm = rebuildFiles(fs::current_path())[0];
         return tm.substr(0, tm.size() - 4) + ".DBF";
       },
       ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir_.path() / ("caso" + std::to_string(++n));
    fs::create_directory(folder);
    testsupport::ScopedChdir in(folder);
    makeItemTable((folder / "RIITEM.DBF").string());
    killAfterFirstRename();
    const std::string gone = c.disturb();
    fs::rename(folder / gone, dir_.path() / (std::to_string(n) + gone));
    const auto files = folderBytes(folder);
    const int rc = testsupport::inChild([] {
      alarm(60);
      std::string problem;
      if (recoverInterruptedSwap(&problem)) return 1;
      return logHas(problem) ? 0 : 2;
    });
    EXPECT_EQ(rc, 0) << "1: recovered anyway, 2: the reason is not in MANUT.LOG, 99: never ended";
    EXPECT_TRUE(logHas("Arquivo TMP.SWP: os arquivos de " + (folder / "RIITEM.DBF").string() +
                       " não estão como ele descreve ("_cp850.str() + (folder / (*c.reported ? c.reported : gone)).string() +
                       " não encontrado): nada foi alterado"_cp850.str()))
        << readFile("MANUT.LOG");
    EXPECT_EQ(folderBytes(folder), files);
  }
}

// A folder copied (a backup restored elsewhere) with a swap left half-done: the copy recovers
// its own files and the folder it came from is not touched.
TEST_F(StructureChange, CopiedFolderRecoversItsOwnFiles) {
  const fs::path first = dir_.path() / "A", copy = dir_.path() / "B";
  const std::vector<Row> before = halfSwappedFolder(first);
  fs::copy(first, copy, fs::copy_options::recursive);
  const auto firstFiles = folderBytes(first);
  {
    testsupport::ScopedChdir in(copy);
    ASSERT_TRUE(recoverInterruptedSwap());
    expectSameRows(before, readRows((copy / "RIITEM.DBF").string()));
    EXPECT_EQ(structureOf((copy / "RIITEM.DBF").string())[1].length, 20);
    EXPECT_FALSE(fs::exists(copy / "TMP.SWP"));
  }
  EXPECT_EQ(folderBytes(first), firstFiles);
}

// Journals of the previous version name every file in full: followed only in the folder they
// name; in a copy of it they stop the run with a message and nothing is touched.
TEST_F(StructureChange, JournalOfThePreviousVersionIsFollowedOnlyInItsOwnFolder) {
  const fs::path first = dir_.path() / "A", copy = dir_.path() / "B";
  const std::vector<Row> before = halfSwappedFolder(first);
  {
    testsupport::ScopedChdir in(first);
    // The same journal as the previous version wrote it.
    std::string text = readFile(kSwapJournal), old = "AMPLIAR TROCA 1\r\n";
    for (const std::string key : {"TABELA", "NOME", "MEMO", "NOMEMEMO", "NOVA", "NOVAMEMO", "RESERVA",
                                  "RESERVAMEMO", "PASSOS"}) {
      const std::size_t at = text.find("\r\n" + key + "=");
      ASSERT_NE(at, std::string::npos) << key;
      const std::size_t from = at + key.size() + 3;
      std::string value = text.substr(from, text.find("\r\n", from) - from);
      const bool path = key != "NOVA" && key != "NOVAMEMO" && key != "PASSOS";
      if (path && !value.empty()) value = (first / value).string();
      old += key + "=" + value + "\r\n";
    }
    std::ofstream(kSwapJournal, std::ios::binary | std::ios::trunc) << old;
  }
  fs::copy(first, copy, fs::copy_options::recursive);
  const auto firstFiles = folderBytes(first);
  const auto copyFiles = folderBytes(copy);
  {
    testsupport::ScopedChdir in(copy);
    std::string problem;
    EXPECT_FALSE(recoverInterruptedSwap(&problem));
    EXPECT_EQ(problem, "Arquivo TMP.SWP descreve arquivos da pasta " + first.string() +
                           ", não desta: nada foi alterado"_cp850.str());
    EXPECT_FALSE(widen("RIITEM", 20));
  }
  EXPECT_EQ(folderBytes(copy), copyFiles);
  EXPECT_EQ(folderBytes(first), firstFiles);
  {
    testsupport::ScopedChdir in(first);
    ASSERT_TRUE(recoverInterruptedSwap());
  }
  expectSameRows(before, readRows((first / "RIITEM.DBF").string()));
  EXPECT_EQ(structureOf((first / "RIITEM.DBF").string())[1].length, 20);
}

// The half-written new table of a run killed during the copy is removed by the next change;
// the files of a live run's rebuild are not.
TEST_F(StructureChange, RebuildFilesOfADeadRunAreRemovedThoseOfALiveOneKept) {
  makeItemTable(tableFile());
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rt::Value request = rt::list("PRODUTO", "C", 20, 0);
    StructureChangeOptions options;
    options.allowWiden = true;
    options.progress = [] {
      if (rt::variables().get(kCopiedCounter).asInt() == 20) raise(SIGKILL);
    };
    changeStructure("RIITEM", request, options);
    _exit(0);
  }
  waitpid(child, nullptr, 0);
  const std::vector<std::string> left = rebuildFiles(dir_.path());
  ASSERT_EQ(left.size(), 2u) << "the new table and its memo file";

  testsupport::ForkedHolder other([] {
    RebuildClaim* claim = new RebuildClaim;  // kept until the process ends
    if (!claim->take()) return false;
    std::ofstream("NOME.TXT") << claim->name();
    return true;
  });
  ASSERT_TRUE(other.held());
  const std::string live = readFile("NOME.TXT");

  ASSERT_TRUE(widen("RIITEM", 20));
  EXPECT_EQ(rebuildFiles(dir_.path()), std::vector<std::string>{live + ".DBF"});
  for (const std::string& f : left)
    EXPECT_TRUE(logHas("Removido " + f + ", arquivo incompleto de uma alteração de estrutura interrompida"_cp850.str()));
  other.release();
  removeAbandonedRebuildFiles();
  EXPECT_EQ(rebuildFiles(dir_.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace tables