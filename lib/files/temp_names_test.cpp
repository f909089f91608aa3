// ARQTMP, NOMEARQTEMP, TEMPFILE, ARQMEMORIA; RENFILE.
#include "lib/files/temp_names.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "lib/tables/files_test_support.h"
#include "lib/files/rename.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/variables.h"

namespace files {
namespace {

class TempNames : public tables::testing::DataFolder {};

TEST_F(TempNames, FreshNamesNeverRepeatTheLastOne) {
  std::string previous;
  for (int i = 0; i < 200; ++i) {
    const std::string name = tempName("TM");
    ASSERT_TRUE(std::regex_match(name, std::regex("TM[1-9][0-9]{0,4}"))) << name;
    EXPECT_NE(name, previous);
    EXPECT_EQ(rt::variables().get("CARQSECTMP").text(), name);
    previous = name;
  }
  EXPECT_EQ(tempName("X", "C:\\DADOS").rfind("C:\\DADOS\\X", 0), 0u);
  EXPECT_EQ(tempName("X", dir.str()).rfind(dir.str() + "/X", 0), 0u);
  const std::string mem = tempName("TM", "", true);
  EXPECT_EQ(mem.rfind("MEM:TM", 0), 0u) << mem;
}

TEST_F(TempNames, ANameTakenByAFileWithAnyExtensionIsSkipped) {
  // Q1..Q999 exist (some with an extension, some without): about one draw in a hundred hits
  // one of them, so 1000 names would show a collision if taken names were not skipped.
  for (int n = 1; n <= 999; ++n) testsupport::writeFile(dir / ("q" + std::to_string(n) + (n % 2 ? ".dbf" : "")), "");
  for (int i = 0; i < 1000; ++i) {
    const std::string name = tempName("Q");
    ASSERT_GE(std::stoi(name.substr(1)), 1000) << name;
  }
}

TEST_F(TempNames, DebugLogListsTheCallers) {
  rt::variables().set("DBUGARQTMP", rt::Value(true));
  std::string name;
  {
    rt::CallFrame frame("TESTE", "CHAMADOR", 42);
    name = tempName("TM");
  }
  const std::string log = testsupport::readFile(dir / "ARQTMP.LOG");
  EXPECT_NE(log.find("CHAMADOR(42), " + name), std::string::npos) << log;
}

TEST_F(TempNames, ByDateOsAndMemory) {
  const std::string byDate = tempNameByDate();
  EXPECT_TRUE(std::regex_match(byDate, std::regex("TM20[0-9]{6}[0-9]{4,8}"))) << byDate;
  const std::string osName = osTempFile(dir.str(), "dbf", "AB");
  EXPECT_EQ(osName.rfind(dir.str() + "/AB", 0), 0u) << osName;
  EXPECT_EQ(osName.substr(osName.size() - 4), ".dbf");
  EXPECT_FALSE(std::filesystem::exists(osName));
  EXPECT_TRUE(memoryFilesAvailable());
}

TEST_F(TempNames, RenameReplacesTheTargetAndGivesUpSilently) {
  testsupport::writeFile(dir / "A.TXT", "novo");
  testsupport::writeFile(dir / "b.txt", "velho");
  EXPECT_TRUE(renameFile("A.TXT", "B.TXT"));
  EXPECT_EQ(testsupport::readFile(dir / "B.TXT"), "novo");
  // A name that differs only in case is another file here (another table, perhaps): the rename
  // replaces only the file at exactly its target's name.
  EXPECT_EQ(testsupport::readFile(dir / "b.txt"), "velho");
  std::filesystem::create_directory(dir / "Sub");
  EXPECT_TRUE(renameFile("b.TXT", "SUB\\C.TXT"));
  EXPECT_EQ(testsupport::readFile(dir / "Sub" / "C.TXT"), "novo");
  EXPECT_FALSE(renameFile("FALTA.TXT", "D.TXT"));
  EXPECT_FALSE(std::filesystem::exists(dir / "D.TXT"));
}

TEST_F(TempNames, RenameAskCancelledAtTheDialog) {
  ui::testing::ScreenFixture screen(std::string(1, ui::testing::kLook) + "C");  // look, then "Cancelar"
  screen.snapshotOnKey();
  EXPECT_FALSE(renameFile("FALTA.TXT", "D.TXT", true));
  EXPECT_EQ(screen.dialogRows(),
            (std::vector<std::string>{"DOS Erro 2 !", "", "N\xC6o foi poss\xA1vel renomear o arquivo",
                                      "FALTA.TXT para D.TXT,", "o(s) arquivo(s) podem estar em uso.", "",
                                      "Tentar novamente     Cancelar"}));
}

}  // namespace
}  // namespace files
