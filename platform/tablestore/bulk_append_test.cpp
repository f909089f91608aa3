// Appending a whole table in one pass: every byte that is not reshaped arrives unchanged, the
// memo texts stay readable and new memos never land on copied ones, and what the one pass
// cannot do is refused before anything is written.
#include <gtest/gtest.h>

#include "platform/tablestore/dbf_format.h"
#include "platform/tablestore/dbt_memo.h"
#include "platform/tablestore/test_helpers.h"
#include "tests/support/temp_dir.h"

namespace ts {
namespace {

using Kind = FieldFeed::Kind;
using testing::kItem;

class BulkAppend : public testing::AreaTest {
 protected:
  // The item table with five records: the third deleted, memos on the first (over two blocks)
  // and the fourth.
  WorkArea& itemSource() {
    WorkArea& src = openNew("ITEM");
    for (int i = 1; i <= 5; ++i) {
      src.appendBlank();
      src.fieldPut("CODIGO", rt::Value("COD-" + std::to_string(i)));
      src.fieldPut("VALOR", rt::Value(rt::Number(i * -12.5, 2)));
      src.fieldPut("DATA", rt::Value(rt::Date::fromYmd(2016, 11, i)));
      src.fieldPut("ATIVO", rt::Value(i % 2 == 0));
      if (i == 1) src.fieldPut("OBS", rt::Value::memo(std::string(700, 'a') + "fim"));
      if (i == 4) src.fieldPut("OBS", rt::Value::memo("Observacao\r\nlinha"));
      if (i == 3) src.deleteRecord();
    }
    src.flush();
    return src;
  }
  WorkArea& target(const TableStructure& s, OpenMode mode = OpenMode::Exclusive) {
    return openNew("T2", s, mode);
  }
};

std::vector<FieldFeed> copies(int count) {
  std::vector<FieldFeed> feeds;
  for (int pos = 1; pos <= count; ++pos) feeds.push_back({Kind::Copy, pos, {}});
  return feeds;
}

TEST_P(BulkAppend, WidensAddsAndKeepsDeletedMarksAndMemos) {
  WorkArea& src = itemSource();
  TableStructure shape = kItem;
  shape[0].length = 20;  // CODIGO wider
  shape[1].length = 14;  // VALOR wider, same decimals
  shape.push_back({"LOJA", 'C', 3, 0});
  shape.push_back({"QTDE", 'N', 5, 0});
  WorkArea& dst = target(shape);
  std::vector<FieldFeed> feeds = copies(5);
  feeds.push_back({Kind::Fixed, 0, rt::Value("01")});
  feeds.push_back({Kind::Blank, 0, {}});
  std::vector<std::uint64_t> seen;

  auto appended = dst.appendAllFrom(src, feeds, [&](std::uint64_t done) { seen.push_back(done); });

  ASSERT_TRUE(appended);
  EXPECT_EQ(*appended, 5u);
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(dst.recCount(), 5u);
  EXPECT_TRUE(errors.empty());
  for (std::uint32_t n = 1; n <= 5; ++n) {
    src.goTo(n);
    dst.goTo(n);
    EXPECT_EQ(dst.deleted(), n == 3) << n;
    EXPECT_EQ(dst.fieldGet(1).text(), rt::padRight(rt::rtrim(src.fieldGet(1).text()), 20)) << n;
    EXPECT_EQ(std::string(dst.rawField(2)), "    " + std::string(src.rawField(2))) << n;
    for (int f = 3; f <= 5; ++f) EXPECT_EQ(std::string(dst.rawField(f)), std::string(src.rawField(f))) << n;
    EXPECT_EQ(dst.fieldGet(5).text(), src.fieldGet(5).text()) << n;
    EXPECT_EQ(std::string(dst.rawField(6)), "01 ") << n;
    EXPECT_EQ(std::string(dst.rawField(7)), "     ") << n;
  }
  // The table works on as any other: a record and a memo added after the copy.
  ASSERT_TRUE(dst.appendBlank());
  ASSERT_TRUE(dst.fieldPut("OBS", rt::Value::memo(std::string(900, 'n'))));
  dst.flush();
  dst.goTo(1);
  EXPECT_EQ(dst.fieldGet("OBS").text(), std::string(700, 'a') + "fim");
  dst.goTo(6);
  EXPECT_EQ(dst.fieldGet("OBS").text(), std::string(900, 'n'));
}

// The stored bytes reshaped exactly as a record-by-record copy through putRawField does.
TEST_P(BulkAppend, ReshapesFieldsAsTheRecordByRecordCopy) {
  struct Case {
    char type;
    int from, to, decimals;
    const char* stored;
  };
  const Case cases[] = {
      {'C', 5, 8, 0, "ab  c"},  {'C', 8, 5, 0, "abcdefgh"}, {'N', 6, 9, 2, "-12.50"},
      {'N', 9, 6, 2, "   -2.50"}, {'D', 8, 8, 0, "20161105"}, {'L', 1, 1, 0, "T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + std::to_string(c.from) + " to " + std::to_string(c.to));
    WorkArea& src = openNew("ITEM", {{"F", c.type, c.from, c.decimals}});
    src.appendBlank();
    src.putRawField(1, c.stored);
    src.flush();
    WorkArea& byRecord = openNew("E", {{"F", c.type, c.to, c.decimals}});
    byRecord.appendBlank();
    byRecord.putRawField(1, src.rawField(1));
    WorkArea& dst = target({{"F", c.type, c.to, c.decimals}});
    ASSERT_TRUE(dst.appendAllFrom(src, copies(1), {}));
    dst.goTo(1);
    EXPECT_EQ(std::string(dst.rawField(1)), std::string(byRecord.rawField(1)));
    store().closeAll();
  }
}

// Some writers leave the memo file's next-free counter behind its last blocks; the copy keeps
// the file as it is, and a memo written afterwards still lands past every copied one.
TEST_P(BulkAppend, MemoWrittenAfterTheCopyNeverLandsOnACopiedOne) {
  WorkArea& src = itemSource();
  const std::string memoPath = GetParam() ? "MEM:ITEM.DBT" : (dir.path() / "ITEM.DBT").string();
  store().close(src.number());
  {
    auto memo = openStoreFile(memoPath, true);
    ASSERT_TRUE(memo);
    char one[4];
    dbf::putU32(one, 1);
    ASSERT_TRUE(memo.value()->writeAt(dbt::kOffNextFree, one, 4));
  }
  ASSERT_TRUE(store().open({table("ITEM"), "SRC", OpenMode::Exclusive}));
  WorkArea& again = *store().currentArea();
  WorkArea& dst = target(kItem);
  ASSERT_TRUE(dst.appendAllFrom(again, copies(5), {}));
  dst.goTo(2);
  ASSERT_TRUE(dst.fieldPut("OBS", rt::Value::memo("novo")));
  dst.flush();
  dst.goTo(1);
  EXPECT_EQ(dst.fieldGet("OBS").text(), std::string(700, 'a') + "fim");
  dst.goTo(4);
  EXPECT_EQ(dst.fieldGet("OBS").text(), "Observacao\r\nlinha");
}

// What one sequential pass cannot do is left to the caller: nothing is written, nothing raised.
TEST_P(BulkAppend, RefusesWhatItCannotCopyInOnePass) {
  struct Case {
    const char* what;
    std::function<void(WorkArea& src, WorkArea& dst, std::vector<FieldFeed>& feeds)> arrange;
    OpenMode targetMode = OpenMode::Exclusive;
  };
  const Case cases[] = {
      {"a shared target", [](WorkArea&, WorkArea&, std::vector<FieldFeed>&) {}, OpenMode::Shared},
      {"a target with records",
       [](WorkArea&, WorkArea& dst, std::vector<FieldFeed>&) {
         dst.appendBlank();
         dst.flush();
       }},
      {"a filtered source", [](WorkArea& src, WorkArea&, std::vector<FieldFeed>&) { src.setFilter("ATIVO"); }},
      {"a fixed memo", [](WorkArea&, WorkArea&, std::vector<FieldFeed>& f) { f[4] = {Kind::Fixed, 0, rt::Value("x")}; }},
      {"another type", [](WorkArea&, WorkArea&, std::vector<FieldFeed>& f) { f[0] = {Kind::Copy, 2, {}}; }},
      {"a feed missing", [](WorkArea&, WorkArea&, std::vector<FieldFeed>& f) { f.pop_back(); }},
      {"a fixed value of another type",
       [](WorkArea&, WorkArea&, std::vector<FieldFeed>& f) { f[1] = {Kind::Fixed, 0, rt::Value("texto")}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkArea& src = itemSource();
    WorkArea& dst = target(kItem, c.targetMode);
    std::vector<FieldFeed> feeds = copies(5);
    c.arrange(src, dst, feeds);
    const std::uint32_t before = dst.recCount();
    EXPECT_FALSE(dst.appendAllFrom(src, feeds, {}));
    EXPECT_EQ(dst.recCount(), before);
    EXPECT_TRUE(errors.empty());
    store().closeAll();
  }
  // Numbers whose decimals change need their values converted.
  WorkArea& src = itemSource();
  TableStructure threeDecimals = kItem;
  threeDecimals[1].decimals = 3;
  EXPECT_FALSE(target(threeDecimals).appendAllFrom(src, copies(5), {}));
}

INSTANTIATE_TEST_SUITE_P(DiskAndMemory, BulkAppend, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Memory" : "Disk"; });

}  // namespace
}  // namespace ts
