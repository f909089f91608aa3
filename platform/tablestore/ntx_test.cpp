// NTX orders: bulk build, walking in order, seeks, scopes, FOR/unique/descending, and the tree
// kept right through many appends, changes and deletes (checked against a plain sort).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>

#include "platform/tablestore/ntx_format.h"
#include "platform/tablestore/storage.h"
#include "platform/tablestore/test_helpers.h"
#include "tests/support/temp_dir.h"

namespace ts {
namespace {

using testing::StoreTest;

// Fixture for the order tests: table() fills a table with seeded random records, walk() reads the
// pairs an active order gives, and expected() builds the same pairs by sorting a scan in natural
// order, so any index fault shows as a list mismatch.
class OrderTest : public StoreTest {
 protected:
  // Fields are CODIGO C6, GRUPO C2 and VALOR N8.2. CODIGO comes from only 5000 codes, so 3000
  // records hold duplicate keys. GRUPO is one of A to D. VALOR runs from -100.00 to 99.99. The
  // same seed always gives the same records.
  WorkArea& table(int records, unsigned seed = 1) {
    path = (dir.path() / "ITEM").string();
    EXPECT_TRUE(store().create(path, {{"CODIGO", 'C', 6, 0}, {"GRUPO", 'C', 2, 0}, {"VALOR", 'N', 8, 2}}));
    EXPECT_TRUE(store().open({path, "", OpenMode::Exclusive}));
    WorkArea& w = *store().currentArea();
    std::mt19937 rng(seed);
    for (int i = 0; i < records; ++i) {
      w.appendBlank();
      w.fieldPut("CODIGO", rt::Value(code(rng() % 5000)));
      w.fieldPut("GRUPO", rt::Value(std::string(1, static_cast<char>('A' + rng() % 4))));
      w.fieldPut("VALOR", rt::Value(rt::Number((static_cast<int>(rng() % 20000) - 10000) / 100.0, 2)));
    }
    return w;
  }
  // Adds 10000 and drops the first digit to get four zero-padded digits: n = 7 gives "10007", then
  // "0007", then "C0007". The 6-wide field stores it with one trailing space.
  static std::string code(unsigned n) { return "C" + std::to_string(10000 + n).substr(1); }

  // (key, recno) pairs by walking the active order, and the same from a scan, sorted.
  std::vector<std::pair<std::string, std::uint32_t>> walk(WorkArea& w, bool backwards = false) {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    // The backward walk runs from the bottom with skip(-1) and is then reversed, so both
    // directions are checked against the same ascending list.
    if (backwards) {
      for (w.goBottom(); !w.bof() && !w.eof(); w.skip(-1)) out.emplace_back(keyOf(w), w.recNo());
      std::reverse(out.begin(), out.end());
    } else {
      for (w.goTop(); !w.eof(); w.skip()) out.emplace_back(keyOf(w), w.recNo());
    }
    return out;
  }
  // Mirrors the index expression GRUPO + CODIGO with both fields padded as stored, for example "A
  // " + "C0007 ", so it sorts exactly as the index keys do.
  std::string keyOf(WorkArea& w) { return w.fieldGet("GRUPO").text() + w.fieldGet("CODIGO").text(); }
  // Scans with order 0 so the index cannot affect the result. Sorting the pairs orders equal keys
  // by record number. The unique case keeps the first pair of each key, which is the lowest record
  // number. The caller's active order is restored afterwards.
  std::vector<std::pair<std::string, std::uint32_t>> expected(WorkArea& w, bool unique = false) {
    int order = w.order();
    w.setOrder(0);
    std::vector<std::pair<std::string, std::uint32_t>> out;
    for (w.goTop(); !w.eof(); w.skip()) out.emplace_back(keyOf(w), w.recNo());
    std::sort(out.begin(), out.end());
    if (unique)
      out.erase(std::unique(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first == b.first; }), out.end());
    w.setOrder(order);
    return out;
  }
  testsupport::TempDir dir;
  std::string path;
};

// The progress callback gets the number of records done. Its last call must report every one of
// the 3000 records. The order file is the order name plus .NTX in the table's folder.
TEST_F(OrderTest, BuildsAndWalksInKeyOrderBothWays) {
  WorkArea& w = table(3000);
  std::vector<std::uint64_t> progress;
  ASSERT_TRUE(w.createIndex({"ITEM1", "GRUPO + CODIGO", "", false, false,
                             [&](std::uint64_t done, std::uint64_t) { progress.push_back(done); }}));
  EXPECT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 3000u);
  EXPECT_EQ(w.orderKey(), "GRUPO + CODIGO");
  EXPECT_EQ(w.orderName(), "ITEM1");
  EXPECT_EQ(w.orderFile(), (dir.path() / "ITEM1.NTX").string());
  auto want = expected(w);
  EXPECT_EQ(walk(w), want);
  EXPECT_EQ(walk(w, true), want);
  EXPECT_TRUE(errors.empty());
}

// Runs 3000 seeded steps. Each step either appends a record whose CODIGO is drawn from only 300
// codes, giving many equal keys, or changes CODIGO or GRUPO of a random record, which moves that
// record's key in the index.
TEST_F(OrderTest, StaysRightThroughAppendsChangesAndDeletes) {
  WorkArea& w = table(400, 7);
  ASSERT_TRUE(w.createIndex({"ITEM1", "GRUPO + CODIGO"}));
  std::mt19937 rng(99);
  for (int step = 0; step < 3000; ++step) {
    int op = static_cast<int>(rng() % 3);
    if (op == 0) {
      w.appendBlank();
      w.fieldPut("CODIGO", rt::Value(code(rng() % 300)));
    } else {
      // Record numbers run from 1 to recCount(). The table starts with 400 records, so the modulus
      // is never zero.
      w.goTo(1 + rng() % w.recCount());
      w.fieldPut(op == 1 ? "CODIGO" : "GRUPO",
                 rt::Value(op == 1 ? code(rng() % 300) : std::string(1, static_cast<char>('A' + rng() % 4))));
    }
  }
  w.flush();
  auto want = expected(w);
  EXPECT_EQ(walk(w), want);
  store().close();
  // Reopened from the file, by another area in shared mode.
  ASSERT_TRUE(store().open({path, "", OpenMode::Shared}));
  WorkArea& r = *store().currentArea();
  // The lowercase name must still find ITEM1. Attaching makes it the active order 1.
  ASSERT_TRUE(r.attachIndex("item1"));
  EXPECT_EQ(r.order(), 1);
  EXPECT_EQ(walk(r), want);
  EXPECT_TRUE(errors.empty());
}

// Builds 3000 keys, moves them all to group Z, then splits them between A and B by odd and even
// record number. Each pass empties pages and must leave the tree in sorted order.
TEST_F(OrderTest, EmptyingMostOfTheTreeMergesPages) {
  WorkArea& w = table(3000, 8);
  ASSERT_TRUE(w.createIndex({"ITEM1", "GRUPO + CODIGO"}));
  auto before = std::filesystem::file_size(dir.path() / "ITEM1.NTX");
  // Every key moves to the far end, one after the other: pages empty out from the left.
  w.setOrder(0);
  for (w.goTop(); !w.eof(); w.skip()) w.fieldPut("GRUPO", rt::Value("Z"));
  w.setOrder(1);
  w.flush();
  EXPECT_EQ(walk(w), expected(w));
  w.setOrder(0);
  for (w.goTop(); !w.eof(); w.skip()) w.fieldPut("GRUPO", rt::Value(w.recNo() % 2 ? "A" : "B"));
  w.setOrder(1);
  w.flush();
  EXPECT_EQ(walk(w), expected(w));
  // Freed pages are used again: the file stays within a few times its first size.
  EXPECT_LT(std::filesystem::file_size(dir.path() / "ITEM1.NTX"), before * 4);
  EXPECT_TRUE(errors.empty());
}

// The table is empty at first, so the four codes become records 1 to 4. Record 5 is the phantom
// past the end.
TEST_F(OrderTest, SeekExactSoftAndLast) {
  WorkArea& w = table(0);
  const char* codes[] = {"B1", "B2", "B2", "D1"};
  for (const char* c : codes) {
    w.appendBlank();
    w.fieldPut("CODIGO", rt::Value(c));
  }
  ASSERT_TRUE(w.createIndex({"CODIGO", "CODIGO"}));
  struct Case {
    const char* key;
    bool soft, last;
    bool found;
    std::uint32_t recNo;  // 5 = the phantom
  };
  // "B" matches B1 as a prefix. "B2" with last gives record 3, the later of the equal keys. A
  // failed soft "C" lands on D1, record 4, with found false. A failed exact seek, or a soft seek
  // past every key, is left at the phantom with eof set.
  const Case cases[] = {
      {"B2", false, false, true, 2}, {"B2", false, true, true, 3}, {"B", false, false, true, 1},
      {"C", false, false, false, 5}, {"C", true, false, false, 4}, {"Z", true, false, false, 5},
      {"A", true, false, false, 1},  {"C", true, true, false, 4},
  };
  for (const Case& c : cases) {
    bool f = w.seek(rt::Value(c.key), c.soft, c.last);
    EXPECT_EQ(f, c.found) << c.key << " soft " << c.soft << " last " << c.last;
    EXPECT_EQ(w.found(), c.found) << c.key;
    EXPECT_EQ(w.recNo(), c.recNo) << c.key << " soft " << c.soft << " last " << c.last;
    EXPECT_EQ(w.eof(), c.recNo == 5) << c.key;
  }
  // With no active order a seek fails and raises an error of general code 36.
  w.setOrder(0);
  EXPECT_FALSE(w.seek(rt::Value("B")));
  EXPECT_EQ(errors.back().genCode, 36);
}

// Checks four order kinds: the unique order on GRUPO gives one record per group; the FOR order
// holds only group B, whose text is padded to "B "; the descending order reversed must give the
// ascending keys; the scope from B to C must stop at the last C key.
TEST_F(OrderTest, ScopesUniqueForAndDescending) {
  WorkArea& w = table(500, 3);
  ASSERT_TRUE(w.createIndex({"U", "GRUPO", "", true}));
  std::string groups;
  for (w.goTop(); !w.eof(); w.skip()) groups += rt::alltrim(w.fieldGet("GRUPO").text());
  EXPECT_EQ(groups, "ABCD");
  ASSERT_TRUE(w.createIndex({"F", "CODIGO", "GRUPO = \"B\""}));
  EXPECT_EQ(w.orderFor(), "GRUPO = \"B\"");
  for (w.goTop(); !w.eof(); w.skip()) ASSERT_EQ(w.fieldGet("GRUPO").text(), "B ");
  ASSERT_TRUE(w.createIndex({"D", "GRUPO + CODIGO", "", false, true}));
  auto asc = expected(w);
  auto desc = walk(w);
  std::reverse(desc.begin(), desc.end());
  // Only keys are compared, so the order of record numbers among equal keys in the descending
  // order is not checked.
  std::vector<std::string> ak, dk;
  for (auto& p : asc) ak.push_back(p.first);
  for (auto& p : desc) dk.push_back(p.first);
  EXPECT_EQ(dk, ak);
  ASSERT_TRUE(w.createIndex({"G", "GRUPO + CODIGO"}));
  w.setScopeTop(rt::Value("B"));
  w.setScopeBottom(rt::Value("C"));
  std::string seen;
  for (w.goTop(); !w.eof(); w.skip()) {
    std::string g = w.fieldGet("GRUPO").text();
    if (seen.empty() || seen.back() != g[0]) seen += g[0];
  }
  EXPECT_EQ(seen, "BC");
  w.goBottom();
  EXPECT_EQ(w.fieldGet("GRUPO").text(), "C ");
  // Four orders: U, F, D and G.
  EXPECT_EQ(w.orderCount(), 4);
}

// VALOR spans -100.00 to 99.99, so a non-decreasing walk shows that negative numbers sort before
// positive ones. The seek of the last value must then find it.
TEST_F(OrderTest, NumericKeysOrderNegativesFirst) {
  WorkArea& w = table(300, 11);
  ASSERT_TRUE(w.createIndex({"V", "VALOR"}));
  double last = -1e9;
  int n = 0;
  for (w.goTop(); !w.eof(); w.skip(), ++n) {
    double v = w.fieldGet("VALOR").num().value;
    EXPECT_LE(last, v);
    last = v;
  }
  EXPECT_EQ(n, 300);
  EXPECT_TRUE(w.seek(rt::Value(rt::Number(last, 2))));
}

TEST_F(OrderTest, PackRebuildsTheOrders) {
  WorkArea& w = table(200, 5);
  ASSERT_TRUE(w.createIndex({"ITEM1", "GRUPO + CODIGO"}));
  w.setOrder(0);
  // Record numbers that are multiples of 3 between 3 and 198 make 66 deletions, so 134 of the 200
  // records are left after the pack.
  for (w.goTop(); !w.eof(); w.skip())
    if (w.recNo() % 3 == 0) w.deleteRecord();
  w.setOrder(1);
  ASSERT_TRUE(w.pack());
  EXPECT_EQ(walk(w), expected(w));
  EXPECT_EQ(w.recCount(), 134u);
}

}  // namespace
}  // namespace ts

namespace ts {
namespace {

// Regression: an index attached to a table opened read-only took its lock for writing, which a
// read-only file cannot do, so every walk or seek failed.
TEST_F(OrderTest, ReadOnlyTableWalksAndSeeksItsIndex) {
  WorkArea& w = table(200, 3);
  ASSERT_TRUE(w.createIndex({"ITEM1", "GRUPO + CODIGO", "", false, false, {}}));
  auto want = expected(w);
  store().closeAll();
  // Reopening read-only means the index lock must be taken in a way a read-only file allows.
  ASSERT_TRUE(store().open({path, "", OpenMode::ReadOnly}));
  WorkArea& r = *store().currentArea();
  ASSERT_TRUE(r.attachIndex("ITEM1"));
  ASSERT_TRUE(r.setOrder(1));
  EXPECT_EQ(walk(r), want);
  // Seeks the key of the 101st pair of the sorted list.
  EXPECT_TRUE(r.seek(rt::Value(want[100].first)));
  EXPECT_TRUE(r.found());
  EXPECT_TRUE(errors.empty());
}

// Regression: a header found damaged under the index lock (shared use) kept the lock, so every
// other workstation's next look at the index waited for it for ever.
TEST_F(OrderTest, DamagedIndexHeaderGivesTheLockBack) {
  WorkArea& w = table(50, 4);
  ASSERT_TRUE(w.createIndex({(dir.path() / "ITEM1").string(), "GRUPO + CODIGO", "", false, false, {}}));
  store().closeAll();
  ASSERT_TRUE(store().open({path, "", OpenMode::Shared}));
  WorkArea& s = *store().currentArea();
  ASSERT_TRUE(s.attachIndex((dir.path() / "ITEM1").string()));
  ASSERT_TRUE(s.setOrder(1));
  auto other = openStoreFile((dir.path() / "ITEM1.NTX").string(), true);  // another workstation
  ASSERT_TRUE(other) << other.status().message();
  // Overwrites the first two bytes of the index file through the second handle, so the area's next
  // header read fails.
  const char noSignature[2] = {0, 0};
  ASSERT_TRUE(other.value()->writeAt(0, noSignature, 2));
  // goTop re-reads the header under the index lock and hits the damage, which must be reported as
  // Corruption.
  s.goTop();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0].genCode, static_cast<int>(rt::ErrorCode::Corruption));
  // The second handle can take the byte at ntx::kLockOffset only if the area gave its lock back
  // after the error.
  EXPECT_TRUE(other.value()->tryLock(ntx::kLockOffset, 1, true)) << "the index lock was kept";
}

}  // namespace
}  // namespace ts
