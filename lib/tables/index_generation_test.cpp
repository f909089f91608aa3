// GERAINDEX, NTXPROGRESS and EXTENSAOINDICE on real tables in a temporary folder: the screen
// layout cell by cell, a table another area holds, and bad definitions that must leave the
// table and its index as they were. The packed table and its indexes read back by the
// independent readers (python3-dbfread, Perl XBase), another workstation and a full disk are
// in index_generation_posix_test.cpp.
#include "lib/tables/index_generation.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/tables/index_run_test_support.h"
#include "lib/tables/index_test_support.h"
#include "lib/tables/table_open.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/variables.h"
#include "platform/screen/colour.h"

namespace tables {
namespace {

namespace fs = std::filesystem;
using testing::IndexGeneration;
using testing::kItemIndexes;
using testing::makeItems;
using testsupport::readFile;


TEST(IndexExtension, ByDriverName) {
  struct Case {
    const char* driver;
    const char* extension;
  } cases[] = {{"DBFNTX", ".ntx"}, {"dbfntx", ".ntx"}, {"DBFNTXPLUS", ".ntx"}, {"DBFCDX", ".cdx"}, {"SQLRDD", ""}, {"DBF", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(indexExtensionOf("RIITEM", c.driver), c.extension) << c.driver;
    EXPECT_EQ(rt::registry().call("EXTENSAOINDICE", {rt::Value("RIITEM"), rt::Value(c.driver)}).text(), c.extension) << c.driver;
  }
  EXPECT_EQ(rt::registry().call("EXTENSAOINDICE", {rt::Value("RIITEM")}).text(), ".ntx");  // the default driver
}

TEST_F(IndexGeneration, MissingTableOnlyAdvancesTheOverallBar) {
  rt::variables().set("NTOTARQS", rt::Value(4));
  rt::variables().set("NCONTARQ", rt::Value(1));
  rt::registry().call("GERAINDEX", {rt::Value("NAOHA"), rt::list(rt::list("NAOHA", "CODIGO", "x"))});
  EXPECT_EQ(rt::variables().get("NCONTARQ").asInt(), 2);
  // 2 of 4 files: 2 * 100 / 4 / 2 = 25 marks from column 15, in BG/N+.
  EXPECT_EQ(screen().row(15), blanks(15) + std::string(25, '\xDB') + blanks(40));
  EXPECT_EQ(screen().cell(15, 15).attr, scr::colourAttr("BG/N+"));
  for (int r = 0; r < 25; ++r) {
    if (r != 15) {
      EXPECT_EQ(screen().row(r), blanks(80)) << "row " << r;
    }
  }
  EXPECT_FALSE(fs::exists(path("NAOHA.NTX")));
  EXPECT_TRUE(handler_.records.empty());
}

TEST_F(IndexGeneration, ProgressRoutineByName) {
  makeItems(path("RIITEM.DBF"), 8, 0);
  OpenOptions o;
  openTable(path("RIITEM"), o);
  rt::variables().set("NCOMPLETE", rt::Value(1));
  rt::variables().set("LCONFCOR", rt::Value(true));
  rt::variables().set("CCORJAN", rt::Value("W+/B"));
  EXPECT_TRUE(rt::registry().call("NTXPROGRESS").logical());
  EXPECT_EQ(rt::variables().get("NCOMPLETE").asInt(), 2);
  EXPECT_EQ(screen().row(12).substr(40, 7), " 25.00%");
  EXPECT_EQ(screen().cell(12, 46).attr, scr::colourAttr("W+/B"));
  rt::variables().erase("LCONFCOR");
  rt::variables().erase("CCORJAN");
}

class IndexGenerationTableInUse : public IndexGeneration {
 protected:
  // Right arrow, then Enter: "  Próximo Arquivo  ". The backquote copies the screen first.
  IndexGenerationTableInUse() : IndexGeneration(std::string(1, ui::testing::kLook) + "\x1b[C\r") {}
};

TEST_F(IndexGenerationTableInUse, AsksAndSkipsToTheNextFile) {
  makeItems(path("RIITEM.DBF"), 20);
  const std::string dbf = readFile(path("RIITEM.DBF"));
  folder_.screen().snapshotOnKey();
  openTable("RIITEM");
  rt::variables().set("NTOTARQS", rt::Value(2));
  rt::variables().set("NCONTARQ", rt::Value(0));
  generateIndexes("RIITEM", kItemIndexes);
  const std::string shown = screen().snapshotText();
  EXPECT_NE(shown.find(" O arquivo ( RIITEM ) está sendo usado. Continua... "_cp850.str()), std::string::npos) << shown;
  EXPECT_NE(shown.find("  Mesmo Arquivo  "), std::string::npos) << shown;
  EXPECT_NE(shown.find("  Próximo Arquivo  "_cp850.str()), std::string::npos) << shown;
  EXPECT_EQ(rt::variables().get("NCONTARQ").asInt(), 1);
  EXPECT_NE(ts::store().areaOf("RIITEM"), 0) << "the caller's table stays open";
  EXPECT_EQ(readFile(path("RIITEM.DBF")), dbf);
  EXPECT_FALSE(fs::exists(path("RIITEM.NTX")));
}

// Bad definitions: an error through the handler, the table and its existing index exactly as
// they were.
TEST_F(IndexGeneration, BadDefinitionsLeaveTableAndIndexAsTheyWere) {
  makeItems(path("RIITEM.DBF"), 300, 0);
  generateIndexes("RIITEM", {{"RIITEM", "PRODUTO", ""}});
  ASSERT_TRUE(handler_.records.empty());
  const std::string dbf = readFile(path("RIITEM.DBF"));
  const std::string ntx = readFile(path("RIITEM.NTX"));
  struct Case {
    const char* what;
    const char* key;
  } cases[] = {{"key that does not compile", "PRODUTO +* )"},
               {"key wider than an index key", "PRODUTO+PRODUTO+PRODUTO+PRODUTO+PRODUTO+PRODUTO+PRODUTO+PRODUTO+"
                                               "PRODUTO+PRODUTO+PRODUTO+PRODUTO+PRODUTO+PRODUTO+PRODUTO+PRODUTO+PRODUTO+PRODUTO"}};
  for (const Case& c : cases) {
    handler_.records.clear();
    generateIndexes("RIITEM", {{"RIITEM", c.key, ""}});
    EXPECT_FALSE(handler_.records.empty()) << c.what;
    EXPECT_EQ(readFile(path("RIITEM.DBF")), dbf) << c.what;
    EXPECT_EQ(readFile(path("RIITEM.NTX")), ntx) << c.what;
    EXPECT_EQ(ts::store().areaOf("RIITEM"), 0) << c.what;
  }
}

}  // namespace
}  // namespace tables
