/*
 * Tests clipboard tool selection and hand-off with fake shell-script tools placed in a temporary
 * folder that becomes the whole PATH. The fixture clears DISPLAY and WAYLAND_DISPLAY, so each case
 * sets only what it needs, and the ScopedEnv members put the variables back afterwards. The fake
 * tools record their arguments and standard input to files that the tests read back.
 */
#include "platform/os/clipboard.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

// Fake clipboard tools in a folder of their own, each writing its arguments and what it read
// to <name>.args and <name>.in, and ending with the exit code given.
class ClipboardTools : public ::testing::Test {
 protected:
  // PATH is only the temporary folder, so only the fake tools can be found, never ones installed
  // on the machine.
  void SetUp() override {
    path_.set(dir_.str().c_str());
    display_.set(nullptr);
    wayland_.set(nullptr);
  }
  void tool(const std::string& name, int exitCode = 0) {
    const std::string base = (dir_ / name).string();
    // printf writes each argument on its own line, so xclip's three arguments read back as
    // "-selection\nclipboard\n-in\n", and cat copies standard input byte for byte.
    testsupport::writeFile(dir_ / name, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + base + ".args'\n/bin/cat > '" + base +
                                            ".in'\nexit " + std::to_string(exitCode) + "\n");
    ::chmod((dir_ / name).c_str(), 0755);
  }
  std::string read(const std::string& file) const {
    return std::filesystem::exists(dir_ / file) ? testsupport::readFile(dir_ / file) : "<none>";
  }
  testsupport::TempDir dir_;
  testsupport::ScopedEnv path_{"PATH"}, display_{"DISPLAY"}, wayland_{"WAYLAND_DISPLAY"};
};

TEST_F(ClipboardTools, TheTextGoesThroughAPipeToTheSessionsTool) {
  tool("xclip");
  display_.set(":7");
  // Shell metacharacters, quotes, a newline and non-ASCII text must all arrive unchanged; this
  // holds only if the text never passes through a shell command line.
  const std::string text = "Ação; $(rm -rf /) \"aspas\"\nsegunda linha";
  EXPECT_TRUE(copyToDesktopClipboard(text));
  EXPECT_EQ(read("xclip.in"), text);
  EXPECT_EQ(read("xclip.args"), "-selection\nclipboard\n-in\n");
}

TEST_F(ClipboardTools, TheToolFollowsTheSession) {
  struct Case {
    const char* name;
    std::vector<std::string> installed;
    const char* display;
    const char* wayland;
    std::string chosen;  // the program's name, "" for none
  } cases[] = {
      {"no desktop session", {"xclip", "xsel", "wl-copy"}, nullptr, nullptr, ""},
      {"X session with xclip", {"xclip", "xsel"}, ":0", nullptr, "xclip"},
      {"X session with only xsel", {"xsel"}, ":0", nullptr, "xsel"},
      {"Wayland session", {"xclip", "wl-copy"}, ":0", "wayland-0", "wl-copy"},
      {"Wayland without wl-copy, X beside it", {"xclip"}, ":0", "wayland-0", "xclip"},
      {"X session without a tool", {}, ":0", nullptr, ""},
  };
  for (const Case& c : cases) {
    // Each case starts with no tools installed, so tools from the previous case cannot affect it.
    for (const char* name : {"xclip", "xsel", "wl-copy"}) std::filesystem::remove(dir_ / name);
    for (const std::string& name : c.installed) tool(name);
    display_.set(c.display);
    wayland_.set(c.wayland);
    ArgumentList argv = desktopClipboardTool();
    // Compares only the file name, because argv[0] holds the full path found on PATH.
    EXPECT_EQ(argv.empty() ? "" : std::filesystem::path(argv[0]).filename().string(), c.chosen) << c.name;
    // Copying must succeed exactly when a tool was chosen, since every fake tool here exits with
    // 0.
    EXPECT_EQ(copyToDesktopClipboard("x"), !c.chosen.empty()) << c.name;
  }
}

TEST_F(ClipboardTools, AToolThatFailsIsReported) {
  tool("xclip", 1);
  display_.set(":7");
  EXPECT_FALSE(copyToDesktopClipboard("x"));
  // The tool still received the whole text; only its exit code makes the copy count as failed.
  EXPECT_EQ(read("xclip.in"), "x");
}

}  // namespace
}  // namespace os
