#include "lib/table_editor/maintenance_dialogs.h"

#include <gtest/gtest.h>

#include "lib/table_editor/editor_test_support.h"
#include "platform/os/files.h"
#include "platform/runtime/registry.h"

namespace tabedit {
namespace {

using testing::dbfreadDump;
using testing::fileBytes;

const std::string kEsc = "\x1b", kCtrlY = "\x19";
const std::string kUnderscores(80, '_');

class Dialogs : public testing::ItemFolder {};

bool endsWith(const std::string& s, const std::string& tail) { return s.size() >= tail.size() && s.ends_with(tail); }

TEST_F(Dialogs, DbedtfieldWidensAFieldThroughTheStructureChangeAndLogsOneLine) {
  ui::testing::ScreenFixture screen("RIITEM\rDESCRICAO\r\r30\r");
  editTableField();
  auto dump = dbfreadDump("RIITEM.DBF");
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
  EXPECT_EQ(dump[0],
            "[[\"ITEM\", \"C\", 3, 0], [\"NCM\", \"C\", 8, 0], [\"QTDE\", \"N\", 14, 5], [\"DESCRICAO\", \"C\", 20, 0], "
            "[\"OBS\", \"M\", 10, 0], [\"PESO\", \"N\", 12, 3]]");
  EXPECT_TRUE(endsWith(fileBytes(path(kFieldLog)), "\r\nRIITEM ==> N, 12, 3\r\n"));
}

TEST_F(Dialogs, DbedtfieldRefusesANarrowerLengthAndAMissingTableAndWritesNothing) {
  const std::string before = fileBytes(path("RIITEM.DBF"));
  // A table that does not exist is asked again; a length below 20 is refused; Esc ends.
  ui::testing::ScreenFixture screen("NADA\rRIITEM\rDESCRICAO\r\r10\r" + kEsc);
  editTableField();
  // Decimals above length - 2 are refused too.
  ui::testing::ScreenFixture again("RIITEM\rPESO\rN12\r11\r" + kEsc);
  editTableField();
  EXPECT_EQ(fileBytes(path("RIITEM.DBF")), before);
  EXPECT_FALSE(os::exists(path(kFieldLog)));
  EXPECT_FALSE(os::exists(path("MANUT.LOG")));
}

TEST_F(Dialogs, CampovalorChangesOneFieldOfTheRecordFoundByItsKeyAndLogsTheBlock) {
  makeItems(true);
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
  EXPECT_EQ(ts::store().areaOf("RIITEM"), 0);  // the dialog opened it and closed it
}

TEST_F(Dialogs, VeraltbFindsByRegistroWhenTheIndexDoesNotAndRefusesAnUnknownKey) {
  ts::store().closeAll();
  ASSERT_TRUE(ts::store().create("CONFCEX.DBF", {{"REGISTRO", 'C', 8, 0}, {"VALOR", 'N', 5, 0}}));
  ASSERT_TRUE(ts::store().open({"CONFCEX.DBF", "", ts::OpenMode::Exclusive}));
  for (const char* r : {"A1", "  B2", "C3"}) {
    ts::store().currentArea()->appendBlank();
    ts::store().currentArea()->fieldPut("REGISTRO", rt::Value(r));
  }
  ui::testing::ScreenFixture screen(std::string(1, ui::testing::kLook) + "\r");
  screen.snapshotOnKey();
  EXPECT_TRUE(findRecordKey("B2 "));
  EXPECT_EQ(ts::store().currentArea()->recNo(), 2u);
  EXPECT_FALSE(rt::registry().call("VERALTB", {rt::Value("ZZ")}).logical());
  EXPECT_EQ(screen.dialogRows(), (std::vector<std::string>{"Registro não encontrado"_cp850.str(), "", "Ok"}));
}

}  // namespace
}  // namespace tabedit
