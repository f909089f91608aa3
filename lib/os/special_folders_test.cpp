// GETSPECIALFOLDER and DIRDESKTOP through the XDG folders of a home the test makes.
#include "lib/os/special_folders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/runtime/registry.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace los {
namespace {

using testsupport::ScopedEnv;

// Each test gets a fresh temporary home. Every variable the lookups read is unset first, so only
// the files and values the test writes decide the answers.
class SpecialFoldersTest : public ::testing::Test {
 protected:
  SpecialFoldersTest() {
    for (auto* v : {&home_, &config_, &data_, &local_, &programs_, &programsCased_, &download_})
      v->set(nullptr);
    home_.set(dir_.str().c_str());
    std::filesystem::create_directories(dir_ / ".config");
  }
  // XDG_CONFIG_HOME is unset, so user-dirs.dirs is written under the home's .config.
  void dirs(const std::string& text) { testsupport::writeFile(dir_ / ".config" / "user-dirs.dirs", text); }
  std::string home(const std::string& rest) const { return dir_.str() + rest; }

  testsupport::TempDir dir_;
  ScopedEnv home_{"HOME"}, config_{"XDG_CONFIG_HOME"}, data_{"XDG_DATA_HOME"}, local_{"LOCALAPPDATA"},
      programs_{"PROGRAMFILES"}, programsCased_{"ProgramFiles"}, download_{"XDG_DOWNLOAD_DIR"};
};

TEST_F(SpecialFoldersTest, WindowsNamesOnTheDesktopsFolders) {
  // The desktop, documents and templates folders are named, but no download folder is, which
  // drives the Downloads fallback below.
  dirs(
      "XDG_DESKTOP_DIR=\"$HOME/Área de Trabalho\"\n"
      "XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n"
      "XDG_TEMPLATES_DIR=\"$HOME/Modelos\"\n");
  struct Case {
    const char* name;
    std::string folder;
  } cases[] = {
      {"Desktop", home("/Área de Trabalho")},
      {"desktop", home("/Área de Trabalho")},
      {"", home("/Área de Trabalho")},
      {"AllUsersDesktop", home("/Área de Trabalho")},
      {"MyDocuments", home("/Documentos")},
      {"Templates", home("/Modelos")},
      {"downloads", home("/Documentos/Downloads")},  // the desktop names no download folder
      {"Programs", home("/.local/share/applications")},
      {"StartMenu", home("/.local/share/applications")},
      {"AllUsersPrograms", "/usr/share/applications"},
      {"Startup", home("/.config/autostart")},
      {"AllUsersStartup", "/etc/xdg/autostart"},
      {"Fonts", home("/.local/share/fonts")},
      {"LocalAppData", home("/.local/share")},
      {"VirtualStore", home("/.local/share/VirtualStore")},
      {"ProgramFiles", ""},
      {"Favorites", ""},
      {"SendTo", ""},
      {"NaoExiste", ""},
  };
  // With XDG_DATA_HOME and XDG_CONFIG_HOME unset, the data-based names resolve under
  // ~/.local/share and the autostart folder under ~/.config. ProgramFiles is "" because both
  // spellings were unset.
  for (const Case& c : cases) EXPECT_EQ(specialFolder(c.name), c.folder) << c.name;
  EXPECT_EQ(desktopFolder(), home("/Área de Trabalho"));
  EXPECT_EQ(rt::registry().call("DIRDESKTOP").text(), home("/Área de Trabalho"));
  // Called without an argument, GETSPECIALFOLDER answers the desktop.
  EXPECT_EQ(rt::registry().call("GETSPECIALFOLDER").text(), home("/Área de Trabalho"));
}

TEST_F(SpecialFoldersTest, DownloadsLocalAppDataAndProgramFilesFromTheirSources) {
  // Once a download folder is named, Downloads uses it instead of the documents fallback.
  dirs("XDG_DOWNLOAD_DIR=\"$HOME/Baixados\"\n");
  EXPECT_EQ(specialFolder("DOWNLOADS"), home("/Baixados"));
  // Setting LOCALAPPDATA overrides the data home, and VirtualStore follows it.
  local_.set("/dados/locais");
  EXPECT_EQ(specialFolder("LOCALAPPDATA"), "/dados/locais");
  EXPECT_EQ(specialFolder("VirtualStore"), "/dados/locais/VirtualStore");
  // The variable is looked up as the caller spelt the name.
  programs_.set("/opt/maiusculas");
  programsCased_.set("/opt/como-escrito");
  EXPECT_EQ(specialFolder("ProgramFiles"), "/opt/como-escrito");
  // The upper-case spelling reads the upper-case variable.
  EXPECT_EQ(specialFolder("PROGRAMFILES"), "/opt/maiusculas");
}

TEST_F(SpecialFoldersTest, WithoutAUserDirsFileTheDesktopIsInTheHome) {
  // Without user-dirs.dirs the desktop defaults to $HOME/Desktop, while the documents folder has
  // no default and gives "".
  EXPECT_EQ(specialFolder(), home("/Desktop"));
  EXPECT_EQ(specialFolder("MyDocuments"), "");
}

}  // namespace
}  // namespace los
