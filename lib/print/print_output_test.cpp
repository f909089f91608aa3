// Printing: the confirmation before a report (IMPRIME), the small port queries (STATUSIMP,
// NOMELOCAL, SETPRINT), and a report reaching its device: the configured sequences byte for
// byte in the print file, hostile device names, a port without a spooler.
#include <gtest/gtest.h>

#include "lib/config/settings_file.h"
#include "lib/print/print_confirm.h"
#include "lib/print/print_target.h"
#include "lib/print/print_test_support.h"
#include "lib/print/printer_settings.h"
#include "platform/os/device_connections.h"
#include "platform/os/files.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "tests/support/scoped_env.h"

namespace lprint {
namespace {

using testing::kLook;
using testing::PrintFolder;

TEST(ConfirmPrint, AsksWithThePrinterInUse) {
  struct Case {
    const char* keys;
    bool expected;
    const char* label;
  } cases[] = {{"\r", true, "Enter prints"}, {"x", true, "any key prints"}, {"\x1B", false, "Esc cancels"}};
  for (const Case& c : cases) {
    PrintFolder f(std::string(1, kLook) + c.keys);
    setPrinterDefaults();
    rt::variables().set("DISPOSITIVO", rt::Value("REL|1+1|.PRN"));
    EXPECT_EQ(rt::registry().call("IMPRIME").logical(), c.expected) << c.label;
    const std::string shot = f.screen().snapshotText();
    auto row = [&](int r) { return rt::rtrim(shot.substr(static_cast<std::size_t>(r) * 82, 80)); };
    EXPECT_EQ(row(20), " \xDA\xC4 Impressora " + std::string(13, '\xC4') + "\xBF") << c.label;
    EXPECT_EQ(row(21), " \xB3 PADRAO em REL2.PRN" + std::string(7, ' ') + "\xB3") << c.label;
    EXPECT_EQ(row(24), "Prepare a impressora e tecle [ENTER], [ESC]=Cancela") << c.label;
    EXPECT_EQ(f.screen().row(21), std::string(80, ' ')) << "the screen is put back";
  }
}

TEST(ConfirmPrint, SkipsOncePrintsThroughWindowsAndOpensTheDialog) {
  {
    PrintFolder f;
    setPrinterDefaults();
    rt::variables().set("L_IMPRIME", rt::Value(false));
    EXPECT_FALSE(confirmPrint());
    EXPECT_TRUE(rt::variables().get("L_IMPRIME").logical()) << "the next print is asked again";
    EXPECT_EQ(f.screen().snapshotText(), "");
  }
  {
    PrintFolder f;
    setPrinterDefaults();
    rt::variables().set("DISPOSITIVO", rt::Value("RELAT.WIN"));
    EXPECT_TRUE(confirmPrint("x"));
    EXPECT_EQ(f.screen().snapshotText(), "") << "printing through Windows asks nothing";
  }
  {
    // Ctrl+P opens the dialog (Down to the second printer, Esc, a key ends its closing
    // message); the question then shows the printer chosen there.
    PrintFolder f(std::string("\x10") + "\x1B[B" + "\x1B" + "x" + std::string(1, kLook) + "\x1B");
    ASSERT_EQ(testing::commandOutput(testing::tableTool(
                  R"~(make-printers CONFIMP.DBF '[["PADRAO", "LPT1", "", false], ["CAIXA", "LPT2", "", false]]')~")),
              "");
    loadPrinter();
    rt::variables().set("L_IMPRIME", rt::Value(true));
    EXPECT_FALSE(confirmPrint());
    EXPECT_NE(f.screen().snapshotText().find("\xB3 CAIXA em LPT2"), std::string::npos) << f.screen().snapshotText();
    EXPECT_EQ(rt::variables().get("NIMP").intOr(0), 2);
    EXPECT_FALSE(scr::screen().getKey(kCtrlP).isNil()) << "the hot key is bound again afterwards";
  }
}

TEST(PortQueries, LocalNamesAndStatusOfConnectedDevices) {
  PrintFolder f;
  ASSERT_TRUE(os::connectDevice("LPT3", "\\\\CAIXA\\EPSON"));
  ASSERT_TRUE(os::connectDevice("F:", "\\\\SERVIDOR\\DADOS"));
  EXPECT_EQ(rt::registry().call("NOMELOCAL", {rt::Value("\\\\caixa\\epson")}).text(), "LPT3:");
  EXPECT_EQ(localDeviceOf("\\\\SERVIDOR\\DADOS"), "F:");
  EXPECT_EQ(localDeviceOf("\\\\OUTRO\\HP"), "");
#ifdef _WIN32
  // The spooler (winspool) knows no printer \\CAIXA\EPSON here: not available.
  EXPECT_EQ(rt::registry().call("STATUSIMP", {rt::Value("LPT3")}).text(),
            "   Nome Remoto : \\\\CAIXA\\EPSON (Printer not available)");
#else
  EXPECT_EQ(rt::registry().call("STATUSIMP", {rt::Value("LPT3")}).text(), "   Nome Remoto : \\\\CAIXA\\EPSON");
#endif
  EXPECT_EQ(printerStatus("LPT1"), "   Nome Remoto : ") << "a local port: no network name, and ready";
  (void)os::cancelDeviceConnection("LPT3");
  (void)os::cancelDeviceConnection("F:");
}

TEST(PortQueries, SetprintRunsTheLineQuietlyAndKeepsTheScreen) {
  PrintFolder f;
  f.screen().fillPattern();
  const std::string before = scr::screen().saveAll();
  rt::Value result = rt::registry().call("SETPRINT", {rt::Value("echo saida; echo feito > feito.txt"), rt::Value(7)});
  EXPECT_EQ(result.intOr(0), 7);
  EXPECT_EQ(testsupport::readFile(f.path("feito.txt")), "feito\n");
  EXPECT_EQ(scr::screen().saveAll(), before);
  EXPECT_EQ(rt::registry().call("SETPRINT", {rt::Value("true")}).textOr("<not text>"), "");
}

// ---- A report reaching its device -------------------------------------------------------

TEST(PrintOutput, ConfiguredSequencesReachThePrintFileByteForByte) {
  PrintFolder f;
  ASSERT_EQ(testing::commandOutput(testing::tableTool(
                R"~(make-printers CONFIMP.DBF '[["EPSON", "SAIDA\\|\"REL\" + \"1\"|.PRN", "Chr( 27 ) + Chr( 48 ) + chr(15)", false]]')~")),
            "");
  loadPrinter();
  EXPECT_EQ(printDevice(), "SAIDA\\REL1.PRN");
  ASSERT_TRUE(os::createFolder(f.path("SAIDA")));
  ASSERT_TRUE(openPrintDevice());
  scr::Screen& s = scr::screen();
  s.setDevice("PRINTER");
  s.printerRaw(rt::variables().get("COMP_ON").text());
  s.devPos(0, 2);
  s.devOut("Pe\x87" "as");
  s.setDevice("SCREEN");
  (void)s.setPrinterTarget("");
  EXPECT_EQ(testsupport::readFile(f.path("SAIDA/REL1.PRN")), "\x1B" "0\x0F  Pe\x87" "as");
}

TEST(PrintOutput, HostileDeviceNamesNameAFileAndRunNothing) {
  PrintFolder f;
#ifdef _WIN32
  // No Windows file name holds a double quote: what cmd.exe would act on instead.
  for (const char* device : {"REL;touch PWNED.PRN", "$(touch PWNED).PRN", "REL & echo PWNED ^ %PATH%.PRN"}) {
#else
  for (const char* device : {"REL;touch PWNED.PRN", "$(touch PWNED).PRN", "\"REL\" `touch PWNED`.PRN"}) {
#endif
    rt::variables().set("DISPOSITIVO", rt::Value(device));
    ASSERT_TRUE(openPrintDevice()) << device;
    scr::screen().printerRaw("x");
    (void)scr::screen().setPrinterTarget("");
    EXPECT_EQ(testsupport::readFile(f.path(device)), "x") << device;
  }
  EXPECT_FALSE(os::exists(f.path("PWNED")));
  EXPECT_TRUE(f.handler.records.empty());
}

TEST(PrintOutput, APortGoesToTheSpoolerAndAMissingSpoolerIsSaid) {
  PrintFolder f(std::string(1, kLook) + "\r");
  const std::string folder = f.dir().path().string();
  testsupport::ScopedEnv path("PATH");
  path.set(folder.c_str());  // no lp here
  rt::variables().set("DISPOSITIVO", rt::Value("LPT2"));
  ASSERT_TRUE(os::connectDevice("LPT2", "\\\\CAIXA\\EPSON"));
  EXPECT_FALSE(openPrintDevice());
  EXPECT_EQ(f.screen().dialogRows(), (std::vector<std::string>{"N\xC6o foi poss\xA1vel abrir a impress\xC6o", "LPT2",
                                                                "Spooler de impress\xC6o n\xC6o encontrado (lp)", "", "Ok"}));
  EXPECT_EQ(scr::screen().printerTarget(), "");

  testsupport::writeFile(f.path("lp"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + folder + "/lp.args'\n/bin/cat > '" + folder + "/lp.job'\n");
  testing::commandOutput("/bin/chmod 755 '" + f.path("lp") + "'");
  scr::Screen& s = scr::screen();
  ASSERT_TRUE(openPrintDevice());
  s.printerRaw("linha\r\n");
  EXPECT_TRUE(s.setPrinterTarget("").isOk());
  EXPECT_EQ(testsupport::readFile(f.path("lp.args")), "-s\n-d\nEPSON\n") << "the queue named after the share";
  EXPECT_EQ(testsupport::readFile(f.path("lp.job")), "linha\r\n");
  (void)os::cancelDeviceConnection("LPT2");
}

}  // namespace
}  // namespace lprint
