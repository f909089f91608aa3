/*
 * Exercises the table editor against a three-record RIITEM table in a fresh folder: cell edits,
 * append, delete, the column file, the scroll bar, memo limits, caller key actions and the
 * clipboard object. Keys are fed to the screen as terminal escape sequences, and results are
 * checked by reading the .DBF back through dbfreadDump as one JSON line per record after the
 * structure line. Sharing tests start a second process through SECOND_PROCESS_ACTION and
 * testsupport::Holder. That process takes or keeps a lock, and this process edits while it waits.
 * The fixture's records are 1 Parafuso, 2 Porca and 3 Arruela, with QTDE equal to the item number.
 */
#include "lib/table_editor/table_editor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "lib/table_editor/column_file.h"
#include "lib/table_editor/editor_test_support.h"
#include "lib/tables/area_browse.h"
#include "lib/tables/table_open.h"
#include "platform/os/files.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/objects.h"
#include "platform/runtime/registry.h"
#include "tests/support/second_process.h"
#include "tests/support/table_holds.h"

namespace tabedit {
namespace {

using testing::dbfreadDump;
using testing::fileBytes;
using ui::testing::kLook;

// Standard terminal sequences: cursor down, cursor right, bare Esc, Ctrl+Ins, Ctrl+Del and
// Ctrl+Down, plus the Ctrl+Y control byte. The tests send Ctrl+Y before typing, and the typed text
// then replaces the old value, as the dumps show.
const std::string kDown = "\x1b[B", kRight = "\x1b[C", kEsc = "\x1b", kCtrlIns = "\x1b[2;5~", kCtrlDel = "\x1b[3;5~",
                  kCtrlDown = "\x1b[1;5B", kCtrlY = "\x19";

// The records of the fixture's RIITEM as dbfread gives them, with `changed` put in place.
std::string record(const char* item, const char* ncm, const char* qtde, const char* descricao) {
  // QTDE is given as dbfread's float text, such as "1.0", and OBS as an empty memo.
  return std::string("{\"deleted\": false, \"values\": {\"ITEM\": \"") + item + "\", \"NCM\": \"" + ncm +
         "\", \"QTDE\": \"" + qtde + "\", \"DESCRICAO\": \"" + descricao + "\", \"OBS\": \"\"}}";
}
// The first dump line is the structure: name, type, length and decimals for each field.
const std::string kStructure =
    "[[\"ITEM\", \"C\", 3, 0], [\"NCM\", \"C\", 8, 0], [\"QTDE\", \"N\", 14, 5], [\"DESCRICAO\", \"C\", 20, 0], [\"OBS\", \"M\", 10, 0]]";

// Takes the holds described by args, such as a record number or "file", and keeps them until the
// Holder releases the process.
SECOND_PROCESS_ACTION(holdTable) { return testsupport::holdTable(args); }

// Another workstation holds record 1 of RIITEM in the current folder with its NCM changed.
SECOND_PROCESS_ACTION(changeTheFirstNcm) {
  // Each failed step returns its own code: 1 for open, 2 for lock and 3 for flush.
  rt::installErrorHandler([](rt::ErrorRecord&) { return rt::HandlerAnswer::fallBack(); });
  if (!ts::store().open({"RIITEM", "", ts::OpenMode::Shared})) return 1;
  ts::WorkArea* a = ts::store().currentArea();
  a->goTo(1);
  // The lock is kept after the flush, so the parent's edit of record 1 must wait for it.
  // Afterwards the parent still sees NCM 99999999 next to its own DESCRICAO.
  if (!a->lockRecord()) return 2;
  a->fieldPut("NCM", rt::Value("99999999"));
  return a->flush() ? 0 : 3;
}

// Another workstation edits the DESCRICAO of record 3 of RIITEM in the current folder in a
// browse of its own, and keeps the table open.
SECOND_PROCESS_ACTION(editTheThirdDescription) {
  // This process's keyboard holds only Ctrl+Y, "Outro" and Enter, which is enough for the one
  // editCell below.
  scr::screen().reset(std::make_unique<scr::MemoryBackend>(kCtrlY + std::string("Outro\r")));
  tables::openTable("RIITEM");
  int area = ts::store().current();
  scr::Browse b(2, 2, 8, 40, tables::areaBrowseSource(area));
  b.addColumn(fieldColumn(area, 4, "DESCRICAO"));
  // The browse is stabilised first, so the two downs move from record 1 to record 3.
  b.forceStable();
  b.down();
  b.down();
  editCell(b, true);
  return 0;
}

// ItemFolder supplies the RIITEM table and path(), which is used by the column-file checks.
class Editor : public testing::ItemFolder {
 protected:
  // RIITEM open shared, a browse of ITEM and DESCRICAO on rows 2-8.
  std::unique_ptr<scr::Browse> openBrowse() {
    tables::openTable("RIITEM");
    int area = ts::store().current();
    // Rows 2 to 8 and columns 2 to 60. Row 2 holds the headings, so the first record is on row 3.
    auto b = std::make_unique<scr::Browse>(2, 2, 8, 60, tables::areaBrowseSource(area));
    // Field positions follow kStructure: 1 is ITEM and 4 is DESCRICAO.
    b->addColumn(fieldColumn(area, 1, "ITEM"));
    b->addColumn(fieldColumn(area, 4, "DESCRICAO"));
    return b;
  }
};

// Down moves to record 2 and Right to DESCRICAO. With editOnEnter, Enter opens the cell, Ctrl+Y
// and "Roda" replace "Porca", Enter stores the value and Esc ends the browse. Records 1 and 3 must
// come back unchanged.
TEST_F(Editor, EnterEditsOneCellUnderTheRecordLockAndOnlyThatCellChanges) {
  ui::testing::ScreenFixture screen(kDown + kRight + "\r" + kCtrlY + "Roda\r" + kEsc);
  auto b = openBrowse();
  EditorOptions o;
  o.editOnEnter = true;
  browseTable(*b, std::move(o));
  ts::store().closeAll();
  EXPECT_EQ(dbfreadDump("RIITEM.DBF"),
            (std::vector<std::string>{kStructure, record("1", "73181500", "1.0", "Parafuso"),
                                      record("2", "73181501", "2.0", "Roda"), record("3", "73181502", "3.0", "Arruela")}));
  // No lock stays behind: another workstation takes the record at once.
  testsupport::Holder other("holdTable", testsupport::tableHold("RIITEM", ts::OpenMode::Shared, {"2"}));
  // Taking record 2 from another process succeeds only if the editor released its lock after
  // storing.
  EXPECT_TRUE(other.held());
}

// The holder lets go after 400 ms, so the edit cannot finish in less than about 300 ms. The NCM
// the holder wrote must survive the editor's write of DESCRICAO on the same record.
TEST_F(Editor, ACellHeldByAnotherWorkstationIsWrittenOnceItIsFreeAndKeepsTheOtherWrites) {
  // The other workstation holds record 1 and has changed its NCM; it lets go a little later.
  testsupport::Holder other("changeTheFirstNcm", {});
  ASSERT_TRUE(other.held());
  ui::testing::ScreenFixture screen(kCtrlY + "Bucha\r");
  auto b = openBrowse();
  b->forceStable();
  std::thread release([&other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    other.release();
  });
  auto start = std::chrono::steady_clock::now();
  // The browse is stable on record 1, so one Right puts the cursor on its DESCRICAO cell.
  b->right();
  editCell(*b, true);
  release.join();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  ts::store().closeAll();
  EXPECT_EQ(dbfreadDump("RIITEM.DBF"),
            (std::vector<std::string>{kStructure, record("1", "99999999", "1.0", "Bucha"),
                                      record("2", "73181501", "2.0", "Porca"), record("3", "73181502", "3.0", "Arruela")}));
}

// The other process edits record 3 and keeps the table open while this one edits record 1. Each
// change must land in its own record.
TEST_F(Editor, TwoWorkstationsEditingDifferentRecordsBothKeepTheirChanges) {
  testsupport::Holder other("editTheThirdDescription", {});
  ASSERT_TRUE(other.held());
  ui::testing::ScreenFixture screen(kCtrlY + "Meu\r");
  auto b = openBrowse();
  b->forceStable();
  b->right();
  editCell(*b, true);
  other.release();
  ts::store().closeAll();
  EXPECT_EQ(dbfreadDump("RIITEM.DBF"),
            (std::vector<std::string>{kStructure, record("1", "73181500", "1.0", "Meu"),
                                      record("2", "73181501", "2.0", "Porca"), record("3", "73181502", "3.0", "Outro")}));
}

// "\x1b[2~" is Ins. With appendOnIns a blank record is added and, through editOnEnter, its first
// column is opened. "9" and Enter fill ITEM, so the dump grows from 4 to 5 lines.
TEST_F(Editor, InsAppendsARecordUnderTheAppendLockAndEditsIt) {
  ui::testing::ScreenFixture screen(std::string("\x1b[2~") + "9\r" + kEsc);
  auto b = openBrowse();
  EditorOptions o;
  o.editOnEnter = true;
  o.appendOnIns = true;
  browseTable(*b, std::move(o));
  ts::store().closeAll();
  auto dump = dbfreadDump("RIITEM.DBF");
  ASSERT_EQ(dump.size(), 5u);
  // A number never typed stays blank, as dBASE leaves it (dbfread reads it as null).
  EXPECT_EQ(dump[4], "{\"deleted\": false, \"values\": {\"ITEM\": \"9\", \"NCM\": \"\", \"QTDE\": null, "
                     "\"DESCRICAO\": \"\", \"OBS\": \"\"}}");
}

// The empty table is created directly. The other process holds "file", and the cursor sits at eof,
// so this edit has to add a record and wait for that hold to go.
TEST_F(Editor, AnEditOfAnEmptyTableWaitsForTheAppendLockAnotherWorkstationHolds) {
  ASSERT_TRUE(ts::store().create("RIITEM.DBF", {{"ITEM", 'C', 3, 0}, {"NCM", 'C', 8, 0}, {"QTDE", 'N', 14, 5},
                                                {"DESCRICAO", 'C', 20, 0}, {"OBS", 'M', 10, 0}}));
  testsupport::Holder other("holdTable", testsupport::tableHold("RIITEM", ts::OpenMode::Shared, {"file"}));
  ASSERT_TRUE(other.held());
  ui::testing::ScreenFixture screen("9\r");
  auto b = openBrowse();
  b->forceStable();
  ASSERT_TRUE(ts::store().currentArea()->eof());
  std::thread release([&other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    other.release();
  });
  auto start = std::chrono::steady_clock::now();
  editCell(*b, true);
  release.join();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  ts::store().closeAll();
  auto dump = dbfreadDump("RIITEM.DBF");
  ASSERT_EQ(dump.size(), 2u);
  EXPECT_EQ(dump[1], "{\"deleted\": false, \"values\": {\"ITEM\": \"9\", \"NCM\": \"\", \"QTDE\": null, "
                     "\"DESCRICAO\": \"\", \"OBS\": \"\"}}");
}

// "\x1b[3~" is Del. The first Del on record 1 is refused with "N". Down and a second Del on record
// 2 are confirmed with "S". Only record 2 must come back deleted.
TEST_F(Editor, DelAsksAndDeletesOnlyOnYes) {
  ui::testing::ScreenFixture screen(std::string("\x1b[3~") + "N" + kDown + "\x1b[3~" + kLook + "S" + kEsc);
  screen.snapshotOnKey();
  auto b = openBrowse();
  EditorOptions o;
  o.deleteAllowed = [] { return true; };
  browseTable(*b, std::move(o));
  ts::store().closeAll();
  EXPECT_EQ(screen.dialogRows(), (std::vector<std::string>{"Atenção!"_cp850.str(), "Confirma a exclusão deste registro?"_cp850.str(),
                                                           "", "Sim     Não"_cp850.str()}));
  auto dump = dbfreadDump("RIITEM.DBF");
  ASSERT_EQ(dump.size(), 4u);
  EXPECT_EQ(dump[1], record("1", "73181500", "1.0", "Parafuso"));
  EXPECT_EQ(dump[2], "{\"deleted\": true, \"values\": {\"ITEM\": \"2\", \"NCM\": \"73181501\", \"QTDE\": \"2.0\", "
                     "\"DESCRICAO\": \"Porca\", \"OBS\": \"\"}}");
}

// Three runs share TBRIITEM.SYS: add a column, move it, then remove it. Each run closes all tables
// so the next one starts from the file alone.
TEST_F(Editor, CtrlInsAddsAColumnAndTheColumnFileKeepsItCtrlDownMovesItCtrlDelRemovesIt) {
  {
    // Esc in the field list, the expression typed, the heading typed over the proposal.
    ui::testing::ScreenFixture screen(kCtrlIns + kEsc + "QTDE*2\r" + kCtrlY + "Dobro\r" + kEsc);
    auto b = openBrowse();
    browseTable(*b, {});
    // The new column goes in at position 1, before ITEM. Its heading is the typed "Dobro", not the
    // proposal.
    EXPECT_EQ(b->columnCount(), 3);
    EXPECT_EQ(b->column(1).heading, "Dobro");
    ts::store().closeAll();
  }
  // One section per added column: the heading in brackets, its place in ORDEM and its expression
  // in CAMPO.
  EXPECT_EQ(fileBytes(path("TBRIITEM.SYS")), "[Dobro]\r\nORDEM=1\r\nCAMPO=QTDE*2\r\n\r\n");
  {
    // A new browse reads the column back at its set-up; Ctrl+Down records it one place right.
    ui::testing::ScreenFixture screen(kCtrlDown + kEsc);
    auto b = openBrowse();
    browseTable(*b, {});
    // After Ctrl+Down the browse on screen still shows Dobro first, and only the file's ORDEM
    // moves from 1 to 2.
    ASSERT_EQ(b->columnCount(), 3);
    EXPECT_EQ(b->column(1).heading, "Dobro");
    EXPECT_EQ(screen.row(2), "  Dobro            ITEM DESCRICAO                                               ");
    // QTDE of record 1 is 1.0, so QTDE*2 shows as 2.00000 with the field's five decimals.
    EXPECT_EQ(screen.row(3), "           2.00000 1    Parafuso                                                ");
    ts::store().closeAll();
  }
  EXPECT_EQ(fileBytes(path("TBRIITEM.SYS")), "[Dobro]\r\nORDEM=2\r\nCAMPO=QTDE*2\r\n\r\n");
  {
    // ORDEM=2 now places Dobro second, so one Right lands on it before Ctrl+Del removes it.
    ui::testing::ScreenFixture screen(kRight + kCtrlDel + kEsc);
    auto b = openBrowse();
    browseTable(*b, {});
    ASSERT_EQ(b->columnCount(), 2);
    EXPECT_EQ(b->column(1).heading, "ITEM");
    EXPECT_EQ(b->column(2).heading, "DESCRICAO");
    ts::store().closeAll();
  }
  // With its only column gone the file is removed, not left empty.
  EXPECT_FALSE(os::exists(path("TBRIITEM.SYS")));
}

TEST_F(Editor, AnExpressionThatDoesNotCompileIsReportedAndNothingIsWritten) {
  // "QTDE +* 2" does not compile. The first Enter ends the expression, the second one takes the
  // proposed heading, and the last Enter closes the error box.
  ui::testing::ScreenFixture screen(kCtrlIns + kEsc + "QTDE +* 2\r\r" + kLook + "\r" + kEsc);
  screen.snapshotOnKey();
  auto b = openBrowse();
  browseTable(*b, {});
  EXPECT_EQ(b->columnCount(), 2);
  EXPECT_EQ(screen.dialogRows(), (std::vector<std::string>{"Erro na expressão QTDE +* 2"_cp850.str(), "", "Ok"}));
  // A failed expression must not create the column file either.
  EXPECT_FALSE(os::exists(path("TBRIITEM.SYS")));
}

TEST_F(Editor, AColumnFileNamingAMissingFieldOrDamagedIsToldAndLeftAlone) {
  { std::ofstream(path("TBRIITEM.SYS"), std::ios::binary) << "[Peso]\r\nORDEM=1\r\nCAMPO=PESOTOT\r\n\r\n"; }
  {
    ui::testing::ScreenFixture screen(kEsc);
    auto b = openBrowse();
    browseTable(*b, {});
    EXPECT_EQ(b->columnCount(), 2);  // the missing field is left out quietly, as columns read from the file are
    ts::store().closeAll();
  }
  const std::string damaged = "ORDEM=1\r\n";
  { std::ofstream(path("TBRIITEM.SYS"), std::ios::binary) << damaged; }
  // Ctrl+Down is pressed with a damaged file, and the file must still come back byte for byte.
  ui::testing::ScreenFixture screen(std::string(1, kLook) + "\r" + kCtrlDown + "\r" + kEsc);
  screen.snapshotOnKey();
  auto b = openBrowse();
  browseTable(*b, {});
  EXPECT_EQ(screen.dialogRows(),
            (std::vector<std::string>{"Arquivo de colunas TBRIITEM.SYS danificado", "(linha 1: chave fora de seção)"_cp850.str(),
                                      "As colunas dele não foram usadas nem alteradas."_cp850.str(), "", "Ok"}));
  EXPECT_EQ(fileBytes(path("TBRIITEM.SYS")), damaged);
}

TEST_F(Editor, ATemporaryTableKeepsNoColumnFileButCtrlInsStillAddsTheColumn) {
  tables::OpenOptions o;
  o.alias = "TMP01";
  tables::openTable("RIITEM", o);
  int area = ts::store().current();
  scr::Browse b(2, 2, 8, 40, tables::areaBrowseSource(area));
  b.addColumn(fieldColumn(area, 1, "ITEM"));
  ui::testing::ScreenFixture screen(kCtrlIns + kEsc + "NCM\r" + kEsc);
  browseTable(b, {});
  EXPECT_EQ(b.columnCount(), 2);
  EXPECT_EQ(b.column(1).heading, "NCM");
  EXPECT_FALSE(os::exists(path("TBTMP01.SYS")));
}

// Appending 97 blank records to the fixture's 3 makes 100 in all. That is enough for both scroll
// arrows to show with the thumb away from either end.
TEST_F(Editor, ScrollBarShowsTheThumbAndBothArrowsInTheMiddleOfAHundredRecords) {
  ts::store().closeAll();
  ASSERT_TRUE(ts::store().open({"RIITEM", "", ts::OpenMode::Exclusive}));
  for (int i = 0; i < 97; ++i) ts::store().currentArea()->appendBlank();
  ts::store().closeAll();
  ui::testing::ScreenFixture screen;
  tables::openTable("RIITEM");
  int area = ts::store().current();
  // 10 data rows (no headings), record 50 on row 5.
  scr::Browse b(2, 2, 11, 40, tables::areaBrowseSource(area));
  b.addColumn(fieldColumn(area, 1, ""));
  ts::store().currentArea()->goTo(50);
  for (int i = 0; i < 4; ++i) b.down();
  // The page is made to start at record 46, so four downs bring record 50 to row 5, as the asserts
  // check.
  ts::store().currentArea()->goTo(46);
  b.goTop();
  ts::store().currentArea()->goTo(46);
  b.refreshAll();
  b.forceStable();
  for (int i = 0; i < 4; ++i) b.down();
  b.forceStable();
  ASSERT_EQ(b.rowPos(), 5);
  ASSERT_EQ(ts::store().currentArea()->recNo(), 50u);
  EditorOptions o;
  o.scrollBar = true;
  TableEditor editor(std::move(o));
  // Mode 0 is the idle call, which draws the bar without reading a key.
  editor(0, 1, b);
  std::string bar;
  // The bar is drawn in column 41, just right of the browse's last column, 40.
  for (int r = 2; r <= 11; ++r) bar += screen.cell(r, 41).ch;
  // An arrow fills the first and last row, and the eight cells between them hold one differing
  // cell, the fifth.
  EXPECT_EQ(bar, "^\xB0\xB0\xB0\xB0\xB2\xB0\xB0\xB0v");
}

TEST_F(Editor, AMemoCellIsEditedInAWindowOfItsOwnAndSavedWithCtrlW) {
  // 0x17 is Ctrl+W, which ends the memo window and stores the text.
  ui::testing::ScreenFixture screen(std::string("Nota nova") + "\x17");
  tables::openTable("RIITEM");
  int area = ts::store().current();
  scr::Browse b(2, 2, 20, 70, tables::areaBrowseSource(area));
  b.addColumn(fieldColumn(area, 1, "ITEM"));
  b.addColumn(fieldColumn(area, 5, "OBS"));
  b.forceStable();
  b.down();
  b.right();
  editCell(b, true);
  ts::store().closeAll();
  auto dump = dbfreadDump("RIITEM.DBF");
  ASSERT_EQ(dump.size(), 4u);
  EXPECT_EQ(dump[2], "{\"deleted\": false, \"values\": {\"ITEM\": \"2\", \"NCM\": \"73181501\", \"QTDE\": \"2.0\", "
                     "\"DESCRICAO\": \"Porca\", \"OBS\": \"Nota nova\"}}");
}

TEST_F(Editor, AMemoOfSeveralMegabytesIsNotEditedAndNothingIsWritten) {
  {
    ASSERT_TRUE(ts::store().open({"RIITEM", "", ts::OpenMode::Exclusive}));
    ts::store().currentArea()->goTo(1);
    // 3 << 20 is 3145728 bytes, three times kMemoEditLimit (1 << 20, or 1048576). These are the
    // two numbers the message quotes.
    ts::store().currentArea()->fieldPut("OBS", rt::Value::memo(std::string(3u << 20, 'x')));
    ts::store().closeAll();
  }
  // Both files are kept byte for byte, to prove the refused edit wrote nothing.
  const std::string table = fileBytes(path("RIITEM.DBF")), memo = fileBytes(path("RIITEM.DBT"));
  ui::testing::ScreenFixture screen(std::string(1, kLook) + "\r");
  screen.snapshotOnKey();
  tables::openTable("RIITEM");
  int area = ts::store().current();
  scr::Browse b(2, 2, 20, 70, tables::areaBrowseSource(area));
  b.addColumn(fieldColumn(area, 5, "OBS"));
  b.forceStable();
  // A refused memo edit calls for no navigation key.
  EXPECT_EQ(editCell(b, true), 0);
  ts::store().closeAll();
  EXPECT_EQ(screen.dialogRows(), (std::vector<std::string>{"O memo de OBS tem 3145728 bytes", "e não pode ser editado aqui (limite 1048576 bytes)."_cp850.str(),
                                                           "Nada foi alterado.", "", "Ok"}))
      << screen.snapshotText();
  EXPECT_EQ(fileBytes(path("RIITEM.DBF")), table);
  EXPECT_EQ(fileBytes(path("RIITEM.DBT")), memo);
}

TEST_F(Editor, ActionKeysLoseTheirHotKeysForTheBrowseAndGetThemBackAndOddResultsGoOn) {
  // Space is a hot key outside the browse; inside it the caller's action answers it. An answer
  // that is no browse result (7, a text) goes on; Del without permission and Ctrl+Del on a
  // browse of one column do nothing.
  ui::testing::ScreenFixture screen(std::string("  x") + "\x1b[3~" + kCtrlDel + kEsc);
  int hotKeyRuns = 0;
  scr::screen().bindKey(' ', [&hotKeyRuns](int) { ++hotKeyRuns; });
  tables::openTable("RIITEM");
  int area = ts::store().current();
  scr::Browse b(2, 2, 8, 40, tables::areaBrowseSource(area));
  b.addColumn(fieldColumn(area, 1, "ITEM"));
  int actions = 0;
  EditorOptions o;
  // The first Space answers 7 and the second answers 1. Both count as "go on", so both presses
  // reach the action.
  o.actions[' '] = [&actions](scr::Browse&, int, scr::BrowseColumn&) { return rt::Value(++actions == 1 ? 7 : 1); };
  o.actions['x'] = [](scr::Browse&, int, scr::BrowseColumn&) { return rt::Value("texto"); };
  browseTable(b, std::move(o));
  EXPECT_EQ(actions, 2);
  EXPECT_EQ(hotKeyRuns, 0);
  EXPECT_EQ(b.columnCount(), 1);
  // The hot key bound before the browse is back once the browse has ended.
  EXPECT_TRUE(scr::screen().getKey(' ').isBlock());  // bound again once the browse ended
  ts::store().closeAll();
  EXPECT_EQ(dbfreadDump("RIITEM.DBF").size(), 4u);
  for (const auto& line : dbfreadDump("RIITEM.DBF")) EXPECT_EQ(line.find("\"deleted\": true"), std::string::npos);
}

// With the index on ITEM active, changing record 1's ITEM to "9" moves it from first to last in
// key order.
TEST_F(Editor, EditingTheIndexKeyReadsThePageAgainAroundTheEditedRecord) {
  makeItems(true);
  ui::testing::ScreenFixture screen(kCtrlY + std::string("9\r"));
  tables::OpenOptions o;
  o.indexes = {"RIITEM"};
  o.order = 1;
  tables::openTable("RIITEM", o);
  int area = ts::store().current();
  scr::Browse b(2, 2, 8, 40, tables::areaBrowseSource(area));
  b.addColumn(fieldColumn(area, 1, "ITEM"));
  b.addColumn(fieldColumn(area, 4, "DESCRICAO"));
  b.forceStable();
  EXPECT_EQ(editCell(b, true), 0);  // the order changed: no navigation key
  // The record pointer stays on the edited record, number 1.
  EXPECT_EQ(ts::store().currentArea()->recNo(), 1u);
  // The edited record stays under the cursor; the records now before it are above the page.
  EXPECT_EQ(screen.row(3), "  9    Parafuso                                                                 ");
  // No record follows "9" in key order, so the row under it is blank.
  EXPECT_EQ(screen.row(4), std::string(80, ' '));
  b.up();
  b.forceStable();
  // One Up brings the record now before it, 3 Arruela, onto the first data row.
  EXPECT_EQ(screen.row(3), "  3    Arruela                                                                  ");
  EXPECT_EQ(screen.row(4), "  9    Parafuso                                                                 ");
}

TEST(SampleBrowse, RetdifGivesTheDifferenceOnlyAboveNineThousandths) {
  struct Case {
    double q, unit, total, expected;
  } cases[] = {{2, 1.5, 3.005, 0}, {2, 1.5, 2.98, 0.02}, {3, 2.5, 8, -0.5}, {1, 0, 0.009, 0}, {1, 0, 0.0091, -0.0091}};
  for (const auto& c : cases) {
    // The arguments are numbers carrying 0, 1 and 4 decimals.
    rt::Value v = rt::registry().call("_RETDIF", {rt::Value::number(c.q, 0), rt::Value::number(c.unit, 1),
                                                  rt::Value::number(c.total, 4)});
    EXPECT_NEAR(v.asDouble(), c.expected, 1e-9) << c.q << " " << c.unit << " " << c.total;
  }
}

TEST(EditorHelp, TenLinesOfFortyFiveBetweenNonBreakingBlanks) {
  const auto& lines = editorHelpLines();
  ASSERT_EQ(lines.size(), 10u);
  for (const auto& l : lines) {
    // Each line is 45 bytes counting the 0xFF byte at each end.
    EXPECT_EQ(l.size(), 45u) << l;
    EXPECT_EQ(l.front(), '\xFF');
    EXPECT_EQ(l.back(), '\xFF');
  }
  EXPECT_EQ(lines[6], "\xFF" "Ctrl+\x18   = Move coluna para a esquerda     \xFF");
  EXPECT_EQ(lines[9], "\xFF" "                [ESC]=Sair    \xFF            \xFF");
}

// Ctrl+C hands the browse on screen to the clipboard copy: an object whose columns give their
// headings and read the current record (a stand-in copy routine walks it as the real one does).
TEST_F(Editor, CtrlCHandsTheBrowsesColumnsToTheClipboardCopy) {
  std::string walked;
  // The registered routine is kept so it can be put back at the end whatever the run did.
  const rt::Routine* real = rt::registry().find("TABLETOCLIPBOARD");
  const std::optional<rt::Routine> kept = real ? std::optional<rt::Routine>(*real) : std::nullopt;
  // This routine walks the handed object through COLCOUNT, GETCOLUMN, HEADING and BLOCK, and
  // records "heading=value;" for each column.
  rt::registry().add("TABLETOCLIPBOARD", [&walked](std::span<rt::Value> args) {
    const rt::Value& browse = rt::arg(args, 0);
    const long long count = rt::send(browse, "COLCOUNT").intOr(0);
    for (long long n = 1; n <= count; ++n) {
      rt::Value column = rt::send(browse, "GETCOLUMN", std::vector<rt::Value>{rt::Value(n)});
      walked += rt::send(column, "HEADING").textOr("?") + "=";
      walked += rt::send(column, "BLOCK").blockRef()->body(std::span<rt::Value>()).textOr("?") + ";";
    }
    // Asking for one column past COLCOUNT must give nil, which is recorded as "end".
    walked += rt::send(browse, "GETCOLUMN", std::vector<rt::Value>{rt::Value(count + 1)}).isNil() ? "end" : "more";
    return rt::Value();
  });
  {
    ui::testing::ScreenFixture screen("");
    // The copy key, then Esc (27), are queued directly, because kCtrlCopyKey is no terminal
    // sequence.
    scr::screen().pushKey(kCtrlCopyKey);
    scr::screen().pushKey(27);
    auto b = openBrowse();
    browseTable(*b, {});
    ts::store().closeAll();
  }
  // Puts back the routine registered before the test, or removes the one added when there was
  // none.
  if (kept) rt::registry().add("TABLETOCLIPBOARD", *kept);
  else rt::registry().remove("TABLETOCLIPBOARD");
  // Values come padded to their field widths, 3 for ITEM and 20 for DESCRICAO, read from record 1.
  EXPECT_EQ(walked, "ITEM=1  ;DESCRICAO=Parafuso            ;end");
}

}  // namespace
}  // namespace tabedit
