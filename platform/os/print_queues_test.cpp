// The spooler's queues: lpstat's listings parsed, and a stand-in lpstat on PATH that prints
// fixed listings and writes down the arguments it was given, so that names holding blanks,
// ";", "$(...)" and quotes are seen to arrive as plain data.
#include "platform/os/print_queues.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

constexpr const char* kHostile = "Sala 2;$(touch PWNED) \"A\" 'B'";

TEST(PrintQueueListings, DestinationsAndDevices) {
  EXPECT_EQ(parseDestinations("EPSON\nSala 2;$(x) \"A\"\r\n\n  \nHP_LaserJet  \n"),
            (std::vector<std::string>{"EPSON", "Sala 2;$(x) \"A\"", "HP_LaserJet"}));
  EXPECT_EQ(parseDevices("device for EPSON: ipp://caixa01:631/printers/EPSON\n"
                         "device for Sala 2: x: usb://HP/LaserJet?serial=1\n"
                         "lpstat: something else\n"),
            (std::map<std::string, std::string>{{"EPSON", "ipp://caixa01:631/printers/EPSON"},
                                                {"Sala 2: x", "usb://HP/LaserJet?serial=1"}}));
}

TEST(PrintQueueListings, TheComputerOfADeviceUri) {
  const std::pair<const char*, const char*> cases[] = {
      {"ipp://caixa01:631/printers/EPSON", "caixa01"},
      {"ipps://user:senha@caixa01.local/ipp/print", "caixa01.local"},
      {"socket://192.168.0.5:9100", "192.168.0.5"},
      {"lpd://[fe80::1]:515/queue", "fe80::1"},
      {"smb://ESCRITORIO/CAIXA02/EPSON", "CAIXA02"},
      {"smb://usuario:segredo@CAIXA03/EPSON", "CAIXA03"},
      {"dnssd://EPSON%20XP-2100%20Series._ipp._tcp.local/?uuid=1", "EPSON XP-2100 Series"},
      {"HTTP://Servidor/printers/x", "Servidor"},
      {"usb://HP/LaserJet?serial=1", "localhost"},
      {"parallel:/dev/lp0", "localhost"},
      {"file:///tmp/saida", "localhost"},
      {"", "localhost"},
  };
  for (const auto& [uri, computer] : cases) EXPECT_EQ(uriComputer(uri), computer) << uri;
}

TEST(PrintQueueListings, TheStateOfAQueue) {
  struct Case {
    const char* listing;
    std::optional<QueueState> state;
  } cases[] = {
      {"printer EPSON is idle.  enabled since Tue 15 Dec 2026 10:00:00\n", QueueState::Ready},
      {"printer EPSON now printing EPSON-12.  enabled since Tue 15 Dec 2026\n", QueueState::Ready},
      {"printer EPSON disabled since Tue 15 Dec 2026 -\n\tPaused\n", QueueState::Stopped},
      {"printer EPSON disabled since Tue 15 Dec 2026 -\n\tMedia empty or jammed\n", QueueState::NoPaper},
      {"printer EPSON disabled since Tue 15 Dec 2026 -\n\tOut of paper\n", QueueState::NoPaper},
      {"printer EPSON2 is idle.\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseQueueState(c.listing, "EPSON"), c.state) << c.listing;
}

// A folder on PATH holding only a stand-in lpstat with fixed listings.
class StandInLpstat : public ::testing::Test {
 protected:
  StandInLpstat() : path_("PATH") {
    const std::string d = dir_.str();
    writeFile(dir_ / "lpstat",
              "#!/bin/sh\n"
              "{ printf 'LC_ALL=%s\\n' \"$LC_ALL\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } >> '" + d + "/args'\n"
              "case \"$1\" in\n"
              "  -e) /bin/cat '" + d + "/e' ;;\n"
              "  -v) /bin/cat '" + d + "/v' ;;\n"
              "  -d) /bin/cat '" + d + "/d' ;;\n"
              "  -p) /bin/cat '" + d + "/p'; /bin/cat '" + d + "/p.err' >&2; exit $(/bin/cat '" + d + "/p.rc') ;;\n"
              "esac\n");
    ::chmod((dir_ / "lpstat").c_str(), 0755);
    writeFile(dir_ / "e", std::string("EPSON\n") + kHostile + "\nLocal_USB\n");
    writeFile(dir_ / "v", std::string("device for EPSON: ipp://caixa01:631/printers/EPSON\n") +
                              "device for " + kHostile + ": socket://192.168.0.9:9100\n"
                              "device for Local_USB: usb://HP/LaserJet\n");
    writeFile(dir_ / "d", "system default destination: Local_USB\n");
    writeFile(dir_ / "p", "");
    writeFile(dir_ / "p.err", "");
    writeFile(dir_ / "p.rc", "0");
    path_.set(d.c_str());
  }
  std::string args() const { return std::filesystem::exists(dir_ / "args") ? readFile(dir_ / "args") : ""; }

  TempDir dir_;
  testsupport::ScopedEnv path_;
};

TEST_F(StandInLpstat, TheQueuesWithTheirComputers) {
  auto queues = listPrintQueues();
  ASSERT_TRUE(queues) << queues.status().message();
  ASSERT_EQ(queues.value().size(), 3u);
  EXPECT_EQ(queues.value()[0].name, "EPSON");
  EXPECT_EQ(queues.value()[0].computer, "caixa01");
  EXPECT_EQ(queues.value()[1].name, kHostile);
  EXPECT_EQ(queues.value()[1].computer, "192.168.0.9");
  EXPECT_EQ(queues.value()[2].name, "Local_USB");
  EXPECT_EQ(queues.value()[2].computer, "localhost");
  EXPECT_EQ(args(), "LC_ALL=C\n[-e]\nLC_ALL=C\n[-v]\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "PWNED"));
  EXPECT_EQ(defaultPrintQueue(), "Local_USB");
}

TEST_F(StandInLpstat, TheStateOfAQueueIsAskedWithItsNameAsOneArgument) {
  writeFile(dir_ / "p", std::string("printer ") + kHostile + " disabled since Tue -\n\tPaused\n");
  auto state = queueState(kHostile);
  ASSERT_TRUE(state) << state.status().message();
  EXPECT_EQ(state.value(), QueueState::Stopped);
  EXPECT_EQ(args(), std::string("LC_ALL=C\n[-p]\n[") + kHostile + "]\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "PWNED"));

  // A queue the spooler does not know; a spooler that does not answer.
  writeFile(dir_ / "p", "");
  writeFile(dir_ / "p.err", "lpstat: Invalid destination name in list \"NADA\".\n");
  writeFile(dir_ / "p.rc", "1");
  EXPECT_EQ(queueState("NADA").value(), QueueState::Unknown);
  writeFile(dir_ / "p.err", "lpstat: Bad file descriptor\n");
  EXPECT_FALSE(queueState("NADA"));
  // A name lpstat would take for an option is not asked about.
  const std::string before = args();
  EXPECT_EQ(queueState("-h").value(), QueueState::Unknown);
  EXPECT_EQ(args(), before);
}

TEST_F(StandInLpstat, WithoutLpstatTheFailureSaysSo) {
  std::filesystem::remove(dir_ / "lpstat");
  auto queues = listPrintQueues();
  ASSERT_FALSE(queues);
  EXPECT_EQ(queues.status().kind(), rt::Status::Kind::NotFound);
  EXPECT_EQ(queues.status().message(), "lpstat not found (the CUPS client programs are not installed)");
  EXPECT_EQ(queueState("EPSON").status().kind(), rt::Status::Kind::NotFound);
  EXPECT_EQ(defaultPrintQueue(), "");
}

}  // namespace
}  // namespace os
