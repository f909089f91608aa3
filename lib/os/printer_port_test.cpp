// CAPIMP and CAPTURADO: the local-printer case, connecting and reconnecting the port, the
// error and help dialogs, and the split of the network printer's name.
#include "lib/os/printer_port.h"

#include <gtest/gtest.h>

#include "lib/config/settings_file.h"
#include "lib/os/launch_test_support.h"
#include "platform/os/device_connections.h"
#include "platform/os/system_info.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"

namespace los {
namespace {

using testing::kLook;
using testing::LaunchFixture;

// Before and after each test, removes the four printer variables and cancels any connection on
// LPT1 to LPT3, so no case sees a port or variable left by another test.
class PrinterPortTest : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    for (const char* name : {"DISPOSITIVO", "MAPEARPORTA", "NOMEREMOTO", "CAPTURALPT1"}) rt::variables().erase(name);
    // The cancel result is ignored, because a port with nothing connected is the usual case here.
    for (const char* port : {"LPT1", "LPT2", "LPT3"}) (void)os::cancelDeviceConnection(port);
  }
  static void set(const char* name, rt::Value v) { rt::variables().set(name, std::move(v)); }
  // "<nil>" stands for an undefined DISPOSITIVO, so it can be told apart from an empty one.
  static std::string dispositivo() { return rt::variables().get("DISPOSITIVO").textOr("<nil>"); }
};

// NOMEREMOTO names this computer itself, with share EPSON, while LPT1 starts out connected to
// another printer. CAPIMP must answer true, set DISPOSITIVO to LPT1 and leave no network
// connection on LPT1 or LPT2. With CAPTURALPT1 set, a later call connects LPT2 instead.
TEST_F(PrinterPortTest, APrinterOfThisComputerIsUsedThroughLpt1) {
  LaunchFixture f;  // no keys: nothing may be asked
  const std::string computer = cfg::computerName();
  // The remote name is built from this computer's name, so without it the case cannot be set up.
  ASSERT_FALSE(computer.empty());
  set("DISPOSITIVO", rt::Value(""));
  set("NOMEREMOTO", rt::Value("\\\\" + rt::upper(computer) + "\\EPSON"));
  ASSERT_TRUE(os::connectDevice("LPT1", "\\\\OUTRO\\HP"));
  EXPECT_TRUE(rt::registry().call("CAPIMP", {rt::Value(true)}).logical());
  EXPECT_EQ(dispositivo(), "LPT1");
  EXPECT_EQ(os::remoteDeviceName("LPT1"), "") << "LPT1's network connection is cancelled";
  EXPECT_EQ(os::remoteDeviceName("LPT2"), "");

  // Asked to go through the network all the same, the port is connected.
  set("DISPOSITIVO", rt::Value("LPT2"));
  set("CAPTURALPT1", rt::Value(true));
  EXPECT_TRUE(capturePrinterPort(true));
  EXPECT_EQ(dispositivo(), "LPT2");
  // The lower-case name still counts as captured, because portCaptured compares in upper case.
  EXPECT_TRUE(portCaptured("LPT2", "\\\\" + rt::lower(computer) + "\\epson"));
}

TEST_F(PrinterPortTest, OnlyPrinterPortsWithANetworkPrinterAreConnected) {
  LaunchFixture f;
  struct Case {
    const char* device;  // nullptr: not defined
    const char* mapped;
    const char* remote;
    const char* connectedPort;  // nullptr: nothing connected
  };
  // One row per case: DISPOSITIVO, MAPEARPORTA, NOMEREMOTO and the port expected to end up
  // connected. With nothing defined, LPT2 is used. An empty DISPOSITIVO falls back to MAPEARPORTA.
  // " lpt3 " is trimmed and read without regard to case. A file name, or a remote name that is
  // empty or undefined, connects nothing, yet each row still answers true.
  const Case cases[] = {
      {"LPT2", "", "\\\\CAIXA99\\EPSON", "LPT2"},
      {nullptr, nullptr, "\\\\CAIXA99\\EPSON", "LPT2"},
      {"", "LPT3", "\\\\CAIXA99\\EPSON", "LPT3"},
      {" lpt3 ", nullptr, "\\\\CAIXA99\\EPSON", "LPT3"},
      {"RELATO.TXT", nullptr, "\\\\CAIXA99\\EPSON", nullptr},
      {"LPT2", nullptr, "", nullptr},
      {"LPT2", nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // Connections made by the previous row stay in place, so each row starts from a cleared state.
    clear();
    if (c.device) set("DISPOSITIVO", rt::Value(c.device));
    if (c.mapped) set("MAPEARPORTA", rt::Value(c.mapped));
    if (c.remote) set("NOMEREMOTO", rt::Value(c.remote));
    const std::string label = std::string(c.device ? c.device : "nil") + "/" + (c.remote ? c.remote : "nil");
    EXPECT_TRUE(capturePrinterPort(false)) << label;
    for (const char* port : {"LPT1", "LPT2", "LPT3"}) {
      // Only the expected port may show the remote name and the others must be empty, so a
      // connection to the wrong port fails the row.
      const bool expected = c.connectedPort && std::string(c.connectedPort) == port;
      EXPECT_EQ(os::remoteDeviceName(port), expected ? c.remote : "") << label << " " << port;
    }
  }
}

TEST_F(PrinterPortTest, AConnectionToAnotherPrinterIsReplaced) {
  LaunchFixture f;
  set("DISPOSITIVO", rt::Value("LPT2"));
  set("NOMEREMOTO", rt::Value("\\\\CAIXA99\\EPSON"));
  ASSERT_TRUE(os::connectDevice("LPT2", "\\\\CAIXA98\\HP"));
  // CAPTURADO is false here, because LPT2 is connected to CAIXA98's HP rather than to the printer
  // asked for.
  EXPECT_FALSE(rt::registry().call("CAPTURADO", {rt::Value("LPT2"), rt::Value("\\\\CAIXA99\\EPSON")}).logical());
  EXPECT_TRUE(capturePrinterPort(false));
  EXPECT_TRUE(portCaptured("LPT2", "\\\\caixa99\\epson"));
}

TEST_F(PrinterPortTest, AFailedConnectionAsksAndHelps) {
  // "A" opens the help, "O" closes it, the connection fails again, "C" gives up.
  LaunchFixture f(std::string(1, kLook) + "A" + std::string(1, kLook) + "O" + "C");
  set("DISPOSITIVO", rt::Value("LPT2"));
  set("NOMEREMOTO", rt::Value("EPSON"));
  EXPECT_FALSE(capturePrinterPort(false)) << "without messages a failure stops at once";
  std::vector<std::string> seen;
  // Each kLook key in the queue takes a snapshot of the screen. The first shows the error dialog
  // with "Repetir", the second the help text opened by "A".
  scr::screen().bindKey(kLook, [&](int) { seen.push_back(scr::screen().screenText()); });
  EXPECT_FALSE(capturePrinterPort(true));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0].find("Erro ao conectar:"), std::string::npos) << seen[0];
  EXPECT_NE(seen[0].find("LPT2 a EPSON"), std::string::npos) << seen[0];
  EXPECT_NE(seen[0].find("Repetir"), std::string::npos) << seen[0];
  EXPECT_NE(seen[1].find("Problemas ao capturar porta de impress\xC6o"), std::string::npos) << seen[1];
  // "EPSON" has no backslashes, so the whole name is taken as the computer and the help suggests
  // opening \\EPSON.
  EXPECT_NE(seen[1].find("Tentar abrir \\\\EPSON"), std::string::npos) << seen[1];
  // After giving up with "C", LPT2 is left with no connection.
  EXPECT_EQ(os::remoteDeviceName("LPT2"), "");
}

TEST(PrinterPortHelp, TextForShortAndLongShareNames) {
  const std::string head =
      "Problemas ao capturar porta de impress\xC6o, verifique:;;1. Se o nome do computador esta correto  ;"
      "2. Se o computador remoto esta ligado    ;3. Se o nome do compartilhamento \x82 v\xA0lido;";
  const std::string advice =
      "   ( Utilize um nome de compartilhamento com menos ;    de 15 caracteres)                              ;;";
  struct Case {
    std::string remote, afterHead, computer, share;
  };
  // In the first case the share is given as "epson" but appears upper-cased in the sentence, and
  // only one ";" follows the head. In the second case the computer name is 15 characters long, and
  // the advice lines come between the head and the sentence.
  const Case cases[] = {{"\\\\CAIXA01\\epson", ";", "CAIXA01", "EPSON"},
                        {"\\\\SERVIDOR-FISCAL\\LASER", advice, "SERVIDOR-FISCAL", "LASER"}};
  for (const Case& c : cases) {
    const std::string text = capturePortHelpText(c.remote);
    ASSERT_EQ(text.substr(0, head.size()), head) << c.remote;
    ASSERT_EQ(text.substr(head.size(), c.afterHead.size()), c.afterHead) << c.remote;
    // The sentence follows, wrapped at 50 columns, each line ended by ";".
    const std::string sentence = "( No Windows clique em \"Iniciar\", \"Executar\" e digite \\\\" + c.computer +
                                 " pressione <ENTER>, na lista que aparece deve existir uma impressora chamada \"" +
                                 c.share + "\" )";
    std::string rest = text.substr(head.size() + c.afterHead.size());
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back(), ';');
    std::string joined;
    // The rest is cut at each ";" and the trimmed pieces are joined with single blanks. This
    // checks the wording whatever the wrapping, while the ≤ 50 check covers the wrapping itself.
    // Because rest ends with ";", every piece that is started finds its end.
    for (std::size_t start = 0; start < rest.size();) {
      std::size_t end = rest.find(';', start);
      const std::string line = rest.substr(start, end - start);
      EXPECT_LE(line.size(), 50u) << line;
      joined += (joined.empty() ? "" : " ") + rt::alltrim(line);
      start = end + 1;
    }
    EXPECT_EQ(joined, sentence) << c.remote;
  }
}

TEST(SplitRemoteName, ComputerAndShare) {
  struct Case {
    std::string remote, computer, share;
  };
  // These cases show that outer blanks are trimmed; that dots, "-" and "$" stay inside words; that
  // a third word is dropped; that "/" splits like "\"; and that a missing share or empty input
  // gives empty strings.
  const Case cases[] = {{"\\\\CAIXA01\\EPSON", "CAIXA01", "EPSON"},
                        {"  \\\\caixa-01\\HP$  ", "caixa-01", "HP$"},
                        {"\\\\192.168.0.5\\LASER\\X", "192.168.0.5", "LASER"},
                        {"CAIXA01 EPSON", "CAIXA01", "EPSON"},
                        {"//PC/IMP", "PC", "IMP"},
                        {"\\\\PC", "PC", ""},
                        {"", "", ""}};
  for (const Case& c : cases) {
    RemotePrinter r = splitRemoteName(c.remote);
    EXPECT_EQ(r.computer, c.computer) << c.remote;
    EXPECT_EQ(r.share, c.share) << c.remote;
  }
}

}  // namespace
}  // namespace los
