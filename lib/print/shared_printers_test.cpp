// The network's printers (_IMPCOMP) and the port status (STATUSIMP) against a stand-in lpstat
// on PATH that prints fixed listings and writes down its arguments: names holding blanks,
// ";", "$(...)" and quotes arrive as plain data and run nothing.
#include "lib/print/shared_printers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "lib/print/print_confirm.h"
#include "lib/print/print_test_support.h"
#include "lib/print/printer_dialog.h"
#include "platform/os/device_connections.h"
#include "platform/os/files.h"
#include "platform/runtime/registry.h"
#include "tests/support/scoped_env.h"

namespace lprint {
namespace {

using testing::kLook;
using testing::PrintFolder;

constexpr const char* kHostile = "Sala 2;$(touch PWNED) \"A\" 'B'";
constexpr const char* kDown = "\x1B[B";

// A printing folder whose PATH holds only a stand-in lpstat.
class SpoolerFolder : public PrintFolder {
 public:
  explicit SpoolerFolder(std::string keys) : PrintFolder(std::move(keys)), path_("PATH") {
    std::filesystem::create_directory(dir() / "bin");
    bin_ = (dir() / "bin").string();
    testsupport::writeFile(dir() / "bin" / "lpstat",
                           "#!/bin/sh\n"
                           "{ for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } >> '" + bin_ + "/args'\n"
                           "case \"$1\" in\n"
                           "  -e) /bin/cat '" + bin_ + "/e' ;;\n"
                           "  -v) /bin/cat '" + bin_ + "/v' ;;\n"
                           "  -d) /bin/cat '" + bin_ + "/d' ;;\n"
                           "  -p) /bin/cat '" + bin_ + "/p'; /bin/cat '" + bin_ + "/p.err' >&2; exit $(/bin/cat '" + bin_ + "/p.rc') ;;\n"
                           "esac\n");
    ::chmod((dir() / "bin" / "lpstat").c_str(), 0755);
    listing("e", std::string("EPSON\n") + kHostile + "\nLocal_USB\n");
    listing("v", std::string("device for EPSON: ipp://caixa01:631/printers/EPSON\n") + "device for " + kHostile +
                     ": socket://192.168.0.9:9100\ndevice for Local_USB: usb://HP/LaserJet\n");
    listing("d", "system default destination: Local_USB\n");
    listing("p", "");
    listing("p.err", "");
    listing("p.rc", "0");
    path_.set(bin_.c_str());
  }
  void listing(const std::string& name, const std::string& text) { testsupport::writeFile(dir() / "bin" / name, text); }
  std::string args() const {
    return std::filesystem::exists(dir() / "bin" / "args") ? testsupport::readFile(dir() / "bin" / "args") : "";
  }
  void clearArgs() { std::filesystem::remove(dir() / "bin" / "args"); }
  void removeLpstat() { std::filesystem::remove(dir() / "bin" / "lpstat"); }

 private:
  testsupport::ScopedEnv path_;
  std::string bin_;
};

std::string shotRow(const std::string& shot, int r) { return shot.substr(static_cast<std::size_t>(r) * 82, 80); }

std::string framed(const std::string& inside) { return std::string(14, ' ') + "\xB3" + rt::padRight(inside, 45) + "\xB3" + std::string(19, ' '); }

TEST(SharedPrinters, TheQueuesAreListedAndOneIsChosen) {
  SpoolerFolder f(std::string(1, kLook) + kDown + "\r");
  rt::variables().set("NOMEREMOTO", rt::Value(std::string(50, ' ')));
  EXPECT_EQ(chooseSharedPrinter(), std::string("\\\\192.168.0.9\\") + kHostile);
  const std::string shot = f.screen().snapshotText();
  EXPECT_EQ(shotRow(shot, 4), std::string(14, ' ') + "\xDA" + std::string(9, '\xC4') + "Impressoras compartilhadas" +
                                  std::string(10, '\xC4') + "\xBF" + std::string(19, ' '));
  EXPECT_EQ(shotRow(shot, 5), framed("\\\\caixa01\\EPSON"));
  EXPECT_EQ(shotRow(shot, 6), framed(std::string("\\\\192.168.0.9\\") + kHostile));
  EXPECT_EQ(shotRow(shot, 7), framed("\\\\localhost\\Local_USB"));
  for (int r = 8; r <= 14; ++r) EXPECT_EQ(shotRow(shot, r), framed("")) << r;
  EXPECT_EQ(shotRow(shot, 15), std::string(14, ' ') + "\xC0" + std::string(45, '\xC4') + "\xD9" + std::string(19, ' '));
  EXPECT_EQ(shotRow(shot, 24), rt::padRight("[ENTER]=Seleciona , [ESC]=Sai", 80));
  EXPECT_EQ(f.args(), "[-e]\n[-v]\n");
  EXPECT_FALSE(os::exists(f.path("PWNED")));
  // Outside an input field nothing is written.
  EXPECT_EQ(rt::variables().get("NOMEREMOTO").text(), std::string(50, ' '));
}

TEST(SharedPrinters, EscChoosesNothingAndAShortEntryIsPadded) {
  // Esc typed ahead would stop the listing itself: it comes once the list is there.
  SpoolerFolder f(std::string(1, kLook) + "\x1B" + "\r");
  EXPECT_EQ(chooseSharedPrinter(), "");
  EXPECT_NE(f.screen().snapshotText().find("Impressoras compartilhadas"), std::string::npos);
  EXPECT_EQ(chooseSharedPrinter(), rt::padRight("\\\\caixa01\\EPSON", kSharedPrinterWidth));
}

// The Part's alert when nothing is found, and a clear one when lpstat is not there.
TEST(SharedPrinters, NoQueuesAndNoSpoolerProgram) {
  SpoolerFolder f(std::string(1, kLook) + "\r" + std::string(1, kLook) + "\r");
  f.listing("e", "");
  EXPECT_EQ(chooseSharedPrinter(), "");
  EXPECT_EQ(f.screen().dialogRows(),
            (std::vector<std::string>{"Aten\x87\xC6o !", "N\xC6o existem impressoras compartilhadas",
                                      "ou n\xC6o foi poss\xA1vel detectar !", "",
                                      "Isto pode ocorrer caso seu computador n\xC6o",
                                      "esteja ligado a uma rede ou n\xC6o tenha acesso",
                                      "a outros computadores da rede.", "", "Ok"}));
  f.removeLpstat();
  EXPECT_EQ(chooseSharedPrinter(), "");
  EXPECT_EQ(f.screen().dialogRows(),
            (std::vector<std::string>{"Aten\x87\xC6o !", "N\xC6o foi poss\xA1vel listar as impressoras:",
                                      "o programa lpstat (CUPS) n\xC6o est\xA0 instalado.", "", "Ok"}));
}

// In the printer editor: Alt+Down in the remote name, the hostile queue chosen, PgDn writes.
TEST(SharedPrinters, ChosenInThePrinterEditorAndWritten) {
  // Enter edits; Down twice to the remote name; Alt+Down; Down, Enter chooses; PgDn writes;
  // Esc leaves the list; a key ends the closing message.
  // Alt+Ins (a key the dialog leaves bound) looks at the information line in the field.
  SpoolerFolder f(std::string("\r") + kDown + kDown + "\x1B[2;3~" + "\x1B[1;3B" + kDown + "\r" + "\x1B[6~" + "\x1B" + "x");
  std::string message;
  scr::screen().bindKey(scr::key::kAltIns, [&message](int) { message = scr::screen().rowText(24); });
  printerDialog();
  EXPECT_EQ(message, rt::padRight("[ESC]=Cancela  [Alt+\x19]=Impressoras compartilhadas", 80));
  const std::vector<std::string> records = testing::outputLines(testing::tableTool("records CONFIMP.DBF"));
  ASSERT_FALSE(records.empty());
  const std::string remote = std::string("\\\\192.168.0.9\\") + kHostile;
  std::string json;
  for (char c : remote) json += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
  EXPECT_NE(records[0].find("\"CI_REMOTO\": \"" + json + "\""), std::string::npos) << records[0];
  EXPECT_TRUE(scr::screen().getKey(scr::key::kAltDown).isNil()) << "the look-up key is not left bound";
  EXPECT_FALSE(os::exists(f.path("PWNED")));
  (void)os::cancelDeviceConnection("LPT1");
}

TEST(PortStatus, TheStatusTextsOfAPortFromItsQueue) {
  SpoolerFolder f("");
  ASSERT_TRUE(os::connectDevice("LPT2", std::string("\\\\CAIXA\\") + kHostile));
  const std::string remote = std::string("   Nome Remoto : \\\\CAIXA\\") + kHostile;
  struct Case {
    const char* state;  // lpstat -p's listing of the queue
    const char* err;
    const char* rc;
    std::string status;
  } cases[] = {
      {" is idle.  enabled since Tue 15 Dec 2026\n", "", "0", remote},
      {" now printing X-1.  enabled since Tue 15 Dec 2026\n", "", "0", remote},
      {" disabled since Tue 15 Dec 2026 -\n\tPaused\n", "", "0", remote + " (Printer not available)"},
      {" disabled since Tue 15 Dec 2026 -\n\tMedia empty or jammed\n", "", "0", remote + " (Out of paper)"},
      {nullptr, "lpstat: Invalid destination name in list.\n", "1", remote + " (Printer not available)"},
      {nullptr, "lpstat: Bad file descriptor\n", "1", remote},  // the spooler cannot be asked: ready
  };
  for (const Case& c : cases) {
    f.listing("p", c.state ? std::string("printer ") + kHostile + c.state : "");
    f.listing("p.err", c.err);
    f.listing("p.rc", c.rc);
    f.clearArgs();
    EXPECT_EQ(printerStatus("LPT2"), c.status) << (c.state ? c.state : c.err);
    EXPECT_EQ(f.args(), std::string("[-p]\n[") + kHostile + "]\n");
  }
  (void)os::cancelDeviceConnection("LPT2");

  // LPT1 prints on the default queue; a device without "LPT" is not asked about.
  f.listing("p", "printer Local_USB disabled since Tue -\n\tPaused\n");
  f.listing("p.err", "");
  f.listing("p.rc", "0");
  f.clearArgs();
  EXPECT_EQ(printerStatus("LPT1"), "   Nome Remoto :  (Printer not available)");
  EXPECT_EQ(f.args(), "[-d]\n[-p]\n[Local_USB]\n");
  f.clearArgs();
  EXPECT_EQ(printerStatus("RELAT.PRN"), "   Nome Remoto : ");
  EXPECT_EQ(f.args(), "");
  // Without lpstat the port cannot be asked: ready.
  f.removeLpstat();
  EXPECT_EQ(printerStatus("LPT1"), "   Nome Remoto : ");
  EXPECT_EQ(rt::registry().call("STATUSIMP", {rt::Value("LPT1")}).text(), "   Nome Remoto : ");
}

}  // namespace
}  // namespace lprint
