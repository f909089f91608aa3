// The shell verbs on this host: which tool gets what, as one argument, and how the tools'
// answers and missing files become the shell's codes. Small scripts stand in for the opener and
// the spooler, writing the arguments they got to a file.
#include "platform/os/desktop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/os/device_connections.h"
#include "platform/os/system_info.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Each test gets a fresh temporary folder, and the scripts made by `tool` stand in for the opener,
// the spooler or a program.
class DesktopTest : public ::testing::Test {
 protected:
  // A tool that writes its arguments, one per line, to <name>.args and ends with `exitCode`.
  std::string tool(const std::string& name, int exitCode) {
    const auto path = dir_ / name;
    const std::string out = (dir_ / (name + ".args")).string();
    // The script writes to a ".tmp" file and renames it, so "<name>.args" appears only when
    // complete; `argsOf` waits for the name to exist and would otherwise read half a list.
    writeFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out + ".tmp'\nmv '" + out +
                        ".tmp' '" + out + "'\nexit " + std::to_string(exitCode) + "\n");
    ::chmod(path.c_str(), 0755);
    return path.string();
  }
  std::string argsOf(const std::string& name) {
    const auto p = dir_ / (name + ".args");
    // The tools run detached and may finish after `shellExecute` returns, so this polls for up to
    // 1000 × 10 ms = 10 s before answering "<not run>".
    for (int i = 0; i < 1000 && !std::filesystem::exists(p); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return std::filesystem::exists(p) ? readFile(p) : "<not run>";
  }
  // Looks once, without waiting, so it only tells something after the tool in question has had its
  // chance to run.
  bool ran(const std::string& name) { return std::filesystem::exists(dir_ / (name + ".args")); }
  // The tools are kept for the whole process, so each test puts the defaults back ("xdg-open",
  // "lp") for the next one.
  void TearDown() override { setDesktopTools({}); }

  TempDir dir_;
};

TEST_F(DesktopTest, OpenAndPrintHandThePathAsOneArgument) {
  // The name holds "$(id)", backquotes and "&": had a command interpreter read the path, the tool
  // would get other text or several arguments.
  const std::string doc = (dir_ / "Relatório de $(id); `x` & y.pdf").string();
  writeFile(doc, "%PDF");
  setDesktopTools({tool("opener", 0), tool("printer", 0)});
  EXPECT_GT(shellExecute("open", doc), 32);
  EXPECT_EQ(argsOf("opener"), doc + "\n");
  EXPECT_GT(shellExecute("print", doc), 32);
  EXPECT_EQ(argsOf("printer"), doc + "\n");
}

TEST_F(DesktopTest, TheToolsAnswersAndMissingFilesGiveTheShellCodes) {
  writeFile(dir_ / "doc.xyz", "x");
  std::filesystem::create_directory(dir_ / "folder");
  struct Case {
    const char* verb;
    std::string file;
    int openerExit;  // -1: the opener is missing
    int code;        // 0: success
  };
  // "OPEN" checks that the verb is compared without case; a missing file in an existing folder
  // gives 2, in a missing folder 3; printing a folder gives 31.
  const Case cases[] = {
      {"open", (dir_ / "doc.xyz").string(), 0, 0},
      {"open", (dir_ / "folder").string(), 0, 0},
      {"open", (dir_ / "doc.xyz").string(), 3, kShellNoAssociation},
      {"open", (dir_ / "doc.xyz").string(), 4, kShellNoAssociation},
      {"open", (dir_ / "doc.xyz").string(), 2, kShellFileNotFound},
      {"open", (dir_ / "doc.xyz").string(), -1, kShellNoAssociation},
      {"OPEN", (dir_ / "missing.pdf").string(), 0, kShellFileNotFound},
      {"open", (dir_ / "no-folder" / "missing.pdf").string(), 0, kShellPathNotFound},
      {"print", (dir_ / "missing.pdf").string(), 0, kShellFileNotFound},
      {"print", (dir_ / "folder").string(), 0, kShellNoAssociation},
      {"open", "", 0, kShellFileNotFound},
  };
  for (const Case& c : cases) {
    // For -1 the opener's path is never created, so the start fails and the answer is 31.
    setDesktopTools({c.openerExit < 0 ? (dir_ / "absent-opener").string() : tool("opener", c.openerExit),
                     tool("printer", 0)});
    const int got = shellExecute(c.verb, c.file);
    if (c.code == 0) {
      EXPECT_GT(got, 32) << c.verb << " " << c.file << " opener " << c.openerExit;
    }
    else EXPECT_EQ(got, c.code) << c.verb << " " << c.file << " opener " << c.openerExit;
  }
}

TEST_F(DesktopTest, AFailingSpoolerMeansNoPrintAssociation) {
  writeFile(dir_ / "doc.txt", "x");
  // The spooler exits with 1, which is not the opener's "file missing" code 2, so it maps to 31,
  // as a missing spooler does.
  setDesktopTools({tool("opener", 0), tool("printer", 1)});
  EXPECT_EQ(shellExecute("print", (dir_ / "doc.txt").string()), kShellNoAssociation);
  setDesktopTools({tool("opener", 0), (dir_ / "no-lp").string()});
  EXPECT_EQ(shellExecute("print", (dir_ / "doc.txt").string()), kShellNoAssociation);
}

TEST_F(DesktopTest, WindowsPathsFindTheFileWhateverTheCase) {
  writeFile(dir_ / "riitem.pdf", "x");
  setDesktopTools({tool("opener", 0), tool("printer", 0)});
  // Builds "C:" plus the folder with backslashes and an upper-case name; the opener must be handed
  // the file's real path on this host.
  std::string windowsForm = "C:" + dir_.str() + "\\RIITEM.PDF";
  for (char& c : windowsForm)
    if (c == '/') c = '\\';
  EXPECT_GT(shellExecute("open", windowsForm), 32);
  EXPECT_EQ(argsOf("opener"), (dir_ / "riitem.pdf").string() + "\n");
}

TEST_F(DesktopTest, ProgramsRunThemselvesWithTheirParametersSplit) {
  const std::string program = tool("program", 0);
  setDesktopTools({tool("opener", 0), tool("printer", 0)});
  // The quotes keep "a b" as one argument and "$(id)" is passed as it stands, giving three lines;
  // the script starts with "#!", so it runs itself and the opener never does.
  EXPECT_GT(shellExecute("open", program, "/s \"a b\" $(id)"), 32);
  EXPECT_EQ(argsOf("program"), "/s\na b\n$(id)\n");
  EXPECT_FALSE(ran("opener"));
}

TEST_F(DesktopTest, ADocumentWithTheExecuteBitStillGoesToTheOpener) {
  const auto doc = dir_ / "nota.pdf";
  // The content starts with neither the ELF mark nor "#!", so the execute bit does not make it a
  // program.
  writeFile(doc, "%PDF-1.4");
  ::chmod(doc.c_str(), 0755);  // as files on a share mounted from Windows often are
  setDesktopTools({tool("opener", 0), tool("printer", 0)});
  EXPECT_GT(shellExecute("open", doc.string()), 32);
  EXPECT_EQ(argsOf("opener"), doc.string() + "\n");
}

TEST_F(DesktopTest, UrlsAndNetworkPathsGoToTheOpener) {
  struct Case {
    std::string target, handed;
  };
  const Case cases[] = {{"https://example.com/a?b=1&c=2", "https://example.com/a?b=1&c=2"},
                        {"mailto:x@example.com", "mailto:x@example.com"},
                        {"\\\\CAIXA01", "smb://CAIXA01"},
                        {"\\\\CAIXA01\\EPSON", "smb://CAIXA01/EPSON"}};
  for (const Case& c : cases) {
    // Removing the last list makes `argsOf` wait for this run's arguments instead of reading the
    // previous case's.
    std::filesystem::remove(dir_ / "opener.args");
    setDesktopTools({tool("opener", 0), tool("printer", 0)});
    EXPECT_GT(shellExecute("open", c.target), 32) << c.target;
    EXPECT_EQ(argsOf("opener"), c.handed + "\n") << c.target;
  }
}

TEST(DeviceConnections, ConnectReportAndCancel) {
  // "LPT2:" and "lpt2" name the same port, and `connectedShare` gives only the share part of the
  // connection.
  EXPECT_EQ(remoteDeviceName("LPT2:"), "");
  ASSERT_TRUE(connectDevice("lpt2", "\\\\CAIXA01\\EPSON"));
  EXPECT_EQ(remoteDeviceName("LPT2:"), "\\\\CAIXA01\\EPSON");
  EXPECT_EQ(remoteDeviceName("lpt2"), "\\\\CAIXA01\\EPSON");
  EXPECT_EQ(connectedShare("LPT2"), "EPSON");
  EXPECT_EQ(remoteDeviceName("LPT1"), "");
  ASSERT_TRUE(cancelDeviceConnection("LPT2:"));
  EXPECT_EQ(remoteDeviceName("LPT2"), "");
  EXPECT_TRUE(cancelDeviceConnection("LPT3"));  // nothing to cancel is no failure

  // A remote name without both a computer and a share is refused with kBadNetName and connects
  // nothing.
  for (const char* bad : {"", "EPSON", "\\\\CAIXA01", "\\\\CAIXA01\\", "\\\\\\EPSON"}) {
    rt::Status s = connectDevice("LPT2", bad);
    EXPECT_FALSE(s) << bad;
    EXPECT_EQ(s.osCode(), kBadNetName) << bad;
  }
  EXPECT_EQ(remoteDeviceName("LPT2"), "");
}

}  // namespace
}  // namespace os
