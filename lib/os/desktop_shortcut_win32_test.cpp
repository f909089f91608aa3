// CRIAATALHO on Windows: shell links on the user's desktop and, when asked, in the Quick Launch
// folder (their contents are read back by the shell in platform/os/shell_link_win32_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib/os/desktop_shortcut.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/os/system_info.h"
#include "platform/os/user_folders.h"

namespace los {
namespace {

namespace fs = std::filesystem;

class WindowsShortcut : public ::testing::Test {
 protected:
  // Removes the links the case made, from the desktop and the Quick Launch folder.
  ~WindowsShortcut() override {
    for (const char* folder : {"DESKTOP", "QUICKLAUNCH"})
      for (const std::string& name : made_) fs::remove(fs::path(os::shellFolder(folder)) / name);
  }
  std::string unique(const std::string& stem) {
    std::string name = stem + " " + std::to_string(os::processId());
    made_.push_back(name + ".lnk");
    return name;
  }
  ui::testing::DialogFolderFixture f_;
  std::vector<std::string> made_;
};

TEST_F(WindowsShortcut, ALinkOnTheDesktopAndAnotherInQuickLaunchWhenAsked) {
  ShortcutRequest r;
  r.target = os::executablePath();
  r.name = unique("Atalho teste");
  r.description = "Manuten\x87\xC6o";  // "Manutenção" in code page 850
  r.quickLaunch = true;
  const std::string made = createShortcut(r);
  const fs::path desktop = fs::path(os::shellFolder("DESKTOP")) / (r.name + ".lnk");
  EXPECT_EQ(made, desktop.string());
  EXPECT_TRUE(fs::is_regular_file(desktop));
  EXPECT_TRUE(fs::is_regular_file(fs::path(os::shellFolder("QUICKLAUNCH")) / (r.name + ".lnk")));

  // Without the answer, the desktop only; a name with characters Windows refuses in a file
  // name gets "_" in their place.
  ShortcutRequest plain;
  plain.target = os::executablePath();
  plain.name = "Ampliar: " + std::to_string(os::processId()) + "?";
  made_.push_back("Ampliar_ " + std::to_string(os::processId()) + "_.lnk");
  const std::string second = createShortcut(plain);
  EXPECT_EQ(fs::path(second).filename().string(), made_.back());
  EXPECT_TRUE(fs::is_regular_file(second));
  EXPECT_FALSE(fs::exists(fs::path(os::shellFolder("QUICKLAUNCH")) / made_.back()));
}

}  // namespace
}  // namespace los
