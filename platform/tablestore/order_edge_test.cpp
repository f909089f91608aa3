// The first and last record of an order right after a change that is still pending: the
// change must reach the index before the edge is looked up in it.
#include <gtest/gtest.h>

#include "platform/runtime/text.h"
#include "platform/tablestore/test_helpers.h"
#include "tests/support/temp_dir.h"

namespace ts {
namespace {

class OrderEdge : public testing::StoreTest {
 protected:
  testsupport::TempDir dir;
};

TEST_F(OrderEdge, SeesAPendingAppend) {
  const std::string path = (dir.path() / "ITEM").string();
  ASSERT_TRUE(store().create(path, {{"CODIGO", 'C', 4, 0}}));
  for (OpenMode mode : {OpenMode::Exclusive, OpenMode::Shared}) {
    ASSERT_TRUE(store().open({path, "ITEM", mode}));
    WorkArea& w = *store().currentArea();
    if (w.recCount() == 0) {
      for (const char* c : {"c", "a"}) {
        w.appendBlank();
        w.fieldPut("CODIGO", rt::Value(c));
      }
      IndexRequest ix;
      ix.file = "ITEM";
      ix.key = "CODIGO";
      ASSERT_TRUE(w.createIndex(ix));
    } else {
      ASSERT_TRUE(w.attachIndex("ITEM"));
    }
    // A new record, filled but not yet written: its blank key is the lowest in the index.
    w.appendBlank();
    w.fieldPut("CODIGO", rt::Value("b"));
    w.goTop();
    EXPECT_EQ(rt::rtrim(w.fieldGet("CODIGO").text()), "a");
    w.appendBlank();
    w.fieldPut("CODIGO", rt::Value("z"));
    w.goBottom();
    EXPECT_EQ(rt::rtrim(w.fieldGet("CODIGO").text()), "z");
    store().closeAll();
  }
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace ts
