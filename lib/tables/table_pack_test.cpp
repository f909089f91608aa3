// Tables GERAINDEX does not pack: one with no deleted record is not rewritten at all, an
// encrypted one is left as it is and MANUT.LOG says why. (Packing with processes killed at
// every step, a full disk and the independent readers: table_pack_posix_test.cpp.)
#include "lib/tables/table_pack.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/tables/index_generation.h"
#include "lib/tables/index_run_test_support.h"
#include "lib/tables/index_test_support.h"
#include "lib/tables/table_open.h"
#include "platform/runtime/cp850_literal.h"

namespace tables {
namespace {

namespace fs = std::filesystem;
using testing::makeItems;
using testsupport::readFile;

class TablePackLeftAlone : public testing::PackFolder {};

TEST_F(TablePackLeftAlone, TableWithoutDeletedRecordsIsNotRewritten) {
  makeItems(path("riitem.dbf"), 50, 0);
  const std::string oldDbf = readFile(path("riitem.dbf"));
  generateIndexes("riitem", {{"riitem", "PRODUTO", ""}});
  EXPECT_EQ(readFile(path("riitem.dbf")), oldDbf);
  EXPECT_FALSE(fs::exists(path("TMP.DBF")));
}

TEST_F(TablePackLeftAlone, EncryptedTableIsNotPacked) {
  makeItems(path("riitem.dbf"), 40);
  {
    OpenOptions o;
    o.mode = kOpenExclusive;
    openTable(path("riitem"), o);
    ASSERT_TRUE(ts::store().currentArea()->encrypt("segredo"));
    ts::store().closeAll();
  }
  const std::string dbf = readFile(path("riitem.dbf"));
  generateIndexes("riitem", {{"riitem", "PRODUTO", ""}});
  EXPECT_TRUE(handler_.records.empty());
  EXPECT_EQ(readFile(path("riitem.dbf")), dbf);
  EXPECT_NE(readFile(path("MANUT.LOG")).find("Compactação do "_cp850.str() + path("riitem.dbf") +
                                             " não feita: tabela criptografada"_cp850.str()),
            std::string::npos);
}

}  // namespace
}  // namespace tables
