// Alt+F1 in a running program of the system: the start-up binds it to the program's desktop
// shortcut, which lands on the desktop of the user's home as a launcher the desktop accepts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/ampliar_run.h"
#include "tests/support/child_process.h"
#include "tests/support/paths.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(ShortcutKey, AltF1MakesTheProgramsLauncherOnTheDesktop) {
  testsupport::TempDir home;
  testsupport::TempDir data;
  testsupport::ScopedEnv homeVar("HOME"), config("XDG_CONFIG_HOME");
  homeVar.set(home.str().c_str());
  config.set(nullptr);
  std::filesystem::create_directories(home / ".config");
  testsupport::writeFile(home / ".config" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Área de Trabalho\"\n");

  // Alt+F1 as an xterm sends it, then "x" for the key the expression waits for.
  auto r = testsupport::runBuiltProgram("rodar", data.path(), "-e 'INKEY(0)'", "\\033[1;3Px");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "       120\n");

  const std::filesystem::path launcher = home / "Área de Trabalho" / "rodar.desktop";
  ASSERT_TRUE(std::filesystem::exists(launcher)) << r.err;
  const std::string program = std::filesystem::canonical(testsupport::buildDir() + "/rodar").string();
  EXPECT_EQ(testsupport::readFile(launcher),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=rodar\n"
            "Exec=\"" +
                program +
                "\"\n"
                "Path=" +
                std::filesystem::path(program).parent_path().string() +
                "\n"
                "Terminal=true\n");
  std::string complaints;
  EXPECT_EQ(testsupport::runTool({"desktop-file-validate", launcher.string()}, &complaints), 0) << complaints;
  EXPECT_EQ(complaints, "");
  struct stat st {};
  ASSERT_EQ(::stat(launcher.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

}  // namespace
