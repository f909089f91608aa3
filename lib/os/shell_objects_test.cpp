// CRIAOBJETO, SHELL, FGETDRIVENAME, WINTEMPFILE and NOMECURTO.
#include "lib/os/shell_objects.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/os/launch_test_support.h"
#include "platform/os/file_facts.h"
#include "platform/runtime/registry.h"

namespace los {
namespace {

using testing::kLook;
using testing::LaunchFixture;

TEST(CreateObject, AClassWeDoNotProvideIsAnAlertAndNothing) {
  LaunchFixture f(std::string(1, kLook) + "\r");
  EXPECT_TRUE(rt::registry().call("CRIAOBJETO", {rt::Value("Shell.Application")}).isNil());
  // The dialog shows the message row, a blank row, then the button row.
  EXPECT_EQ(
      f.screen().dialogRows(),
      (std::vector<std::string>{"N\xC6o foi poss\xA1vel utilizar o componente Shell.Application", "", "Ok"}));
}

TEST(Shell, OpensThePathThroughTheDesktopOpenerAsOneArgument) {
  LaunchFixture f;
  std::filesystem::create_directory(f.dir() / "Minha Pasta");
  // The folder name holds a space. The opener's single argument line proves the path was not
  // split.
  EXPECT_TRUE(rt::registry().call("SHELL", {rt::Value(f.path("Minha Pasta"))}).isNil());
  EXPECT_EQ(f.argsOf("opener"), f.path("Minha Pasta") + "\n");
}

// "f:relativo" keeps only "f:". A share keeps server and share name. A file under /proc answers
// its mount point, and "/" answers itself. A relative path or one that does not exist answers "".
TEST(DriveName, DrivesSharesAndMountPoints) {
  struct Case {
    const char* path;
    const char* drive;
  } cases[] = {
      {"C:\\DADOS\\RIITEM.DBF", "C:"},
      {"f:relativo", "f:"},
      {"\\\\servidor\\dados\\RIITEM.DBF", "\\\\servidor\\dados"},
      {"/proc/self/status", "/proc"},
      {"/", "/"},
      {"relativo/x", ""},
      {"/nao/existe", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rt::registry().call("FGETDRIVENAME", {rt::Value(c.path)}).text(), c.drive) << c.path;
  // Moving into /proc/self lets an empty argument resolve through the current folder to /proc.
  testsupport::ScopedChdir here("/proc/self");
  EXPECT_EQ(driveName(""), "/proc") << "the current folder's";
}

TEST(WinTempFile, ANewEmptyFileInTheTemporaryFolder) {
  const std::string a = rt::registry().call("WINTEMPFILE").text();
  const std::string b = windowsTempFile();
  // Two calls must create two distinct files.
  EXPECT_NE(a, b);
  for (const std::string& p : {a, b}) {
    // Each file must sit directly in os::tempFolder(), be a regular file and have no bytes. It is
    // removed afterwards so the test leaves nothing behind.
    EXPECT_EQ(std::filesystem::path(p).parent_path(), std::filesystem::path(os::tempFolder()));
    EXPECT_TRUE(std::filesystem::is_regular_file(p)) << p;
    EXPECT_EQ(std::filesystem::file_size(p), 0u);
    std::filesystem::remove(p);
  }
}

TEST(ShortName, ThePathItselfOrNothing) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "Nome Comprido de Arquivo.dbf", "");
  const std::string p = (dir / "Nome Comprido de Arquivo.dbf").string();
  // An existing long name with spaces comes back unchanged, and a file that does not exist gives
  // "".
  EXPECT_EQ(rt::registry().call("NOMECURTO", {rt::Value(p)}).text(), p);
  EXPECT_EQ(shortPathName((dir / "nada.dbf").string()), "");
}

}  // namespace
}  // namespace los
