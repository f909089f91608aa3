// Appending records built by the caller: they land after the records already there (the
// pending append window first), the count and the end-of-file mark follow, and what the one
// write cannot do is refused before anything is written.
#include <gtest/gtest.h>

#include "platform/tablestore/test_helpers.h"

namespace ts {
namespace {

using testing::AreaTest;

const TableStructure kTexts{{"CODIGO", 'C', 4, 0}, {"NOME", 'C', 6, 0}};

// One stored record of kTexts: the deletion flag, then each field padded to its width.
std::string recordOf(char flag, const std::string& codigo, const std::string& nome) {
  std::string r(1, flag);
  r += codigo + std::string(4 - codigo.size(), ' ');
  r += nome + std::string(6 - nome.size(), ' ');
  return r;
}

class RecordAppend : public AreaTest {};

TEST_P(RecordAppend, AppendsAfterPendingRecordsWithCountAndEndMark) {
  WorkArea& area = openNew("E", kTexts);
  area.appendBlank();
  area.fieldPut("CODIGO", rt::Value("A1"));  // still in the append window

  ASSERT_TRUE(area.appendRecords(recordOf(' ', "B2", "beta") + recordOf('*', "C3", "gama") +
                                 recordOf(' ', "", "delta")));

  EXPECT_TRUE(area.eof());
  EXPECT_EQ(area.recCount(), 4u);
  ASSERT_TRUE(area.appendRecords(""));
  EXPECT_EQ(area.recCount(), 4u);
  const struct {
    std::string codigo, nome;
    bool deleted;
  } rows[] = {{"A1  ", "      ", false},
              {"B2  ", "beta  ", false},
              {"C3  ", "gama  ", true},
              {"    ", "delta ", false}};
  for (std::uint32_t n = 1; n <= 4; ++n) {
    ASSERT_TRUE(area.goTo(n));
    const auto& row = rows[n - 1];
    EXPECT_EQ(area.fieldGet("CODIGO").text() + "|" + area.fieldGet("NOME").text() + "|" +
                  (area.deleted() ? "*" : " "),
              row.codigo + "|" + row.nome + "|" + (row.deleted ? "*" : " "))
        << n;
  }
  // An ordinary append goes on after them.
  area.appendBlank();
  area.fieldPut("NOME", rt::Value("quinto"));
  ASSERT_TRUE(area.flush());
  EXPECT_TRUE(errors.empty());
  store().closeAll();
  if (GetParam()) return;  // the file itself, for a disk table
  const std::string bytes = testsupport::readFile(dir / "E.DBF");
  const std::size_t header = 32 + 2 * 32 + 1, length = 11;
  ASSERT_EQ(bytes.size(), header + 5 * length + 1);
  EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 5);  // the record count, low byte first
  EXPECT_EQ(bytes.substr(header), recordOf(' ', "A1", "") + recordOf(' ', "B2", "beta") +
                                      recordOf('*', "C3", "gama") + recordOf(' ', "", "delta") +
                                      recordOf(' ', "", "quinto") + "\x1A");
}

TEST_P(RecordAppend, RefusedWhereOneWriteCannotDoIt) {
  const struct {
    const char* what;
    OpenMode mode;
    bool indexed;
    std::string records;
  } cases[] = {
      {"a shared table", OpenMode::Shared, false, recordOf(' ', "X", "y")},
      {"a table with an index", OpenMode::Exclusive, true, recordOf(' ', "X", "y")},
      {"a record cut short", OpenMode::Exclusive, false, recordOf(' ', "X", "y").substr(1)},
      {"a read-only table", OpenMode::ReadOnly, false, recordOf(' ', "X", "y")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WorkArea& area = openNew("E", kTexts, c.mode);
    if (c.indexed) {
      ASSERT_TRUE(area.createIndex({table("E_CODIGO"), "CODIGO"}));
    }
    EXPECT_FALSE(area.appendRecords(c.records));
    EXPECT_EQ(area.recCount(), 0u);
    EXPECT_TRUE(errors.empty());
    store().closeAll();
  }
}

INSTANTIATE_TEST_SUITE_P(DiskAndMemory, RecordAppend, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Memory" : "Disk"; });

}  // namespace
}  // namespace ts
