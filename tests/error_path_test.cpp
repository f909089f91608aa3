// The error handler's quit path seen from outside: ampliar run on a data folder whose RIITEM.DBF
// is damaged, the error dialog answered "Ok" (or "Quit"), then any key.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/ampliar_run.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;

using testsupport::RunResult;
using testsupport::runAmpliar;

// A data folder whose RIITEM.DBF is not a table: a header that claims records and fields the
// file does not hold.
fs::path damagedFolder(const testsupport::TempDir& root) {
  fs::path data = root / "dados";
  fs::create_directories(data);
  std::string damaged(40, '\0');
  damaged[0] = 0x03;
  damaged[4] = 0x10;                     // 16 records
  damaged[8] = static_cast<char>(0x61);  // header length 97: two field descriptors, cut off
  damaged[10] = 0x15;                    // record length 21
  testsupport::writeFile(data / "RIITEM.DBF", damaged);
  return data;
}

TEST(ErrorPath, DamagedTableEndsTheRunThroughTheQuitPath) {
  testsupport::TempDir root;
  fs::path data = damagedFolder(root);

  // "S", "S": both questions; "O" chooses "Ok" (or "Q" "Quit" when that is the dialog's), then
  // any key after "Pressione qualquer tecla...".
  RunResult r = runAmpliar(data, "20", "SSOQx");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("\r\nError DBFNTX/"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("RIITEM.DBF"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\r\nCalled from "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Pressione qualquer tecla...\r\n"), std::string::npos) << r.err;
  for (const auto& e : fs::directory_iterator(data))
    EXPECT_NE(e.path().extension(), ".usr") << "presence file left behind: " << e.path();
  ASSERT_TRUE(fs::exists(data / "ERRO.LOG"));
  std::string log = readFile(data / "ERRO.LOG");
  EXPECT_NE(log.find("SubSystem  : DBFNTX\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("RIITEM.DBF"), std::string::npos) << log;
  EXPECT_NE(log.find("------Rotinas-------\r\n"), std::string::npos) << log;
  ASSERT_TRUE(fs::exists(data / "ERRO.SCR"));
  EXPECT_NE(readFile(data / "ERRO.SCR").find("HBERROR->SALVATELA("), std::string::npos);
}

// The same in a terminal, as the user sees it: the report stays on the terminal after the
// program has ended and the terminal is restored (while the screen was shown it would be wiped).
TEST(ErrorPath, TheQuitReportStaysOnTheTerminalAfterTheRun) {
  if (!testsupport::haveTmux()) GTEST_SKIP() << "tmux is not installed";
  testsupport::TempDir root;
  fs::path data = damagedFolder(root);
  testsupport::TmuxSession tmux;
  ASSERT_TRUE(tmux.start("cd " + testsupport::shellQuote(data.string()) + " && LANG=C.UTF-8 " +
                         testsupport::shellQuote(testsupport::buildDir() + "/ampliar") +
                         " 20; echo \"FIM=$?\"; sleep 60",
                         /*cols=*/200));
  ASSERT_TRUE(tmux.waitFor("Deseja verificar/alterar o RIITEM ?")) << tmux.capture();
  ASSERT_TRUE(tmux.send("S"));
  ASSERT_TRUE(tmux.waitFor("Deseja verificar/alterar o RINFES ?")) << tmux.capture();
  ASSERT_TRUE(tmux.send("S"));
  // The error dialog: "Ok" or "Quit", whichever it offers; then the report is on the screen
  // while the run waits for its last key.
  ASSERT_TRUE(tmux.waitFor(" Ok ") || tmux.waitFor(" Quit ")) << tmux.capture();
  ASSERT_TRUE(tmux.send("O") && tmux.send("Q"));
  ASSERT_TRUE(tmux.waitFor("Pressione qualquer tecla...")) << tmux.capture();
  ASSERT_TRUE(tmux.send("x"));
  ASSERT_TRUE(tmux.waitFor("FIM=")) << tmux.capture();
  const std::string pane = tmux.capture();
  EXPECT_NE(pane.find("FIM=1"), std::string::npos) << pane;
  // The summary, then one "Called from" line per routine, outermost last.
  const std::size_t summary = pane.find("Error DBFNTX/");
  ASSERT_NE(summary, std::string::npos) << pane;
  EXPECT_NE(pane.find("RIITEM.DBF", summary), std::string::npos) << pane;
  const std::size_t calledFrom = pane.find("\nCalled from ", summary);
  ASSERT_NE(calledFrom, std::string::npos) << pane;
  EXPECT_LT(calledFrom, pane.find("FIM=1")) << pane;
  EXPECT_NE(pane.find("Called from AMPLIAR->MAIN("), std::string::npos) << pane;
}

// A small file system of its own, mounted for one test (root only; skipped where mounting is
// not permitted).
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const fs::path& at) : at_(at) {
    fs::create_directories(at_);
    mounted_ = ::geteuid() == 0 &&
               std::system(("mount -t tmpfs -o size=64k tmpfs " + testsupport::shellQuote(at_.string()) + " 2>/dev/null")
                               .c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) std::system(("umount " + testsupport::shellQuote(at_.string())).c_str());
  }
  bool mounted() const { return mounted_; }
  // Takes every free block: a file of zeros written until the disk is full.
  void fill() const {
    std::system(("dd if=/dev/zero of=" + testsupport::shellQuote((at_ / "ocupa").string()) +
                 " bs=1024 count=1024 >/dev/null 2>&1")
                    .c_str());
  }

 private:
  fs::path at_;
  bool mounted_ = false;
};

// A full disk without a terminal: the error log cannot take the record. Standard error says so
// with the OS error and its text, the log keeps what it had, and no partial file is left.
TEST(ErrorPath, AFullDiskLeavesTheLogsWholeAndSaysWhy) {
  testsupport::TempDir root;
  SmallFileSystem disk(root / "dados");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system is not permitted here";
  fs::path data = damagedFolder(root);
  // The log fills its blocks exactly, so that any new text needs a block the disk has not.
  std::string old;
  while (old.size() < 4096) old += "registro antigo\r\n";
  old.resize(4096);
  testsupport::writeFile(data / "ERRO.LOG", old);
  disk.fill();

  RunResult r = runAmpliar(data, "20", "SSO");  // both questions, "Ok"; then the input ends
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("Erro 112 ao gravar o arquivo ERRO.LOG"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Espaço insuficiente no disco"), std::string::npos) << r.err;
  EXPECT_EQ(testsupport::readFile(data / "ERRO.LOG"), old);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(data)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ERRO.LOG", "RIITEM.DBF", "ocupa"}));
}

// Tables that a rebuild would make lose data, written by an independent writer and then
// damaged: each ends the run through the error handler's quit path, and every table and memo
// file of the folder is left byte for byte as it was (nothing rebuilt, nothing renamed).
TEST(ErrorPath, TablesThatWouldLoseDataAreLeftAsTheyAre) {
  if (std::system("/usr/bin/python3 -c 'import dbf, dbfread' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-dbf / python3-dbfread missing for /usr/bin/python3";
  const struct {
    const char* what;
    void (*damage)(const fs::path& data);
  } cases[] = {
      {"header length word with room for 5 of its 9 field descriptors",
       [](const fs::path& data) {
         std::string t = readFile(data / "RIITEM.DBF");
         t[8] = static_cast<char>(32 + 5 * 32 + 1);
         t[9] = 0;
         testsupport::writeFile(data / "RIITEM.DBF", t);
       }},
      {"memo file emptied under the records' pointers",
       [](const fs::path& data) { testsupport::writeFile(data / "RIITEM.DBT", ""); }},
  };
  for (const auto& c : cases) {
    testsupport::TempDir root;
    const fs::path data = root / "dados";
    const std::string make = "/usr/bin/python3 " + testsupport::sourceDir() +
                             "/tests/tools/dbf_tool.py make '" + data.string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    c.damage(data);
    auto tables = [&] {
      std::map<std::string, std::string> files;
      for (const auto& e : fs::recursive_directory_iterator(data)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".DBF" || ext == ".DBT"))
          files[fs::relative(e.path(), data).string()] = readFile(e.path());
      }
      return files;
    };
    const auto before = tables();

    RunResult r = runAmpliar(data, "20", "SSOQx");

    EXPECT_EQ(r.exitCode, 1) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find("\r\nError DBFNTX/"), std::string::npos) << c.what << "\n" << r.err;
    EXPECT_TRUE(tables() == before) << c.what << ": a table or memo file changed";
  }
}

}  // namespace
