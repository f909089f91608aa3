// Damaged files: valid tables, memos and indexes with bytes changed or cut off are opened, read
// and walked. Every damage must end as a reported error or as readable data: never a crash,
// a hang, or a read past the end of a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/tablestore/test_helpers.h"
#include "tests/support/temp_dir.h"

namespace ts {
namespace {

using testing::StoreTest;

class FuzzTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    std::string path = (dir.path() / "ITEM").string();
    ASSERT_TRUE(store().create(path, {{"CODIGO", 'C', 8, 0}, {"VALOR", 'N', 9, 2}, {"DATA", 'D', 8, 0},
                                      {"OK", 'L', 1, 0}, {"OBS", 'M', 10, 0}}));
    ASSERT_TRUE(store().open({path, "", OpenMode::Exclusive}));
    WorkArea& w = *store().currentArea();
    for (int i = 0; i < 300; ++i) {
      w.appendBlank();
      w.fieldPut("CODIGO", rt::Value("K" + std::to_string(i * 7919 % 1000)));
      w.fieldPut("VALOR", rt::Value(rt::Number(i * 1.5 - 100, 2)));
      w.fieldPut("DATA", rt::Value(rt::Date::fromYmd(2000 + i % 30, 1 + i % 12, 1 + i % 28)));
      w.fieldPut("OK", rt::Value(i % 2 == 0));
      if (i % 3 == 0) w.fieldPut("OBS", rt::Value(std::string(static_cast<std::size_t>(i * 5), 'm')));
      if (i % 10 == 0) w.deleteRecord();
    }
    ASSERT_TRUE(w.createIndex({"ITEM", "CODIGO"}));
    store().closeAll();
    for (const char* f : {"ITEM.DBF", "ITEM.DBT", "ITEM.NTX"}) originals[f] = testsupport::readFile(dir.path() / f);
  }

  // Opens the (damaged) table with its index and reads everything both ways.
  void exercise() {
    if (!store().open({(dir.path() / "ITEM").string(), "", OpenMode::Shared})) return;
    WorkArea& w = *store().currentArea();
    w.attachIndex("ITEM");
    for (int order : {0, 1}) {
      if (!w.setOrder(order)) continue;
      int guard = 0;
      for (w.goTop(); !w.eof() && guard < 1000; w.skip(), ++guard)
        for (int f = 1; f <= w.fieldCount(); ++f) w.fieldGet(f);
      for (w.goBottom(); !w.bof() && !w.eof() && guard < 2000; w.skip(-1), ++guard) w.fieldGet(1);
      if (order == 1) w.seek(rt::Value("K5"), true);
    }
    store().closeAll();
  }

  testsupport::TempDir dir;
  std::map<std::string, std::string> originals;
};

TEST_F(FuzzTest, MutatedFilesAreReportedNeverCrash) {
  std::mt19937 rng(2026);
  int runs = 0;
  for (const auto& [name, original] : originals) {
    for (int round = 0; round < 30; ++round, ++runs) {
      std::string bytes = original;
      int kind = static_cast<int>(rng() % 4);
      if (kind == 0) {
        bytes.resize(rng() % bytes.size());  // cut short
      } else {
        // Damage where it hurts most: the first kilobyte holds every header.
        int changes = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < changes; ++i) {
          std::size_t at = kind == 1 ? rng() % std::min<std::size_t>(bytes.size(), 1024) : rng() % bytes.size();
          bytes[at] = static_cast<char>(rng());
        }
      }
      testsupport::writeFile(dir.path() / name, bytes);
      exercise();
      testsupport::writeFile(dir.path() / name, original);
    }
  }
  EXPECT_EQ(runs, 90);
  // Damage was seen and reported as errors of the store, with the generic codes of the table.
  EXPECT_FALSE(errors.empty());
  for (const rt::ErrorRecord& e : errors) {
    EXPECT_TRUE(e.genCode == 21 || e.genCode == 23 || e.genCode == 32 || e.genCode == 33 || e.genCode == 1 ||
                e.genCode == 24 || e.genCode == 20)
        << e.genCode << " " << e.operation << " " << e.fileName;
  }
}

TEST_F(FuzzTest, NamedDamages) {
  struct Case {
    const char* file;
    std::size_t offset;
    std::string bytes;
    int genCode;
  };
  const Case cases[] = {
      {"ITEM.DBF", 4, std::string("\xff\xff\x00\x00", 4), 32},  // record count past the file's size
      {"ITEM.DBF", 10, std::string("\x05\x00", 2), 32},         // record length shorter than the fields
      {"ITEM.NTX", 4, std::string("\x00\xf0\xff\x00", 4), 32},  // root page past the end
      {"ITEM.NTX", 14, std::string("\x00\x00", 2), 32},         // key size 0
  };
  for (const Case& c : cases) {
    errors.clear();
    std::string bytes = originals[c.file];
    bytes.replace(c.offset, c.bytes.size(), c.bytes);
    testsupport::writeFile(dir.path() / c.file, bytes);
    exercise();
    testsupport::writeFile(dir.path() / c.file, originals[c.file]);
    ASSERT_FALSE(errors.empty()) << c.file << " at " << c.offset;
    EXPECT_EQ(errors[0].genCode, c.genCode) << c.file << " at " << c.offset;
    EXPECT_NE(errors[0].fileName.find(c.file), std::string::npos) << errors[0].fileName;
  }
  // A memo pointer past the end of the DBT: a read error for that field, the rest reads.
  std::string dbfBytes = originals["ITEM.DBF"];
  std::size_t first = 32 + 32 * 5 + 1;
  dbfBytes.replace(first + 1 + 8 + 9 + 8 + 1, 10, "    999999");
  testsupport::writeFile(dir.path() / "ITEM.DBF", dbfBytes);
  errors.clear();
  ASSERT_TRUE(store().open({(dir.path() / "ITEM").string(), "", OpenMode::Shared}));
  WorkArea& w = *store().currentArea();
  w.goTo(1);
  EXPECT_EQ(w.fieldGet("OBS").text(), "");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].genCode, 32);
  EXPECT_EQ(rt::rtrim(w.fieldGet("CODIGO").text()), "K0");
}

}  // namespace
}  // namespace ts
