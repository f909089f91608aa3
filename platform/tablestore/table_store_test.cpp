// Work areas on disk and in memory: creation, fields, memos, positions, deletes, filters,
// pack and zap, aliases and errors, encryption. One harness runs over both file areas.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/runtime/settings.h"
#include "platform/tablestore/dbf_format.h"
#include "platform/tablestore/test_helpers.h"
#include "tests/support/temp_dir.h"

namespace ts {
namespace {

using testing::AreaTest;
using testing::kItem;
using testing::StoreTest;

// Writes three records through every field kind, closes the table, reopens it shared under another
// alias, and reads each record back from the file. The memos cover a code-page 850 text, an empty
// text and a long text.
TEST_P(AreaTest, FieldsRoundTripThroughCloseAndOpen) {
  WorkArea& w = openNew("ITEM");
  EXPECT_EQ(w.structure(), kItem);
  EXPECT_EQ(w.alias(), "ITEM");
  std::string longMemo(1500, 'x');
  const std::string texts[] = {"Alteração"_cp850, "", longMemo};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(w.appendBlank());
    EXPECT_TRUE(w.fieldPut("CODIGO", rt::Value("P" + std::to_string(i))));
    // Written with 1 decimal; the read-back at 351 expects 2, because fieldGet gives the number
    // with the field's own decimals.
    EXPECT_TRUE(w.fieldPut(2, rt::Value(rt::Number(i * 10.5, 1))));
    EXPECT_TRUE(w.fieldPut("DATA", rt::Value(rt::Date::fromYmd(2026, 1, i + 1))));
    EXPECT_TRUE(w.fieldPut("ATIVO", rt::Value(i % 2 == 0)));
    EXPECT_TRUE(w.fieldPut("OBS", rt::Value(texts[i])));
  }
  // Rewriting a memo that no longer fits moves it; one that fits stays.
  EXPECT_TRUE(w.fieldPut("OBS", rt::Value(longMemo + "tail")));
  // Closing before reading makes the checks go through the files.
  store().close();
  // Aggregate order is path, alias, mode; newArea keeps its default of true.
  ASSERT_TRUE(store().open({table("ITEM"), "X", OpenMode::Shared}));
  WorkArea& r = *store().currentArea();
  EXPECT_EQ(r.alias(), "X");
  EXPECT_EQ(r.recCount(), 3u);
  for (int i = 0; i < 3; ++i) {
    r.goTo(static_cast<std::uint32_t>(i + 1));
    // A C field reads back padded with blanks to its full width of 10.
    EXPECT_EQ(r.fieldGet("CODIGO").text(), rt::padRight("P" + std::to_string(i), 10));
    rt::Value v = r.fieldGet("VALOR");
    EXPECT_DOUBLE_EQ(v.num().value, i * 10.5);
    EXPECT_EQ(v.num().decimals, 2);
    EXPECT_EQ(r.fieldGet("DATA").date(), rt::Date::fromYmd(2026, 1, i + 1));
    EXPECT_EQ(r.fieldGet("ATIVO").logical(), i % 2 == 0);
    EXPECT_TRUE(r.fieldGet("OBS").isMemo());
    // Only the third record holds the rewritten memo, because the area was still on it when OBS
    // was put again after the loop.
    EXPECT_EQ(r.fieldGet("OBS").text(), i == 2 ? longMemo + "tail" : texts[i]) << i;
  }
  // errors collects every record the harness's handler received; a clean round trip raises none.
  EXPECT_TRUE(errors.empty());
}

// With no records, recCount() is 0, so the phantom record is number 1.
TEST_P(AreaTest, PositionsFollowTheOriginalSemantics) {
  WorkArea& w = openNew("ITEM");
  // Empty table: at the phantom record, both flags set.
  EXPECT_TRUE(w.eof());
  EXPECT_TRUE(w.bof());
  EXPECT_EQ(w.recNo(), 1u);
  for (int i = 0; i < 3; ++i) {
    w.appendBlank();
    w.fieldPut("CODIGO", rt::Value(std::string(1, static_cast<char>('A' + i))));
  }
  w.goTop();
  EXPECT_FALSE(w.bof());
  // Skipping before record 1 sets bof() and leaves the area on record 1, not on record 0.
  w.skip(-1);
  EXPECT_TRUE(w.bof());
  EXPECT_EQ(w.recNo(), 1u);
  // goBottom lands on 3, so skip(1) reaches the phantom at 3 + 1 = 4.
  w.goBottom();
  w.skip(1);
  EXPECT_TRUE(w.eof());
  EXPECT_EQ(w.recNo(), 4u);
  EXPECT_EQ(w.fieldGet("CODIGO").text(), std::string(10, ' '));  // the phantom reads blank
  EXPECT_DOUBLE_EQ(w.fieldGet("VALOR").num().value, 0);
  w.skip(-1);
  EXPECT_EQ(w.recNo(), 3u);
  EXPECT_FALSE(w.eof());
  w.goTo(99);
  EXPECT_TRUE(w.eof());
  // The phantom record has no stored bytes, so the put fails.
  EXPECT_FALSE(w.fieldPut("CODIGO", rt::Value("Z")));  // nothing to change at the phantom
}

// Deleted records stay visible until SET DELETED hides them. A filter hides non-matching ones,
// pack removes the marked ones for good, and zap empties the table.
TEST_P(AreaTest, DeletedRecordsFilterAndPack) {
  WorkArea& w = openNew("ITEM");
  for (int i = 1; i <= 5; ++i) {
    w.appendBlank();
    w.fieldPut("CODIGO", rt::Value(std::to_string(i)));
  }
  w.goTo(2);
  w.deleteRecord();
  w.goTo(4);
  w.deleteRecord();
  // Recall followed by a second delete checks that the mark can be set again after it is cleared.
  w.recall();
  w.deleteRecord();
  auto visit = [&] {
    std::string seen;
    for (w.goTop(); !w.eof(); w.skip()) seen += rt::alltrim(w.fieldGet("CODIGO").text());
    return seen;
  };
  EXPECT_EQ(visit(), "12345");
  {
    // The setting returns to its old value when the block ends, so the visits after it see deleted
    // records again.
    rt::ScopedSetting hide(rt::SetId::Deleted, rt::Value(true));
    EXPECT_EQ(visit(), "135");
    w.goBottom();
    // goBottom lands on 5; one step back must pass over the hidden record 4 and stop on 3.
    w.skip(-1);
    EXPECT_EQ(w.recNo(), 3u);
  }
  ASSERT_TRUE(w.setFilter("CODIGO = \"3\""));
  EXPECT_EQ(visit(), "3");
  EXPECT_EQ(w.filterText(), "CODIGO = \"3\"");
  w.setFilter("");
  // Records 2 and 4 are removed, so 5 records become 3.
  ASSERT_TRUE(w.pack());
  EXPECT_EQ(w.recCount(), 3u);
  EXPECT_EQ(visit(), "135");
  ASSERT_TRUE(w.zap());
  EXPECT_EQ(w.recCount(), 0u);
  EXPECT_TRUE(w.eof());
  store().close();
  // The parameter is false for the disk instance; only that one has a file to measure.
  if (!GetParam()) {
    std::uintmax_t size = std::filesystem::file_size(table("ITEM") + ".DBF");
    // The first extra byte is the terminator after the field descriptors, the second the
    // end-of-file mark; zap leaves no record bytes.
    EXPECT_EQ(size, dbf::kHeaderSize + dbf::kDescriptorSize * kItem.size() + 1 + 1);  // header and the end mark
  }
}

// CODIGO is widened to 20 and VALOR to 14, so each copied field must be adapted to the wider
// width.
TEST_P(AreaTest, RawFieldsCopyIntoAWiderTable) {
  WorkArea& src = openNew("ITEM");
  src.appendBlank();
  src.fieldPut("CODIGO", rt::Value("ABC"));
  src.fieldPut("VALOR", rt::Value(rt::Number(-12.5, 1)));
  src.deleteRecord();
  TableStructure wider = kItem;
  wider[0].length = 20;
  wider[1].length = 14;
  ASSERT_TRUE(store().create(table("T2"), wider));
  ASSERT_TRUE(store().open({table("T2"), "", OpenMode::Exclusive}));
  WorkArea& dst = *store().currentArea();
  src.goTop();
  dst.appendBlank();
  // Only the first four fields are copied; OBS is left blank.
  for (int f = 1; f <= 4; ++f) dst.putRawField(f, src.rawField(f));
  // The deletion flag is not a field, so it is carried over separately.
  if (src.deleted()) dst.deleteRecord();
  dst.flush();
  EXPECT_EQ(dst.fieldGet(1).text(), rt::padRight("ABC", 20));
  // The source stored "-12.50" (6 bytes), so 8 blanks are added on the left to fill 14.
  EXPECT_EQ(std::string(dst.rawField(2)), "        -12.50");
  EXPECT_DOUBLE_EQ(dst.fieldGet(2).num().value, -12.5);
  EXPECT_TRUE(dst.deleted());
}

TEST_P(AreaTest, AliasRulesAndAreas) {
  openNew("ITEM");
  int first = store().current();
  EXPECT_EQ(store().areaOf("item"), first);
  // Opening the table again under an alias that is already in use is refused with code 18.
  EXPECT_FALSE(store().open({table("ITEM"), "ITEM", OpenMode::Shared}));
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back().genCode, 18);
  // An alias that starts with a digit and holds a hyphen is refused with code 17.
  EXPECT_FALSE(store().open({table("ITEM"), "1BAD-NAME", OpenMode::Shared}));
  EXPECT_EQ(errors.back().genCode, 17);
  // Selecting an empty area succeeds; nothing is open there.
  EXPECT_TRUE(store().select(200));
  EXPECT_EQ(store().currentArea(), nullptr);
  EXPECT_EQ(store().select("ITEM"), first);
  EXPECT_EQ(store().select("NOPE"), 0);
  store().closeAll();
  EXPECT_EQ(store().areaOf("ITEM"), 0);
}

// "0" and oversized numbers still come back as numbers, for the caller to reject; a sign or a
// letter makes the text no number.
TEST(AreaNumberIn, ReadsAnAliasWrittenAsANumber) {
  struct Case {
    const char* alias;
    std::optional<int> number;
  };
  const Case cases[] = {
      {"3", 3},          {" 12 ", 12},  {"007", 7},       {"0", 0},
      {"99999999999999", kMaxAreas + 1},                  {"", std::nullopt},
      {"A1", std::nullopt}, {"1A", std::nullopt}, {"-1", std::nullopt}, {"ITEM", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(areaNumberIn(c.alias), c.number) << '"' << c.alias << '"';
}

TEST_P(AreaTest, EncryptionRoundTrip) {
  WorkArea& w = openNew("E");
  w.appendBlank();
  w.fieldPut("CODIGO", rt::Value("SEGREDO"));
  ASSERT_TRUE(w.encrypt("senha"));
  EXPECT_TRUE(w.encrypted());
  store().close();
  // The encryption mark stays in the file, so it is seen again after close and reopen.
  ASSERT_TRUE(store().open({table("E"), "", OpenMode::Exclusive}));
  WorkArea& r = *store().currentArea();
  EXPECT_TRUE(r.encrypted());
  // While encrypted, the field reads back scrambled rather than as the plain text.
  EXPECT_NE(r.fieldGet("CODIGO").text(), rt::padRight("SEGREDO", 10));
  // A wrong password raises code 1 and leaves the table encrypted, as 497 checks.
  EXPECT_FALSE(r.decrypt("errada"));
  EXPECT_EQ(errors.back().genCode, 1);
  EXPECT_TRUE(r.encrypted());
  ASSERT_TRUE(r.decrypt("senha"));
  EXPECT_FALSE(r.encrypted());
  EXPECT_EQ(r.fieldGet("CODIGO").text(), rt::padRight("SEGREDO", 10));
}

// Every AreaTest runs twice: false gives a disk table, true a memory table, and the names tell the
// two instances apart.
INSTANTIATE_TEST_SUITE_P(DiskAndMemory, AreaTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Memory" : "Disk"; });

// Adds a temporary folder so the store tests have real paths on disk.
class StoreErrors : public StoreTest {
 protected:
  testsupport::TempDir dir;
};

TEST_F(StoreErrors, MissingTableIsAnOpenErrorWithTheOsCode) {
  EXPECT_FALSE(store().open({(dir.path() / "NADA").string(), "", OpenMode::Shared}));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].genCode, 21);
  // OS code 2 is "file not found"; 521 with a missing folder gives 3, "path not found".
  EXPECT_EQ(errors[0].osCode, 2);
  EXPECT_EQ(errors[0].subsystem, "DBFNTX");
  EXPECT_TRUE(errors[0].canRetry);
  EXPECT_TRUE(errors[0].canDefault);
  EXPECT_NE(errors[0].fileName.find("NADA.DBF"), std::string::npos);
  EXPECT_FALSE(store().netErr());
  EXPECT_FALSE(store().open({(dir.path() / "SUB" / "NADA").string(), "", OpenMode::Shared}));
  EXPECT_EQ(errors.back().osCode, 3);
}

TEST_F(StoreErrors, RetryRepeatsTheOperation) {
  std::string path = (dir.path() / "LATE").string();
  retries = 1;
  // The handler's retry comes after the file appears.
  rt::installErrorHandler([&](rt::ErrorRecord& e) {
    errors.push_back(e);
    store().create(path, kItem);
    return rt::HandlerAnswer::retry();
  });
  EXPECT_TRUE(store().open({path, "", OpenMode::Shared}));
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(StoreErrors, FindsNamesIgnoringCaseAndAlongThePath) {
  // The lower-case table name gives a lower-case memo file beside it.
  ASSERT_TRUE(store().create((dir.path() / "riitem.dbf").string(), kItem));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "riitem.dbt"));
  // ".DBF" is added and the name is matched regardless of case, which returns the name as it is
  // stored on disk.
  EXPECT_EQ(store().findTable((dir.path() / "RIITEM").string()), (dir.path() / "riitem.dbf").string());
  // With SET PATH set, a bare name is found in that folder too.
  rt::ScopedSetting path(rt::SetId::Path, rt::Value(dir.str()));
  EXPECT_EQ(store().findTable("RIITEM.DBF"), (dir.path() / "riitem.dbf").string());
  ASSERT_TRUE(store().open({"RIITEM", "", OpenMode::Shared}));
  EXPECT_EQ(store().currentArea()->fullPath(), (dir.path() / "riitem.dbf").string());
  EXPECT_EQ(store().currentArea()->alias(), "RIITEM");
}

TEST_F(StoreErrors, CreateRefusesBadStructuresAndUnknownDrivers) {
  // A width of 0 is refused with code 20, the OPERATION names the cause, and no file is left
  // behind.
  EXPECT_FALSE(store().create((dir.path() / "X").string(), {{"A", 'C', 0, 0}}));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].genCode, 20);
  EXPECT_NE(errors[0].operation.find("width 0"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "X.DBF"));
  EXPECT_FALSE(store().create((dir.path() / "X").string(), kItem, "DBFCDX"));
  EXPECT_EQ(errors.back().genCode, 1);
  EXPECT_FALSE(store().setDefaultDriver("SQLRDD"));
  // The driver name is matched regardless of case and kept in upper case.
  EXPECT_TRUE(store().setDefaultDriver("dbfntx"));
  EXPECT_EQ(store().defaultDriver(), "DBFNTX");
}

TEST_F(StoreErrors, SharedWritesNeedALockAndReadOnlyRefusesThem) {
  std::string path = (dir.path() / "S").string();
  ASSERT_TRUE(store().create(path, kItem));
  ASSERT_TRUE(store().open({path, "", OpenMode::Shared}));
  WorkArea& w = *store().currentArea();
  // In shared mode a record can be changed only while this area holds its lock; after unlockAll
  // the put fails with code 38.
  ASSERT_TRUE(w.appendBlank());  // the new record comes locked
  EXPECT_TRUE(w.fieldPut("CODIGO", rt::Value("A")));
  w.unlockAll();
  EXPECT_FALSE(w.fieldPut("CODIGO", rt::Value("B")));
  EXPECT_EQ(errors.back().genCode, 38);
  EXPECT_TRUE(w.lockRecord());
  EXPECT_TRUE(w.fieldPut("CODIGO", rt::Value("B")));
  store().close();
  ASSERT_TRUE(store().open({path, "", OpenMode::ReadOnly}));
  EXPECT_EQ(store().currentArea()->fieldGet("CODIGO").text(), rt::padRight("B", 10));
  // A read-only area refuses appends with code 39.
  EXPECT_FALSE(store().currentArea()->appendBlank());
  EXPECT_EQ(errors.back().genCode, 39);
}

TEST_F(StoreErrors, HeaderCountIsRightAfterBufferedAppends) {
  std::string path = (dir.path() / "B").string();
  ASSERT_TRUE(store().create(path, {{"N", 'N', 6, 0}}));
  ASSERT_TRUE(store().open({path, "", OpenMode::Exclusive}));
  WorkArea& w = *store().currentArea();
  // 5000 appends in exclusive mode; putRawField right-aligns each number in the 6-wide field.
  for (int i = 1; i <= 5000; ++i) {
    w.appendBlank();
    w.putRawField(1, std::to_string(i));
  }
  ASSERT_TRUE(w.flush());
  std::string bytes = testsupport::readFile(path + ".DBF");
  EXPECT_EQ(dbf::getU32(bytes.data() + dbf::kOffCount), 5000u);
  EXPECT_EQ(bytes.back(), '\x1A');
  // 32 header bytes, one 32-byte descriptor, its terminator, 5000 records of 7 bytes (6 field
  // bytes plus the deletion flag), and the end mark: 35066 bytes.
  EXPECT_EQ(bytes.size(), 32u + 32 + 1 + 5000u * 7 + 1);
  w.goTo(4321);
  EXPECT_DOUBLE_EQ(w.fieldGet(1).num().value, 4321);
}

}  // namespace
}  // namespace ts
