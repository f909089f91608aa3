// The key position and key count of the active order (ORDKEYNO, ORDKEYCOUNT): checked against
// a walk of the order, through changes, in a descending order, with a FOR condition, and
// after another process changed the index.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/tablestore/test_helpers.h"

namespace ts {
namespace {

using testing::StoreTest;

class KeyPositionTest : public StoreTest {
 protected:
  WorkArea& table(int records) {
    path = (dir.path() / "ITEM").string();
    EXPECT_TRUE(store().create(path, {{"CODIGO", 'C', 6, 0}, {"GRUPO", 'C', 1, 0}}));
    EXPECT_TRUE(store().open({path, "", OpenMode::Exclusive}));
    WorkArea& w = *store().currentArea();
    for (int i = 0; i < records; ++i) add(w);
    return w;
  }
  void add(WorkArea& w) {
    w.appendBlank();
    w.fieldPut("CODIGO", rt::Value("C" + std::to_string(10000 + rng() % 90000)));
    w.fieldPut("GRUPO", rt::Value(std::string(1, static_cast<char>('A' + rng() % 3))));
  }
  // Walks the active order and says at which step keyNo() first disagrees (0: never), and how
  // many records the walk saw.
  std::pair<std::uint64_t, std::uint64_t> walk(WorkArea& w) {
    std::uint64_t n = 0, firstWrong = 0;
    for (w.goTop(); !w.eof(); w.skip()) {
      ++n;
      if (!firstWrong && w.keyNo() != n) firstWrong = n;
    }
    return {firstWrong, n};
  }
  std::mt19937 rng{7};
  testsupport::TempDir dir;
  std::string path;
};

TEST_F(KeyPositionTest, PositionsFollowTheOrderThroughChanges) {
  WorkArea& w = table(5000);
  ASSERT_TRUE(w.createIndex({"ITEM1", "GRUPO + CODIGO"}));
  EXPECT_EQ(w.keyCount(), 5000u);
  EXPECT_EQ(walk(w), std::make_pair(std::uint64_t{0}, std::uint64_t{5000}));
  for (int i = 0; i < 300; ++i) {
    if (i % 3 == 0) {
      add(w);
    } else {
      w.goTo(1 + rng() % w.recCount());
      w.fieldPut("GRUPO", rt::Value(std::string(1, static_cast<char>('A' + rng() % 3))));
    }
    if (i % 50 == 0) {  // positions asked between changes, so remembered sizes must be dropped
      EXPECT_EQ(w.keyCount(), w.recCount());
      EXPECT_GT(w.keyNo(), 0u);
    }
  }
  EXPECT_EQ(w.keyCount(), 5100u);
  EXPECT_EQ(walk(w), std::make_pair(std::uint64_t{0}, std::uint64_t{5100}));
  w.goBottom();
  w.skip();
  EXPECT_TRUE(w.eof());
  EXPECT_EQ(w.keyNo(), 0u);
  EXPECT_TRUE(errors.empty());
}

TEST_F(KeyPositionTest, DescendingForConditionAndNoOrder) {
  WorkArea& w = table(700);
  ASSERT_TRUE(w.createIndex({"DESC", "CODIGO", "", false, true}));
  EXPECT_EQ(walk(w), std::make_pair(std::uint64_t{0}, std::uint64_t{700}));
  ASSERT_TRUE(w.createIndex({"SOB", "CODIGO", "GRUPO = \"B\""}));
  std::uint64_t inB = 0;
  w.setOrder(0);
  for (w.goTop(); !w.eof(); w.skip()) inB += w.fieldGet("GRUPO").text() == "B";
  w.setOrder(2);
  EXPECT_EQ(w.keyCount(), inB);
  EXPECT_EQ(walk(w), std::make_pair(std::uint64_t{0}, inB));
  // A record the condition leaves out has no position.
  w.setOrder(0);
  w.goTop();
  while (w.fieldGet("GRUPO").text() == "B") w.skip();
  w.setOrder(2);
  EXPECT_EQ(w.keyNo(), 0u);
  // Without an order: the record number and the record count.
  w.setOrder(0);
  w.goTo(123);
  EXPECT_EQ(w.keyNo(), 123u);
  EXPECT_EQ(w.keyCount(), 700u);
  EXPECT_TRUE(errors.empty());
}

TEST_F(KeyPositionTest, SharedReaderSeesAnotherAreasChanges) {
  WorkArea& w = table(2000);
  ASSERT_TRUE(w.createIndex({"ITEM1", "CODIGO"}));
  store().close();
  ASSERT_TRUE(store().open({path, "A", OpenMode::Shared}));
  WorkArea& a = *store().currentArea();
  ASSERT_TRUE(a.attachIndex("ITEM1"));
  ASSERT_TRUE(store().open({path, "B", OpenMode::Shared}));
  WorkArea& b = *store().currentArea();
  ASSERT_TRUE(b.attachIndex("ITEM1"));
  a.goTop();
  EXPECT_EQ(a.keyNo(), 1u);
  EXPECT_EQ(a.keyCount(), 2000u);  // sizes remembered by A
  b.appendBlank();
  b.fieldPut("CODIGO", rt::Value("A00000"));  // before every other key
  b.flush();
  b.unlockAll();
  EXPECT_EQ(a.keyCount(), 2001u);
  EXPECT_EQ(a.keyNo(), 2u);
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace ts
