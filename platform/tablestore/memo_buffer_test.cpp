// Memos written in exclusive use: the appended blocks are held back and written together, so
// these tests read them back from every place they can be at that moment (held back, part
// written, written, rewritten in place, moved when they grew) and after the table is reopened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tablestore/dbf_format.h"
#include "platform/tablestore/dbt_memo.h"
#include "platform/tablestore/storage.h"
#include "platform/tablestore/test_helpers.h"

namespace ts {
namespace {

class MemoBufferTest : public testing::AreaTest {
 protected:
  // Enough memos of assorted lengths (one to four blocks, some empty) to pass the megabyte
  // held back at least once, so some reach the file while others still wait.
  static std::vector<std::string> texts() {
    std::vector<std::string> t;
    for (int i = 0; i < 3000; ++i) {
      if (i % 7 == 3) t.emplace_back();
      else t.push_back(std::string(static_cast<std::size_t>(i * 97 % 1900), static_cast<char>('a' + i % 26)) + "#" + std::to_string(i));
    }
    return t;
  }

  // Every record's memo (record n holds want[n - 1]), read in natural order and by goTo.
  static void expectMemos(WorkArea& w, const std::vector<std::string>& want, const std::string& when) {
    ASSERT_EQ(w.recCount(), want.size()) << when;
    std::size_t n = 0;
    for (w.goTop(); !w.eof(); w.skip()) {
      ASSERT_LT(n, want.size()) << when;
      EXPECT_EQ(w.fieldGet("OBS").text(), want[n]) << when << ", record " << n + 1;
      ++n;
    }
    EXPECT_EQ(n, want.size()) << when;
    for (std::uint32_t r : {std::uint32_t{2}, static_cast<std::uint32_t>(want.size()), std::uint32_t{1}}) {
      ASSERT_TRUE(w.goTo(r)) << when;
      EXPECT_EQ(w.fieldGet("OBS").text(), want[r - 1]) << when << ", goTo " << r;
    }
  }

  WorkArea& reopen(OpenMode mode) {
    store().closeAll();
    EXPECT_TRUE(store().open({table("ITEM"), "", mode}));
    return *store().currentArea();
  }
};

TEST_P(MemoBufferTest, MemosComeBackBeforeAndAfterClose) {
  std::vector<std::string> want = texts();
  WorkArea& w = openNew("ITEM");
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_TRUE(w.appendBlank());
    ASSERT_TRUE(w.fieldPut("CODIGO", rt::Value(std::to_string(i))));
    if (!want[i].empty()) {
      ASSERT_TRUE(w.fieldPut("OBS", rt::Value::memo(want[i])));
    }
    // Read back at once, still held back.
    if (i % 500 == 0) {
      EXPECT_EQ(w.fieldGet("OBS").text(), want[i]) << "record " << i + 1;
    }
  }
  expectMemos(w, want, "before close");
  EXPECT_TRUE(errors.empty());
  expectMemos(reopen(OpenMode::Shared), want, "reopened shared");
  expectMemos(reopen(OpenMode::Exclusive), want, "reopened exclusive");
  EXPECT_TRUE(errors.empty());
}

// Rewrites: a memo grows past its blocks (it moves to the end), one shrinks (it stays), one of
// the memos still held back is rewritten in place, one is set to empty; each case both for a
// memo already in the file and for one still held back.
TEST_P(MemoBufferTest, RewrittenMemosKeepTheirTextWhereverTheyAre) {
  struct Rewrite {
    std::uint32_t record;
    std::string text;
  };
  std::vector<std::string> want = texts();
  WorkArea& w = openNew("ITEM");
  for (const std::string& t : want) {
    ASSERT_TRUE(w.appendBlank());
    if (!t.empty()) {
      ASSERT_TRUE(w.fieldPut("OBS", rt::Value::memo(t)));
    }
  }
  const std::uint32_t last = static_cast<std::uint32_t>(want.size());
  const Rewrite rewrites[] = {
      {11, want[10] + std::string(3000, 'G')},         // in the file, grows past its blocks
      {12, "short"},                                  // in the file, shrinks in place
      {last - 1, want[last - 2] + std::string(2500, 'g')},  // held back, grows
      {last, "x"},                                    // held back, shrinks in place
      {last - 2, ""},                                 // held back, emptied
      {11, want[10] + "again"},                       // the moved memo, rewritten in its new blocks
      {4, "was empty"},                               // record 4 had no memo
  };
  for (const Rewrite& r : rewrites) {
    ASSERT_TRUE(w.goTo(r.record));
    ASSERT_TRUE(w.fieldPut("OBS", rt::Value::memo(r.text))) << r.record;
    want[r.record - 1] = r.text;
    // Away and back: the record is written, then read again.
    ASSERT_TRUE(w.goTo(r.record == 1 ? 2 : 1));
    ASSERT_TRUE(w.goTo(r.record));
    EXPECT_EQ(w.fieldGet("OBS").text(), r.text) << "record " << r.record;
  }
  expectMemos(w, want, "before close");
  expectMemos(reopen(OpenMode::Shared), want, "reopened shared");
  EXPECT_TRUE(errors.empty());
}

// flush() and commit() put the held-back memos and the next-free counter in the memo file,
// where another open of the file finds them while the table stays open.
TEST_P(MemoBufferTest, FlushWritesTheHeldBackMemos) {
  const std::string text = "Observação do item"_cp850;
  for (bool viaCommit : {false, true}) {
    SCOPED_TRACE(viaCommit ? "commit" : "flush");
    WorkArea& w = openNew("ITEM");
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(w.appendBlank());
      ASSERT_TRUE(w.fieldPut("OBS", rt::Value::memo(text + std::to_string(i))));
    }
    ASSERT_TRUE(viaCommit ? w.commit() : w.flush());
    auto file = openStoreFile(table("ITEM") + ".DBT", false);
    ASSERT_TRUE(file) << file.status().message();
    for (std::uint32_t r = 1; r <= 3; ++r) {
      ASSERT_TRUE(w.goTo(r));
      std::uint32_t block = dbf::decodeMemoBlock(w.rawField(w.fieldPos("OBS")));
      ASSERT_NE(block, 0u);
      auto read = dbt::readMemo(*file.value(), block);
      ASSERT_TRUE(read) << read.status().message();
      EXPECT_EQ(read.value(), text + std::to_string(r - 1));
    }
    char header[4];
    ASSERT_TRUE(file.value()->readExact(dbt::kOffNextFree, header, 4));
    auto size = file.value()->size();
    ASSERT_TRUE(size);
    EXPECT_EQ(dbf::getU32(header), (size.value() + dbt::kBlockSize - 1) / dbt::kBlockSize);
    store().closeAll();
  }
  EXPECT_TRUE(errors.empty());
}

// Zap drops what is held back with the rest: nothing of it reaches the emptied file.
TEST_P(MemoBufferTest, ZapDropsTheHeldBackMemos) {
  WorkArea& w = openNew("ITEM");
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(w.appendBlank());
    ASSERT_TRUE(w.fieldPut("OBS", rt::Value::memo(std::string(700, 'z'))));
  }
  ASSERT_TRUE(w.zap());
  ASSERT_TRUE(w.appendBlank());
  ASSERT_TRUE(w.fieldPut("OBS", rt::Value::memo("after zap")));
  WorkArea& r = reopen(OpenMode::Shared);
  ASSERT_EQ(r.recCount(), 1u);
  r.goTop();
  EXPECT_EQ(r.fieldGet("OBS").text(), "after zap");
  EXPECT_EQ(dbf::decodeMemoBlock(r.rawField(r.fieldPos("OBS"))), 1u);
  auto file = openStoreFile(table("ITEM") + ".DBT", false);
  ASSERT_TRUE(file);
  auto size = file.value()->size();
  ASSERT_TRUE(size);
  EXPECT_EQ(size.value(), dbt::kBlockSize + std::string("after zap").size() + 2);  // header block, text, two ends
  EXPECT_TRUE(errors.empty());
}

// Records reach the file before the table is flushed (a full window of appends, a move away
// from a changed record); the memos they point at must be there by then, so that a program
// stopped before its flush leaves no record pointing past the memo file's end.
TEST_P(MemoBufferTest, RecordsOnDiskNeverPointPastTheMemoFile) {
  WorkArea& w = openNew("ITEM", {{"TEXTO", 'C', 2000, 0}, {"OBS", 'M', 10, 0}});
  for (int i = 0; i < 1500; ++i) {
    ASSERT_TRUE(w.appendBlank());
    ASSERT_TRUE(w.fieldPut("OBS", rt::Value::memo("memo " + std::to_string(i))));
  }
  ASSERT_TRUE(w.goTo(3));  // a rewritten old record, written when the area moves far away
  ASSERT_TRUE(w.fieldPut("OBS", rt::Value::memo(std::string(3000, 'x'))));
  ASSERT_TRUE(w.goTo(1400));

  auto dbf = openStoreFile(table("ITEM") + ".DBF", false);
  auto dbt = openStoreFile(table("ITEM") + ".DBT", false);
  ASSERT_TRUE(dbf && dbt);
  const std::uint64_t memoEnd = dbt.value()->size().value();
  const std::uint64_t tableSize = dbf.value()->size().value();
  const std::size_t recordLength = 1 + 2000 + 10;
  const std::uint64_t headerLength = 32 + 2 * 32 + 1;
  int seen = 0;
  for (std::uint64_t at = headerLength; at + recordLength <= tableSize; at += recordLength) {
    char pointer[10];
    ASSERT_TRUE(dbf.value()->readExact(at + 1 + 2000, pointer, 10));
    const std::uint32_t block = dbf::decodeMemoBlock(std::string_view(pointer, 10));
    if (block == 0) continue;
    ++seen;
    EXPECT_LT(std::uint64_t{block} * dbt::kBlockSize, memoEnd) << "record at " << at;
  }
  EXPECT_GT(seen, 1000) << "the appended window reached the file";
}

INSTANTIATE_TEST_SUITE_P(DiskAndMemory, MemoBufferTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Memory" : "Disk"; });

}  // namespace
}  // namespace ts
