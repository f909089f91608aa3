// The XDG user folders: user-dirs.dirs lines as desktops write them, the environment and the
// fall-backs.
#include "platform/os/user_folders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

using testsupport::ScopedEnv;
using testsupport::TempDir;

class UserFoldersTest : public ::testing::Test {
 protected:
  UserFoldersTest()
      : home_("HOME"),
        config_("XDG_CONFIG_HOME"),
        data_("XDG_DATA_HOME"),
        desktopVar_("XDG_DESKTOP_DIR"),
        downloadVar_("XDG_DOWNLOAD_DIR") {
    home_.set(dir_.str().c_str());
    config_.set(nullptr);
    data_.set(nullptr);
    desktopVar_.set(nullptr);
    downloadVar_.set(nullptr);
    std::filesystem::create_directories(dir_ / ".config");
  }
  void dirsFile(const std::string& text) {
    testsupport::writeFile(dir_ / ".config" / "user-dirs.dirs", text);
  }

  TempDir dir_;
  ScopedEnv home_, config_, data_, desktopVar_, downloadVar_;
};

TEST_F(UserFoldersTest, LinesAsDesktopsWriteThem) {
  const std::string home = dir_.str();
  dirsFile(
      "# written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Área de Trabalho\"\n"
      "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n"
      "XDG_MUSIC_DIR=\"$HOME/Mus\\\"ica\"\n"
      "XDG_PICTURES_DIR=$HOME/semaspas\n"
      "  XDG_VIDEOS_DIR = \"$HOME/Videos\"\n"
      "#XDG_TEMPLATES_DIR=\"$HOME/comentado\"\n"
      "XDG_PUBLICSHARE_DIR=\"relativo\"\n"
      "XDG_DOWNLOAD_DIR=\"$HOME/Primeiro\"\n"
      "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
  struct Case {
    const char* key;
    std::optional<std::string> folder;
  } cases[] = {
      {"DESKTOP", home + "/Área de Trabalho"},
      {"DOCUMENTS", std::string("/srv/docs")},
      {"MUSIC", home + "/Mus\"ica"},
      {"PICTURES", std::nullopt},  // not quoted: not a value the format allows
      {"VIDEOS", home + "/Videos"},
      {"TEMPLATES", std::nullopt},
      {"PUBLICSHARE", std::nullopt},      // neither $HOME/ nor absolute
      {"DOWNLOAD", home + "/Downloads"},  // the last line wins
  };
  for (const Case& c : cases) EXPECT_EQ(userFolder(c.key), c.folder) << c.key;
}

TEST_F(UserFoldersTest, WithoutTheFileTheEnvironmentThenTheDesktopDefault) {
  EXPECT_EQ(userFolder("DESKTOP"), dir_.str() + "/Desktop");
  EXPECT_EQ(userFolder("DOWNLOAD"), std::nullopt);
  downloadVar_.set("/var/baixados");
  EXPECT_EQ(userFolder("DOWNLOAD"), std::string("/var/baixados"));
  downloadVar_.set("relativo");
  EXPECT_EQ(userFolder("DOWNLOAD"), std::nullopt);
}

TEST_F(UserFoldersTest, TheConfigFolderComesFromXdgConfigHome) {
  TempDir other;
  config_.set(other.str().c_str());
  testsupport::writeFile(other / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"/mesa\"\n");
  dirsFile("XDG_DESKTOP_DIR=\"/nao-este\"\n");
  EXPECT_EQ(userFolder("DESKTOP"), std::string("/mesa"));
  EXPECT_EQ(configHome(), other.str());
  EXPECT_EQ(dataHome(), dir_.str() + "/.local/share");
  data_.set("/dados");
  EXPECT_EQ(dataHome(), "/dados");
}

}  // namespace
}  // namespace os
