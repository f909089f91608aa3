// The error handler's quit path seen from outside: ampliar run on a data folder whose RIITEM.DBF
// is damaged, the error dialog answered "Ok" (or "Quit"), then any key.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/ampliar_run.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;

using testsupport::RunResult;
using testsupport::runAmpliar;

TEST(ErrorPath, DamagedTableEndsTheRunThroughTheQuitPath) {
  testsupport::TempDir root;
  fs::path data = root / "dados";
  fs::create_directories(data);
  // Not a table: a header that claims records and fields the file does not hold.
  std::string damaged(40, '\0');
  damaged[0] = 0x03;
  damaged[4] = 0x10;                     // 16 records
  damaged[8] = static_cast<char>(0x61);  // header length 97: two field descriptors, cut off
  damaged[10] = 0x15;                    // record length 21
  testsupport::writeFile(data / "RIITEM.DBF", damaged);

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
