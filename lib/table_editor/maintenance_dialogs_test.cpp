/*
 * Tests the two maintenance dialogs and VERALTB against the item table of the test folder. Each
 * test scripts the keys through a ScreenFixture, runs the dialog, then checks three things: the
 * table through dbfreadDump (entry 0 is the structure, then one entry per record), the log file's
 * bytes, and, where needed, screen cells captured by snapshotOnKey. The log checks look only at
 * the opening row and the trailing block. The last test sets up the routine RIMATR10 and the
 * variable ADESCRICAO for each case and removes both after each run, so no case sees another's
 * state.
 */
#include "lib/table_editor/maintenance_dialogs.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <vector>

#include "lib/table_editor/editor_test_support.h"
#include "platform/os/files.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/variables.h"
#include "platform/screen/colour.h"

namespace tabedit {
namespace {

using testing::dbfreadDump;
using testing::fileBytes;

// Key codes typed into the scripts: Esc ends a dialog, and Ctrl+Y is sent in the value field
// before the new text.
const std::string kEsc = "\x1b", kCtrlY = "\x19";
// Each log is expected to open with this row of 80 underscores followed by CRLF.
const std::string kUnderscores(80, '_');

class Dialogs : public testing::ItemFolder {};

bool endsWith(const std::string& s, const std::string& tail) { return s.size() >= tail.size() && s.ends_with(tail); }

TEST_F(Dialogs, DbedtfieldWidensAFieldThroughTheStructureChangeAndLogsOneLine) {
  // The answers in order are the table, the field, Enter on the type as shown, and the new length
  // 30.
  ui::testing::ScreenFixture screen("RIITEM\rDESCRICAO\r\r30\r");
  editTableField();
  auto dump = dbfreadDump("RIITEM.DBF");
  // The structure plus the three records; record 3's text has to come through the rebuild
  // unchanged.
  ASSERT_EQ(dump.size(), 4u);
  EXPECT_EQ(dump[0],
            "[[\"ITEM\", \"C\", 3, 0], [\"NCM\", \"C\", 8, 0], [\"QTDE\", \"N\", 14, 5], [\"DESCRICAO\", \"C\", 30, 0], "
            "[\"OBS\", \"M\", 10, 0]]");
  EXPECT_EQ(dump[3], "{\"deleted\": false, \"values\": {\"ITEM\": \"3\", \"NCM\": \"73181502\", \"QTDE\": \"3.0\", "
                     "\"DESCRICAO\": \"Arruela\", \"OBS\": \"\"}}");
  const std::string log = fileBytes(path(kFieldLog));
  EXPECT_TRUE(log.starts_with(kUnderscores + "\r\n")) << log;
  EXPECT_TRUE(endsWith(log, "\r\nRIITEM ==> C, 30, 0\r\n")) << log;
  // Ctrl+B calls the dialog again once it has ended.
  EXPECT_TRUE(scr::screen().getKey(kCtrlBKey).isBlock());
}

TEST_F(Dialogs, DbedtfieldAddsANewNumericFieldAfterConfirming) {
  ui::testing::ScreenFixture screen("RIITEM\rPESO\rN12\r3\rS");  // one letter fills the type field
  editTableField();
  auto dump = dbfreadDump("RIITEM.DBF");
  ASSERT_EQ(dump.size(), 4u);
  // The new field goes after every existing one, OBS included.
  EXPECT_EQ(dump[0],
            "[[\"ITEM\", \"C\", 3, 0], [\"NCM\", \"C\", 8, 0], [\"QTDE\", \"N\", 14, 5], [\"DESCRICAO\", \"C\", 20, 0], "
            "[\"OBS\", \"M\", 10, 0], [\"PESO\", \"N\", 12, 3]]");
  EXPECT_TRUE(endsWith(fileBytes(path(kFieldLog)), "\r\nRIITEM ==> N, 12, 3\r\n"));
}

TEST_F(Dialogs, DbedtfieldRefusesANarrowerLengthAndAMissingTableAndWritesNothing) {
  // A byte copy of the table, compared after both runs to show that neither refused answer rebuilt
  // it.
  const std::string before = fileBytes(path("RIITEM.DBF"));
  // A table that does not exist is asked again; a length below 20 is refused; Esc ends.
  ui::testing::ScreenFixture screen("NADA\rRIITEM\rDESCRICAO\r\r10\r" + kEsc);
  editTableField();
  // Decimals above length - 2 are refused too.
  ui::testing::ScreenFixture again("RIITEM\rPESO\rN12\r11\r" + kEsc);
  editTableField();
  EXPECT_EQ(fileBytes(path("RIITEM.DBF")), before);
  // When nothing was changed, no log file is created at all.
  EXPECT_FALSE(os::exists(path(kFieldLog)));
  EXPECT_FALSE(os::exists(path("MANUT.LOG")));
}

TEST_F(Dialogs, CampovalorChangesOneFieldOfTheRecordFoundByItsKeyAndLogsTheBlock) {
  makeItems(true);
  // The answers in order are the table, the record key 2, the field, and then the new value.
  ui::testing::ScreenFixture screen("RIITEM\r2\rDESCRICAO\r" + kCtrlY + "Roda\r");
  changeFieldValue();
  EXPECT_EQ(dbfreadDump("RIITEM.DBF"),
            (std::vector<std::string>{
                "[[\"ITEM\", \"C\", 3, 0], [\"NCM\", \"C\", 8, 0], [\"QTDE\", \"N\", 14, 5], [\"DESCRICAO\", \"C\", 20, 0], "
                "[\"OBS\", \"M\", 10, 0]]",
                "{\"deleted\": false, \"values\": {\"ITEM\": \"1\", \"NCM\": \"73181500\", \"QTDE\": \"1.0\", \"DESCRICAO\": "
                "\"Parafuso\", \"OBS\": \"\"}}",
                "{\"deleted\": false, \"values\": {\"ITEM\": \"2\", \"NCM\": \"73181501\", \"QTDE\": \"2.0\", \"DESCRICAO\": "
                "\"Roda\", \"OBS\": \"\"}}",
                "{\"deleted\": false, \"values\": {\"ITEM\": \"3\", \"NCM\": \"73181502\", \"QTDE\": \"3.0\", \"DESCRICAO\": "
                "\"Arruela\", \"OBS\": \"\"}}"}));
  const std::string log = fileBytes(path(kValueLog));
  EXPECT_TRUE(log.starts_with(kUnderscores + "\r\n")) << log;
  EXPECT_TRUE(endsWith(log, "\r\nArquivo : RIITEM\r\nNtx     : RIITEM\r\nChave   : ITEM\r\nRegistro: 2\r\n"
                            "Campo   : DESCRICAO\r\nValor   : Roda                \r\n"))
      << log;
  // Area 0 means no work area holds RIITEM any more.
  EXPECT_EQ(ts::store().areaOf("RIITEM"), 0);  // the dialog opened it and closed it
}

TEST_F(Dialogs, VeraltbFindsByRegistroWhenTheIndexDoesNotAndRefusesAnUnknownKey) {
  ts::store().closeAll();
  ASSERT_TRUE(ts::store().create("CONFCEX.DBF", {{"REGISTRO", 'C', 8, 0}, {"VALOR", 'N', 5, 0}}));
  ASSERT_TRUE(ts::store().open({"CONFCEX.DBF", "", ts::OpenMode::Exclusive}));
  // The second record is stored with leading spaces, so only the trimmed REGISTRO comparison can
  // match it.
  for (const char* r : {"A1", "  B2", "C3"}) {
    ts::store().currentArea()->appendBlank();
    ts::store().currentArea()->fieldPut("REGISTRO", rt::Value(r));
  }
  ui::testing::ScreenFixture screen(std::string(1, ui::testing::kLook) + "\r");
  screen.snapshotOnKey();
  // CONFCEX has no index, so it is the REGISTRO scan that finds record 2; the trailing space of
  // the key is trimmed just as the stored leading spaces are.
  EXPECT_TRUE(findRecordKey("B2 "));
  EXPECT_EQ(ts::store().currentArea()->recNo(), 2u);
  // The routine is called by name through the registry, the same way routines.cpp registers it.
  EXPECT_FALSE(rt::registry().call("VERALTB", {rt::Value("ZZ")}).logical());
  EXPECT_EQ(screen.dialogRows(), (std::vector<std::string>{"Registro não encontrado"_cp850.str(), "", "Ok"}));
}

// Step 7: with the host's code list of the field (ADESCRICAO) and its routine RIMATR10, the
// routine is called with 1 and the list's length shows at (17, 37) while the value is edited;
// without either the step is skipped. A routine that leaves no list behind shows nothing.
TEST_F(Dialogs, CampovalorShowsTheHostsCodeListLengthOnlyWhenTheHostHasListAndRoutine) {
  struct Case {
    const char* name;
    bool routine;
    std::optional<rt::Value> listBefore;
    std::optional<rt::Value> listAfter;  // what the stand-in routine leaves in the variable
    std::vector<long long> calls;
    std::string row17;  // columns 24 to 68, the window's width
  };
  // The row inside the window when nothing is written on it: the side border at each end and 43
  // blanks between.
  const std::string inside = "\xB3" + std::string(43, ' ') + "\xB3";
  const rt::Value three = rt::Value::array({rt::Value("01"), rt::Value("02"), rt::Value("03")});
  const Case cases[] = {
      {"routine and list", true, rt::Value::array(), three, {1}, "\xB3            Valor valido : 1..3            \xB3"},
      {"list without the routine", false, three, std::nullopt, {}, inside},
      {"routine without the list", true, std::nullopt, three, {}, inside},
      {"the routine drops the list", true, three, rt::Value(0), {1}, inside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeItems(true);
    // The variable is cleared first so that a list left by the previous case cannot count as
    // present.
    rt::variables().erase("ADESCRICAO");
    if (c.listBefore) rt::variables().set("ADESCRICAO", *c.listBefore);
    std::vector<long long> calls;
    if (c.routine) {
      rt::registry().add("RIMATR10", [&calls, &c](std::span<rt::Value> a) {
        // The first argument is recorded, or -1 when it is not a number.
        calls.push_back(rt::arg(a, 0).intOr(-1));
        if (c.listAfter) rt::variables().set("ADESCRICAO", *c.listAfter);
        return rt::Value();
      });
    } else {
      rt::registry().remove("RIMATR10");
    }
    // The snapshot key is pressed while the value is being edited, and Esc then leaves without
    // changing anything.
    ui::testing::ScreenFixture screen("RIITEM\r2\rDESCRICAO\r" + std::string(1, ui::testing::kLook) + kEsc);
    screen.snapshotOnKey();
    changeFieldValue();
    // The routine and the variable are removed before the checks, so they do not carry over into
    // the next case.
    rt::registry().remove("RIMATR10");
    rt::variables().erase("ADESCRICAO");
    EXPECT_EQ(calls, c.calls);
    std::string row;
    for (int col = 0; col < scr::kCols; ++col) row += screen.snapshotCell(17, col).ch;
    // The row adds up to 24 + 45 + 11 = 80 columns.
    EXPECT_EQ(row, std::string(24, ' ') + c.row17 + std::string(11, ' '));
    if (c.row17 != inside) {  // written in CCORJAN (N/W when the scheme has none)
      // The 19 columns start at 37 = 24 + 1 + 12, which is where "Valor valido : 1..3" (19
      // characters) begins.
      for (int col = 37; col < 37 + 19; ++col) EXPECT_EQ(screen.snapshotCell(17, col).attr, scr::colourAttr("N/W")) << col;
    }
  }
}

}  // namespace
}  // namespace tabedit
