// ABREARQ, ARQCONS, FECHATABELA, DBPATH, EMUSO, ABREREG and BLOQREG, with a second process
// holding the table where the routine must wait.
#include "lib/tables/table_open.h"

#include <gtest/gtest.h>

#include "lib/tables/files_test_support.h"
#include "platform/os/file_facts.h"
#include "lib/tables/in_use.h"
#include "lib/tables/record_wait.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "tests/support/second_process.h"
#include "tests/support/table_holds.h"
#include "tests/support/temp_dir.h"

namespace tables {
namespace {

using testing::DataFolder;
using testing::Holder;
using testing::secondsSince;
using testing::WaitingScreen;

using testsupport::tableHold;

SECOND_PROCESS_ACTION(holdTable) { return testsupport::holdTable(args); }

class TableOpen : public DataFolder {
 protected:
  std::string table() const { return (dir.path() / "RIITEM").string(); }
};

TEST_F(TableOpen, AliasFromNameOrArgument) {
  struct Case {
    const char* table;
    const char* alias;
    const char* expected;
  };
  const Case cases[] = {
      {"riitem.dbf", "", "RIITEM"},
      {"RIITEM", "meu alias", "meu_alias"},
      {"RIITEM.DBF", " x y ", "x_y"},
  };
  for (const Case& c : cases) {
    OpenOptions o;
    o.alias = c.alias;
    const int area = openTable(c.table, o);
    ASSERT_NE(area, 0) << c.table;
    EXPECT_EQ(ts::store().alias(area), c.expected) << c.table;
    EXPECT_EQ(openingText(), "");
    ts::store().closeAll();
  }
  EXPECT_EQ(aliasFor("C:\\DADOS\\RIITEM"), "RIITEM");
  EXPECT_EQ(aliasFor("MEM:TM1"), "TM1");
  EXPECT_TRUE(handler.records.empty());
}

TEST_F(TableOpen, OpensWithIndexesOrderAndRegistry) {
  rt::variables().set("CTRLUSO", rt::Value::array());
  OpenOptions o;
  o.indexes = {"RIITEM"};
  o.order = 1;
  const int area = openTable("RIITEM", o);
  ts::WorkArea* a = ts::store().area(area);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->orderCount(), 1);
  EXPECT_EQ(a->order(), 1);
  a->goTop();
  EXPECT_EQ(rt::rtrim(a->fieldGet("CODIGO").text()), "A");
  EXPECT_EQ(rt::variables().get("CARQNTX1").text(), "RIITEM");
  const rt::Array& registry = rt::variables().get("CTRLUSO").arr();
  ASSERT_EQ(registry.size(), 1u);
  ASSERT_EQ(registry[0].arr().size(), 6u);
  EXPECT_EQ(registry[0].arr()[0].text(), "RIITEM");
  EXPECT_EQ(registry[0].arr()[4].asInt(), area);
  EXPECT_EQ(registry[0].arr()[5].text(), "RIITEM");
  // The same table under another alias: the registry keeps one entry per table name.
  o.alias = "OUTRO";
  openTable("RIITEM", o);
  EXPECT_EQ(registry.size(), 1u);
}

TEST_F(TableOpen, AlreadyOpenReturnsTheFifthArgumentAsPassed) {
  const int area = openTable("RIITEM");
  ASSERT_NE(area, 0);
  ts::store().select(ts::store().freeArea());
  rt::Value omitted = rt::registry().call("ABREARQ", {rt::Value("RIITEM")});
  EXPECT_TRUE(omitted.isNil());
  EXPECT_EQ(ts::store().current(), area);  // selected again, not reopened
  rt::Value given = rt::registry().call("ABREARQ", {rt::Value("riitem.dbf"), rt::Value(), rt::Value(1), rt::Value(),
                                                    rt::Value(7)});
  EXPECT_EQ(given.asInt(), 7);
  EXPECT_EQ(openingText(), "riitem.dbf");  // the early return leaves the name in _ABRINDO
}

TEST_F(TableOpen, ArqconsOpensOnceAndReopensReadOnlyForWriting) {
  OpenOptions ro;
  ro.mode = kOpenReadOnly;
  EXPECT_TRUE(openIfClosed("RIITEM.DBF", ro));
  const int area = ts::store().current();
  ts::store().area()->goTo(4);
  EXPECT_TRUE(ts::store().area()->readOnly());
  EXPECT_FALSE(openIfClosed("RIITEM.DBF", ro));
  EXPECT_FALSE(openIfClosed("RIITEM"));  // read-write asked: reopened in the same area
  ASSERT_NE(ts::store().area(area), nullptr);
  EXPECT_FALSE(ts::store().area(area)->readOnly());
  EXPECT_EQ(ts::store().area(area)->recNo(), 4u);
  EXPECT_EQ(ts::store().current(), area);
}

TEST_F(TableOpen, CloseAndPath) {
  openTable("RIITEM");
  EXPECT_EQ(tablePath(), std::filesystem::canonical(dir.path() / "RIITEM.DBF").string());
  EXPECT_EQ(tablePath("RIITEM"), tablePath());
  EXPECT_EQ(tablePath("NENHUM"), "");
  closeTable();
  EXPECT_EQ(ts::store().areaOf("RIITEM"), 0);
}

TEST_F(TableOpen, MissingTableFailsThroughTheHandler) {
  EXPECT_EQ(openTable("FALTA"), 0);
  ASSERT_FALSE(handler.records.empty());
  EXPECT_EQ(handler.records[0].genCode, static_cast<int>(rt::ErrorCode::Open));
  EXPECT_EQ(openingText(), "");
}

// Another process holds the table exclusively and lets go during the first wait: ABREARQ shows
// its box, waits in 3-second polls, and opens once the other process has let go.
TEST_F(TableOpen, WaitsWhileAnotherProcessHoldsTheTable) {
  WaitingScreen screen;
  Holder other("holdTable", tableHold(table(), ts::OpenMode::Exclusive));
  ASSERT_TRUE(other.held());
  screen.onFirstWait = [&] { other.release(); };
  const int area = openTable("RIITEM");
  ASSERT_NE(area, 0);
  EXPECT_EQ(ts::store().alias(area), "RIITEM");
  ASSERT_FALSE(screen.waits.empty());
  // A 3-second poll, less the milliseconds a loaded machine spends between setting it and waiting.
  EXPECT_LE(screen.waits[0], 3000);
  EXPECT_GE(screen.waits[0], 2900);
  EXPECT_TRUE(screen.anyScreenContains("Arquivo (RIITEM) Sendo Usado. Aguarde Liberacao !!!"));
  EXPECT_TRUE(screen.anyScreenContains("Usuarios ativos"));
  EXPECT_TRUE(handler.records.empty()) << "the sharing violation is waited on, not reported";
  // The box is gone afterwards.
  EXPECT_EQ(scr::screen().screenText().find("Sendo Usado"), std::string::npos);
}

// A table whose file has the read-only attribute says so in the wait box.
TEST_F(TableOpen, WaitBoxNotesAReadOnlyTable) {
  ASSERT_TRUE(os::setReadOnly((dir.path() / "RIITEM.DBF").string(), true));
  WaitingScreen screen;
  Holder other("holdTable", tableHold(table(), ts::OpenMode::Exclusive));
  ASSERT_TRUE(other.held());
  screen.onFirstWait = [&] { other.release(); };
  OpenOptions readOnly;
  readOnly.mode = kOpenReadOnly;
  EXPECT_NE(openTable("RIITEM", readOnly), 0);
  // Each line of the box on a row of its own (the first, the widest, ends at the frame).
  EXPECT_TRUE(screen.anyScreenContains("Arquivo (RIITEM) Sendo Usado. Aguarde Liberacao !!!\xB3"));
  EXPECT_TRUE(screen.anyScreenContains(" Atributo Somente Leitura "));
  EXPECT_FALSE(screen.anyScreenContains(";"));
  os::setReadOnly((dir.path() / "RIITEM.DBF").string(), false);
}

// With a password, an encrypted table is decrypted as it opens; a wrong one goes to the error
// handler and leaves the table as it was.
TEST_F(TableOpen, PasswordDecryptsAnEncryptedTable) {
  ASSERT_NE(openTable("RIITEM"), 0);
  const std::string firstCode = ts::store().area()->fieldGet("CODIGO").text();
  ts::store().close();
  OpenOptions exclusive;
  exclusive.mode = kOpenExclusive;
  ASSERT_NE(openTable("RIITEM", exclusive), 0);
  closeTable("segredo");  // FECHATABELA with a password encrypts

  OpenOptions wrong = exclusive;
  wrong.password = "errada";
  ASSERT_NE(openTable("RIITEM", wrong), 0);
  EXPECT_TRUE(ts::store().area()->encrypted());
  EXPECT_FALSE(handler.records.empty()) << "a wrong password is reported";
  ts::store().close();

  OpenOptions right = exclusive;
  right.password = "segredo";
  ASSERT_NE(openTable("RIITEM", right), 0);
  EXPECT_FALSE(ts::store().area()->encrypted());
  EXPECT_EQ(ts::store().area()->fieldGet("CODIGO").text(), firstCode);
}

TEST_F(TableOpen, InUseByAnotherProcess) {
  {
    Holder other("holdTable", tableHold(table(), ts::OpenMode::Shared));
    ASSERT_TRUE(other.held());
    EXPECT_TRUE(tableInUse("RIITEM"));
    EXPECT_TRUE(tableInUse(dir.str() + "/riitem.dbf"));
    // Open here under the alias RIITEM: that name counts as this program's own table; a full
    // path (never an alias) is always probed.
    openTable("RIITEM");
    EXPECT_FALSE(tableInUse("RIITEM"));
    EXPECT_TRUE(tableInUse(dir.str() + "/RIITEM"));
    ts::store().closeAll();
  }
  EXPECT_FALSE(tableInUse("RIITEM"));
  EXPECT_FALSE(tableInUse("FALTA"));
  EXPECT_EQ(ts::store().areaOf("_Excl"), 0);
  EXPECT_TRUE(handler.records.empty());
}

TEST_F(TableOpen, InUseAlertOffersRetryAndCancel) {
  Holder other("holdTable", tableHold(table(), ts::OpenMode::Shared));
  ASSERT_TRUE(other.held());
  const std::string look(1, ui::testing::kLook);
  ui::testing::ScreenFixture screen("T" + look + "C");  // Tentar novamente; the alert again, then Cancelar
  screen.snapshotOnKey();
  EXPECT_TRUE(tableInUse("RIITEM", true, false));
  EXPECT_EQ(screen.dialogRows(),
            (std::vector<std::string>{"Aten\x87\xC6o !", "O Arquivo (RIITEM) est\xA0 em uso !",
                                      "\x90 necess\xA0rio fechar os aplicativos que", "possam estar utilizando-o.", "",
                                      "Tentar novamente     Cancelar"}));
}

TEST_F(TableOpen, InUseByTheNetworkCommand) {
  ASSERT_TRUE(rt::registry().has("MYRUN"));
  rt::variables().set("CNETUSE", rt::Value("echo Arquivos abertos: RIITEM.DBF"));
  EXPECT_TRUE(fileInUseByCommand("riitem.dbf"));
  EXPECT_FALSE(fileInUseByCommand("CEITEM.DBF"));
  rt::variables().erase("CNETUSE");
  EXPECT_FALSE(fileInUseByCommand("riitem.dbf"));
  // The command's output file is gone afterwards.
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().extension().string().find("TMP"), std::string::npos) << e.path();
}

TEST_F(TableOpen, InUseWindowWaitsUntilFree) {
  WaitingScreen screen;
  Holder other("holdTable", tableHold(table(), ts::OpenMode::Shared));
  ASSERT_TRUE(other.held());
  screen.onFirstWait = [&] { other.release(); };
  EXPECT_FALSE(tableInUse("RIITEM", true, true));
  ASSERT_GE(screen.waits.size(), 11u);  // one full count-down, a second each
  EXPECT_LE(screen.waits[0], 1000);  // a second, less what a loaded machine spends before waiting
  EXPECT_GE(screen.waits[0], 900);
  EXPECT_TRUE(screen.anyScreenContains("Tentando novamente em 10 segundos"));
  EXPECT_TRUE(screen.anyScreenContains("Tentando novamente em 0 segundos"));
  // Every line of the window whole, the accented ones included.
  for (const char* line : {"Aten\x87\xC6o", "O Arquivo (RIITEM) est\xA0 em uso !",
                           "\x90 necess\xA0rio fechar os aplicativos que", "possam estar utilizando-o."})
    EXPECT_TRUE(screen.anyScreenContains(line)) << line;
}

// ABREREG(2) while another process holds the file lock (which covers the append lock): three
// append attempts, one 3-second wait between the second and the third, result false.
TEST_F(TableOpen, AppendGivesUpAfterItsAttempts) {
  WaitingScreen screen;
  Holder other("holdTable", tableHold(table(), ts::OpenMode::Shared, {"file"}));
  ASSERT_TRUE(other.held());
  openTable("RIITEM");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(appendBlankWaiting(2));
  EXPECT_GE(secondsSince(start), 2.9);
  EXPECT_EQ(screen.waits, std::vector<int>{3000});
  EXPECT_TRUE(screen.anyScreenContains("Arquivo 'TRAVADO'. Aguarde Liberacao !!!"));
  EXPECT_EQ(ts::store().area()->recCount(), 5u);
  other.release();
  EXPECT_TRUE(appendBlankWaiting(2));
  EXPECT_EQ(ts::store().area()->recCount(), 6u);
  EXPECT_TRUE(handler.records.empty());
}

// BLOQREG while another process holds the record until the first wait: the box, then the lock.
TEST_F(TableOpen, RecordLockWaitsForTheOtherProcess) {
  WaitingScreen screen;
  rt::variables().set("DBGLOCK", rt::Value(true));
  Holder other("holdTable", tableHold(table(), ts::OpenMode::Shared, {"2"}));
  ASSERT_TRUE(other.held());
  screen.onFirstWait = [&] { other.release(); };
  OpenOptions o;
  o.indexes = {"RIITEM"};
  openTable("RIITEM", o);
  ts::store().area()->goTo(2);
  EXPECT_TRUE(lockRecordWaiting());
  EXPECT_FALSE(screen.waits.empty());
  EXPECT_EQ(ts::store().area()->lockedRecords(), std::vector<std::uint32_t>{2});
  EXPECT_TRUE(screen.anyScreenContains("Registro 'TRAVADO'. Aguarde Libera\x87\x83o !!! (RIITEM)"));
  EXPECT_NE(testsupport::readFile(dir / "LOCK.LOG").find("RIITEM B"), std::string::npos);
  EXPECT_TRUE(refreshRecord());
}

TEST_F(TableOpen, DriverRoutines) {
  EXPECT_EQ(rt::registry().call("ASSOCIATABELA", {rt::Value("RIITEM")}).text(), "DBFNTX");
  EXPECT_FALSE(rt::registry().call("ISDBSQL").logical());
  EXPECT_TRUE(rt::registry().call("ISDBSQL", {rt::Value("SQLRDD")}).logical());
  EXPECT_TRUE(rt::registry().call("ISDBLETO", {rt::Value("LETO")}).logical());
  EXPECT_FALSE(rt::registry().call("SR_CHANGESTRUCT", {rt::Value("RIITEM"), rt::Value::array()}).logical());
  EXPECT_TRUE(rt::registry().call("SR_EXISTTABLE", {rt::Value("RIITEM")}).logical());
  EXPECT_EQ(rt::registry().call("SR_SETRDDTEMP").text(), "DBFNTX");
  EXPECT_TRUE(rt::registry().call("SR_DROPINDEX", {rt::Value("riitem.ntx")}).logical());
  EXPECT_FALSE(std::filesystem::exists(dir / "RIITEM.NTX"));
}

}  // namespace
}  // namespace tables
