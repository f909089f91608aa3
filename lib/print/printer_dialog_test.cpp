// The printer dialog driven by keys: the first Ctrl+P creates the table, editing a printer,
// a sequence that is not a text refused, deleting and adding printers.
#include "lib/print/printer_dialog.h"

#include <gtest/gtest.h>

#include "lib/config/settings_file.h"
#include "lib/print/print_test_support.h"
#include "lib/print/printer_settings.h"
#include "platform/os/files.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace lprint {
namespace {

using testing::kLook;
using testing::outputLines;
using testing::PrintFolder;
using testing::tableTool;

constexpr const char* kDown = "\x1B[B";
constexpr const char* kDel = "\x1B[3~";
constexpr const char* kPgDn = "\x1B[6~";
constexpr const char* kCtrlY = "\x19";
// The dialog puts every hot key aside (SETKEYS looks at the codes -50 to 385), so the tests look
// at the screen inside it with Alt+Ins (418), a key it leaves alone, and outside with kLook.
constexpr const char* kLookInside = "\x1B[2;3~";

// The screens seen at each kLook and each kLookInside.
class Screens {
 public:
  Screens() {
    scr::screen().bindKey(kLook, [this](int) { shots.push_back(scr::screen().screenText()); });
    scr::screen().bindKey(scr::key::kAltIns, [this](int) { shots.push_back(scr::screen().screenText()); });
  }
  std::string row(std::size_t shot, int r) const {
    if (shot >= shots.size()) return "<no screen>";
    return rt::rtrim(shots[shot].substr(static_cast<std::size_t>(r) * 82, 80));
  }
  std::vector<std::string> shots;
};

std::string record(std::size_t n) {
  const std::vector<std::string> records = outputLines(tableTool("records CONFIMP.DBF"));
  return n < records.size() ? records[n] : "<none>";
}

TEST(PrinterDialog, TheFirstCtrlPCreatesTheTableAndChoosesThePrinter) {
  // A look, Ctrl+P, a look at the list, Esc, a look at the closing message and a key that
  // ends it, a key that ends the wait Ctrl+P came in.
  PrintFolder f(std::string(1, kLook) + "\x10" + kLookInside + "\x1B" + kLookInside + "xy");
  Screens screens;
  loadPrinter();
  ASSERT_FALSE(os::exists(f.path("CONFIMP.DBF")));
  // Ctrl+P from any keyboard wait.
  scr::screen().inkey(0.0);
  ASSERT_EQ(screens.shots.size(), 3u);
  EXPECT_EQ(screens.row(1, 7), std::string(24, ' ') + "\xDA\xC4\xC4[PADRAO]\xC4\xC4\xC4\xBF");
  EXPECT_EQ(screens.row(1, 8), std::string(24, ' ') + "\xB3Impressoras  \xB3");
  EXPECT_EQ(screens.row(1, 9), std::string(24, ' ') + "\xB3PADRAO       \xB3");
  EXPECT_EQ(screens.row(1, 24), "[ESC]=Sai, [ENTER]=Altera, [\x19\x18]=Movimenta");
  EXPECT_EQ(screens.row(2, 10), std::string(15, ' ') + "\xB3Impressora definida : PADRAO em LPT1   \xB3");
  EXPECT_NE(record(0).find(R"~({"deleted": false, "CI_IMPRES": "PADRAO", "CI_DISPOS": "LPT1",)~"), std::string::npos);
  EXPECT_EQ(rt::variables().get("NIMP").intOr(0), 1);
  EXPECT_EQ(cfg::readSetting("IMPRESSORA", true).value_or(""), "1");
  EXPECT_FALSE(scr::screen().getKey(kCtrlP).isNil()) << "bound again on leaving";
  EXPECT_EQ(ts::store().areaOf("CONFIMP"), 0) << "the table is closed";
}

TEST(PrinterDialog, EditingAPrinterWritesTheRecordAndLoadsIt) {
  // Enter edits; Down to the device; Ctrl+Y empties it; the new device; PgDn writes.
  PrintFolder f(std::string("\r") + kDown + kCtrlY + "relat.prn" + kPgDn + "\x1B");
  printerDialog();
  EXPECT_NE(record(0).find(R"~({"deleted": false, "CI_IMPRES": "PADRAO", "CI_DISPOS": "RELAT.PRN",)~"), std::string::npos)
      << record(0);
  EXPECT_EQ(rt::variables().get("DISPOSITIVO").textOr(""), "RELAT.PRN");
  EXPECT_EQ(rt::variables().get("COMP_ON").textOr(""), "\x0F") << "the settings are evaluated on leaving";
}

TEST(PrinterDialog, ASequenceThatIsNotATextIsRefused) {
  // To the condensed-print field, a wrong text, Enter: refused (the alert, Enter); Esc
  // leaves the editor without writing, Esc leaves the dialog.
  std::string keys = "\r";
  for (int i = 0; i < 4; ++i) keys += kDown;
  keys += std::string(kCtrlY) + "Chr(" + "\r" + kLookInside + "\r" + "\x1B" + "\x1B";
  PrintFolder f(keys);
  Screens screens;
  printerDialog();
  ASSERT_EQ(screens.shots.size(), 1u);
  EXPECT_NE(screens.shots[0].find("Expressao inv\xA0lida !!"), std::string::npos);
  EXPECT_EQ(screens.row(0, 9).substr(0, 27), "     \xB3 Liga compress\x83o\xF9\xF9\xF9\xC4\x10");
  EXPECT_NE(record(0).find(R"~("CI_COMP_ON": "Chr( 15 )")~"), std::string::npos) << "nothing written";
}

TEST(PrinterDialog, DeletingAndAddingPrinters) {
  // Down past the last printer asks to add one: Sim, its name, PgDn. Then Del on it (the
  // current printer): Sim.
  PrintFolder f(std::string(kDown) + "S" + "NOVA" + kPgDn + kDel + "S" + "\x1B");
  printerDialog();
  EXPECT_NE(record(1).find(R"~("deleted": true, "CI_IMPRES": "NOVA")~"), std::string::npos) << record(1);
  std::string log;
  ASSERT_TRUE(cfg::fmemoRead("CONFIMP.LOG", log));
  EXPECT_NE(log.find("A\x87\xC6o : Impressora excluida (NOVA)"), std::string::npos) << log;
}

TEST(PrinterDialog, ThePopUpMenuDuplicatesExportsAndImports) {
  // Alt+M opens the menu (typed here as Alt+Del, a key the dialog leaves bound, whose action
  // pushes Alt+M: a keyboard fed from a text has no Alt+letter): D duplicates (and moves
  // down); E exports the current printer to COPIA; I imports NOVAS.DBF, then a file that is
  // not there; Esc closes the menu without leaving the dialog; Esc leaves, a key ends the
  // closing message.
  const std::string altM = "\x1B[3;3~";
  std::string keys = altM + "D";
  keys += altM + "E" + "COPIA\r";
  keys += altM + "I" + "NOVAS\r";
  keys += altM + "I" + "FALTA\r" + kLookInside + "\r";
  keys += altM + "\x1B" + "\x1B" + "x";
  PrintFolder f(keys);
  Screens screens;
  scr::screen().bindKey(scr::key::kAltDel, [](int) { scr::screen().pushKey(scr::key::alt('m')); });
  ASSERT_EQ(testing::commandOutput(tableTool(R"~(make-printers NOVAS.DBF '[["CAIXA", "LPT2", "", false], ["VELHA", "LPT3", "", true]]')~")), "");
  printerDialog();
  const std::vector<std::string> records = outputLines(tableTool("records CONFIMP.DBF"));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_NE(records[1].find(R"~("CI_IMPRES": "PADRAO", "CI_DISPOS": "LPT1", "CI_COMP_ON": "Chr( 15 )")~"), std::string::npos)
      << "the duplicate: " << records[1];
  EXPECT_NE(records[2].find(R"~("CI_IMPRES": "CAIXA", "CI_DISPOS": "LPT2",)~"), std::string::npos) << "imported: " << records[2];
  const std::vector<std::string> exported = outputLines(tableTool("records COPIA.DBF"));
  ASSERT_EQ(exported.size(), 2u) << "both records of the printer then current, PADRAO";
  EXPECT_NE(exported[0].find(R"~("CI_IMPRES": "PADRAO")~"), std::string::npos);
  ASSERT_EQ(screens.shots.size(), 1u);
  const std::string shot = screens.shots[0];
  EXPECT_NE(shot.find("\xB3 Arquivo nao existe \x13"), std::string::npos) << shot;
  EXPECT_NE(shot.find("(FALTA.DBF)"), std::string::npos) << shot;
}

// A key the program bound before the dialog does nothing inside it and works again after it,
// also when the dialog ends at once because its table cannot be read.
TEST(PrinterDialog, HotKeysAreAsideWhileTheDialogRuns) {
  // Inside: "#" on the list, Esc, a key that ends the closing message. Outside: "#".
  PrintFolder f("#\x1B" "x" "#");
  int ran = 0;
  scr::screen().bindKey('#', [&ran](int) { ++ran; });
  printerDialog();
  EXPECT_EQ(ran, 0) << "the hot key ran inside the dialog";
  EXPECT_FALSE(scr::screen().getKey('#').isNil());
  scr::screen().inkey(0.05);  // a short wait: the key waiting runs its action
  EXPECT_EQ(ran, 1) << "the hot key is back after the dialog";
  EXPECT_FALSE(scr::screen().getKey(kCtrlP).isNil());

  testsupport::writeFile(f.dir() / "CONFIMP.DBF", "not a table at all");
  ts::store().closeAll();
  printerDialog();
  EXPECT_FALSE(f.handler.records.empty()) << "the damaged table reached the error handler";
  EXPECT_FALSE(scr::screen().getKey('#').isNil()) << "put back after a dialog that ended by an error";
  EXPECT_FALSE(scr::screen().getKey(kCtrlP).isNil());
  scr::screen().pushKey('#');
  scr::screen().inkey(0.05);  // a short wait: the key waiting runs its action
  EXPECT_EQ(ran, 2);
}

}  // namespace
}  // namespace lprint
