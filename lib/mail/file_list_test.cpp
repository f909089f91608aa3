// Masks as the original file system matched them, the standard set, INCLUILISTA's paths and
// sizes, and the size texts of the dialog.
#include "lib/mail/file_list.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/runtime/registry.h"
#include "tests/support/temp_dir.h"

namespace mail {
namespace {

using testsupport::TempDir;
using testsupport::writeFile;

TEST(MailMasks, MatchWithoutRegardToCaseAndWithShortNames) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"??????.db?", "RIITEM.DBF", true},   {"??????.db?", "riitem.dbt", true},
      {"??????.db?", "CORES.DBF", true},    {"??????.db?", "RIPRODU.DBF", false},
      {"??????.db?", "RIITEM.DB", true},    {"??????.db?", "RIITEM.NTX", false},
      {"??????.db?", "RIITEM.DBFX", false}, {"conf*.db?", "CONFIMP.DBF", true},
      {"conf*.db?", "Config.dbt", true},    {"conf*.db?", "XCONF.DBF", false},
      {"*.INI", "ampliar.ini", true},       {"*.INI", "AMPLIAR.INI.BAK", false},
      {"*.LOG", "MANUT.LOG", true},         {"*.SYS", "COOKIE.SYS", true},
      {"*.*", "LEIAME", true},              {"*.*", "A.B.C", true},
      {"RIITEM.DBF", "riitem.dbf", true},   {"RIITEM.DBF", "RIITEM.DBT", false},
      {"A*B*C", "AXXBYYC", true},           {"A*B*C", "AXXBYY", false},
      {"???", "AB", true},                  {"???", "ABCD", false},
  };
  // The mask and name are streamed so a failure shows which pair broke.
  for (const Case& c : cases) EXPECT_EQ(maskMatches(c.mask, c.name), c.matches) << c.mask << " " << c.name;
  // A mask needing a final "b" against 200 "a"s: a backtracking matcher would try a huge number of
  // splits, the table here stays at mask length times name length.
  EXPECT_FALSE(maskMatches("*a*a*a*a*a*a*a*a*a*a*a*b", std::string(200, 'a')));  // no backtracking blow-up
}

TEST(MailMasks, TheStandardSetIsAskedInAnyCase) {
  for (const char* answer : {"#TUDO", "#tudo", "  #Tudo  ", "#TUDOMAIS"}) EXPECT_TRUE(asksForStandardSet(answer)) << answer;
  for (const char* answer : {"TUDO", "*.DBF", "# TUDO"}) EXPECT_FALSE(asksForStandardSet(answer)) << answer;
}

class FileListTest : public ::testing::Test {
 protected:
  // dir_ is declared before chdir_, so the folder exists before the working folder moves into it;
  // relative masks then resolve inside the temporary folder.
  FileListTest() : chdir_(dir_.path()) {}
  TempDir dir_;
  testsupport::ScopedChdir chdir_;
};

TEST_F(FileListTest, TheMaskFolderGoesInFrontAndEachPathIsAddedOnce) {
  std::filesystem::create_directory(dir_ / "dados");
  writeFile(dir_ / "dados" / "riitem.dbf", std::string(1000, 'x'));
  writeFile(dir_ / "dados" / "RIITEM.DBT", std::string(24, 'x'));
  writeFile(dir_ / "dados" / "LEIAME.TXT", "x");
  // Named like a table, yet skipped because it is a folder.
  std::filesystem::create_directory(dir_ / "dados" / "PASTA.DBF");  // a folder is no file
  // Matches the mask but is expected to be left out as hidden.
  writeFile(dir_ / "dados" / ".OCULTO.DBF", "x");
  rt::Array list;
  // 1000 + 24 bytes of the two table files; LEIAME.TXT fails the mask.
  EXPECT_EQ(addMatchingFiles(list, "DADOS/*.DB?"), 1024);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].text(), "DADOS/riitem.dbf");
  EXPECT_EQ(list[1].text(), "DADOS/RIITEM.DBT");
  // The folder is found without regard to case, but the text differs, so both files are added
  // again under the new spelling.
  EXPECT_EQ(addMatchingFiles(list, "dados/*.db?"), 1024) << "another spelling of the folder is another path";
  EXPECT_EQ(addMatchingFiles(list, "DADOS/*.DB?"), 0) << "the same mask again adds nothing";
  EXPECT_EQ(list.size(), 4u);
  // A folder that does not exist adds nothing and leaves the list as it was.
  EXPECT_EQ(addMatchingFiles(list, "FALTA/*.*"), 0);
  EXPECT_EQ(list.size(), 4u);
}

TEST_F(FileListTest, TheStandardSetTakesTablesConfigurationSettingsAndLogs) {
  for (const char* name : {"RIITEM.DBF", "RIITEM.DBT", "RIITEM.NTX", "CONFIMP.DBF", "AMPLIAR.INI", "COOKIE.SYS",
                           "MANUT.LOG", "RIPRODUTO.DBF", "NOTAS.TXT"})
    writeFile(dir_ / name, "x");
  rt::Array list;
  long long total = 0;
  for (const std::string& m : standardSetMasks()) total += addMatchingFiles(list, m);
  std::vector<std::string> names;
  for (const rt::Value& v : list) names.push_back(v.text());
  EXPECT_EQ(names, (std::vector<std::string>{"RIITEM.DBF", "RIITEM.DBT", "CONFIMP.DBF", "AMPLIAR.INI", "COOKIE.SYS",
                                             "MANUT.LOG"}));
  // Six one-byte files; RIITEM.NTX, the nine-character RIPRODUTO.DBF and NOTAS.TXT match no mask.
  EXPECT_EQ(total, 6);
}

TEST_F(FileListTest, TheRoutinesByName) {
  writeFile(dir_ / "A.LOG", "abc");
  rt::Value list = rt::Value::array();
  // "abc" is three bytes.
  EXPECT_EQ(rt::registry().call("INCLUILISTA", {list, rt::Value("*.LOG")}).asInt(), 3);
  ASSERT_EQ(list.arr().size(), 1u) << "the list is filled in place";
  // A nil list still returns the size, though the filled array is dropped.
  EXPECT_EQ(rt::registry().call("INCLUILISTA", {rt::Value(), rt::Value("*.LOG")}).asInt(), 3);
  EXPECT_EQ(rt::registry().call("COMPEXISTE").text(), "PKZIP.EXE");
}

TEST(MailSizes, DividedBy1024WhileItCan) {
  // 1048575 stays at "1023KB" rather than rounding up to 1MB, and 3 << 40 is divided three times
  // to "3TB".
  const std::pair<long long, const char*> cases[] = {
      {0, "0Bytes"},          {1023, "1023Bytes"},         {1024, "1KB"},    {614400, "600KB"},
      {12 * 1048576 + 5, "12MB"}, {1048575, "1023KB"},     {3LL << 40, "3TB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(sizeText(bytes), text) << bytes;
}

}  // namespace
}  // namespace mail
