// APAGATMP.
#include "lib/tables/table_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/tables/files_test_support.h"
#include "lib/tables/table_open.h"
#include "platform/tablestore/table_store.h"
#include "tests/support/temp_dir.h"

namespace tables {
namespace {

// Each test runs in its own data folder, reached as dir.
class TableFiles : public testing::DataFolder {};

TEST_F(TableFiles, DeleteTableWithItsIndexes) {
  OpenOptions o;
  o.indexes = {"RIITEM"};
  openTable("RIITEM", o);
  // With both arguments empty, the current area's alias and path are used, and the index files are
  // collected before its area is closed.
  EXPECT_TRUE(deleteTableFiles("", ""));  // the current area's table
  EXPECT_FALSE(std::filesystem::exists(dir / "RIITEM.DBF"));
  EXPECT_FALSE(std::filesystem::exists(dir / "RIITEM.NTX"));
  EXPECT_EQ(ts::store().areaOf("RIITEM"), 0);
  testsupport::writeFile(dir / "SOLTO.DBF", "");
  // A lower-case name still finds the upper-case file.
  EXPECT_TRUE(deleteTableFiles("solto.dbf"));
  EXPECT_FALSE(std::filesystem::exists(dir / "SOLTO.DBF"));
  // No file means no delete attempt, and absence counts as success.
  EXPECT_TRUE(deleteTableFiles("NUNCA.DBF"));  // nothing there: it is gone
}

}  // namespace
}  // namespace tables
