// CRIAATALHO and SHORTCUT: launchers on a desktop folder the test makes, checked whole and by
// desktop-file-validate (desktop-file-utils); the dialog driven by keys; Alt+F1 at start-up.
#include "lib/os/desktop_shortcut.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "lib/config/program_run.h"
#include "lib/config/settings_file.h"
#include "lib/os/launch_test_support.h"
#include "platform/os/launcher_trust.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/screen/screen.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"

namespace los {
namespace {

using testing::kLook;
using testsupport::readFile;
using testsupport::writeFile;

// A home of the test's own with its desktop, and a trust tool that notes what it was asked.
class ShortcutTest : public ::testing::Test {
 protected:
  // HOME points at the fixture folder so the launcher lands in its Desktop, and XDG_CONFIG_HOME is
  // unset. The trust tool "gio" is replaced by a fixture tool that exits 0 and records its
  // arguments. The target is an executable script, so launchers get Type=Application.
  explicit ShortcutTest(std::string keys = "") : f_(std::move(keys)) {
    home_.set(f_.dir().str().c_str());
    config_.set(nullptr);
    user_.set("maria");
    os::setTrustTool(f_.tool("gio", 0));
    program_ = f_.path("bin/meuprog.sh");
    std::filesystem::create_directories(f_.dir() / "bin");
    writeFile(program_, "#!/bin/sh\necho ok\n");
    ::chmod(program_.c_str(), 0755);
  }
  // This resets the trust tool so later tests don't run the fixture's recorder.
  ~ShortcutTest() { os::setTrustTool(""); }

  std::string desktop(const std::string& name) const { return (f_.dir() / "Desktop" / name).string(); }
  // desktop-file-validate's complaints ("" when it accepts the file).
  static std::string validate(const std::string& file) {
    std::string out;
    int rc = testsupport::runTool({"desktop-file-validate", file}, &out);
    // A non-zero exit is folded into the returned text, so the EXPECT_EQ against "" fails and
    // shows the complaint.
    return rc == 0 ? out : "exit " + std::to_string(rc) + ": " + out;
  }
  static bool executable(const std::string& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && (st.st_mode & S_IXUSR);
  }

  testing::LaunchFixture f_;
  testsupport::ScopedEnv home_{"HOME"}, config_{"XDG_CONFIG_HOME"}, user_{"USER"};
  std::string program_;
};

// With no table rows, the title is the file name without extension, "meuprog". The description
// equals the name, so no Comment line is written, and Path falls back to the target's folder.
TEST_F(ShortcutTest, ShortcutForAProgramNotInTheTable) {
  rt::registry().call("SHORTCUT", {rt::Value(program_)});
  const std::string launcher = desktop("meuprog.desktop");
  ASSERT_TRUE(std::filesystem::exists(launcher));
  EXPECT_EQ(readFile(launcher),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=meuprog\n"
            "Exec=\"" +
                program_ +
                "\"\n"
                "Path=" +
                f_.path("bin") +
                "\n"
                "Terminal=true\n");
  EXPECT_EQ(validate(launcher), "");
  EXPECT_TRUE(executable(launcher));
  // The trust tool receives set, the launcher path, metadata::trusted and true, in that order.
  EXPECT_EQ(f_.argsOf("gio"), "set\n" + launcher + "\nmetadata::trusted\ntrue\n");
}

// Rows 1 and 3 both match: the upper-cased path contains "MEUPROG" and "BIN/MEU". Row 3 comes
// later, so its title and icon win. Row 2 matches nothing.
TEST_F(ShortcutTest, TheKnownProgramTableComesFromTheSettingsFile) {
  writeFile(f_.dir() / cfg::settingsFileName(),
            "ATALHO1=MEUPROG;Meu Programa;\r\nATALHO2=OUTRO.EXE;Outro;\r\nATALHO3=BIN/MEU;Meu "
            "Sistema;/usr/share/icon.png\r\n");
  rt::registry().call("SHORTCUT", {rt::Value(program_)});
  EXPECT_FALSE(std::filesystem::exists(desktop("meuprog.desktop")));
  const std::string launcher = desktop("Meu Sistema.desktop");
  ASSERT_TRUE(std::filesystem::exists(launcher)) << "a later matching row wins";
  const std::string text = readFile(launcher);
  EXPECT_NE(text.find("\nName=Meu Sistema\nExec="), std::string::npos) << text;
  EXPECT_NE(text.find("\nIcon=/usr/share/icon.png\n"), std::string::npos) << text;
}

TEST_F(ShortcutTest, TextsArePutIntoTheFormatSafely) {
  ShortcutRequest r;
  // The quote, dollar sign, backslash and backtick are each escaped with a backslash inside the
  // Exec quotes, and that backslash is then doubled as a string value. For example, a quote ends
  // up as two backslashes and the quote. A percent sign only doubles to "%%".
  r.target = "/opt/meu prog/a\"b$c%d\\e`f";
  r.name = "Atalho ação";
  r.description = "linha\\com barra";
  r.workingFolder = "/opt/meu prog";
  // desktopEntryText converts names from code page 850, so the UTF-8 name comes back out
  // unchanged.
  r.name = rt::utf8ToCp850(r.name);  // the library's texts are code page 850
  const std::string text = desktopEntryText(r, true);
  EXPECT_EQ(text,
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=Atalho ação\n"
            "Comment=linha\\\\com barra\n"
            "Exec=\"/opt/meu prog/a\\\\\"b\\\\$c%%d\\\\\\\\e\\\\`f\"\n"
            "Path=/opt/meu prog\n"
            "Terminal=true\n");
  writeFile(f_.dir() / "teste.desktop", text);
  EXPECT_EQ(validate(f_.path("teste.desktop")), "");

  // A target that is not a program: a link the desktop opens with its application.
  ShortcutRequest doc;
  // fileUrl percent-encodes each byte outside its allowed set. The UTF-8 "ó" becomes %C3%B3 and
  // the space becomes %20. A Link entry has no Exec, Path or Terminal line.
  doc.target = "/dados/relatório final.pdf";
  doc.name = "Relatorio";
  const std::string link = desktopEntryText(doc, false);
  EXPECT_EQ(link,
            "[Desktop "
            "Entry]\nType=Link\nVersion=1.0\nName=Relatorio\nURL=file:///dados/relat%C3%B3rio%20final.pdf\n");
  writeFile(f_.dir() / "link.desktop", link);
  EXPECT_EQ(validate(f_.path("link.desktop")), "");
}

TEST_F(ShortcutTest, ANameWithSeparatorsStaysOnTheDesktop) {
  // The "/" characters become "_", giving ".._fora_x", so the file stays on the desktop and no
  // "fora" folder appears.
  rt::registry().call("CRIAATALHO", {rt::Value(program_), rt::Value("../fora/x")});
  EXPECT_TRUE(std::filesystem::exists(desktop(".._fora_x.desktop")));
  EXPECT_FALSE(std::filesystem::exists(f_.dir() / "fora"));
}

class ShortcutDialogTest : public ShortcutTest {
 protected:
  // Arquivo (first key clears), Nome as offered, Diretorio blank, Descrição typed, Menu Rápido
  // as it is; a look at the screen before the last Enter.
  ShortcutDialogTest() : ShortcutTest("") {
    // The name is offered as "Atalho para meuprog" because the Nome field is blank when its
    // when-check runs.
    f_.screen().backend().feed(program_ + "\r\r\r" + "Descrição minha\r" + std::string(1, kLook) + "\r");
  }
};

TEST_F(ShortcutDialogTest, TheDialogAsksTheValues) {
  // With no arguments the target is empty, so the dialog asks for the values.
  rt::registry().call("CRIAATALHO");
  const std::string launcher = desktop("Atalho para meuprog.desktop");
  ASSERT_TRUE(std::filesystem::exists(launcher));
  EXPECT_EQ(readFile(launcher),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=Atalho para meuprog\n"
            "Comment=Descrição minha\n"
            "Exec=\"" +
                program_ +
                "\"\n"
                "Path=" +
                f_.path("bin") +
                "\n"
                "Terminal=true\n");
  EXPECT_EQ(validate(launcher), "");
  // The labels at column 10, each field one column after its label.
  const auto& screen = f_.screen();
  auto text = [&](int row, int from, int to) {
    std::string s;
    for (int c = from; c <= to; ++c) s += screen.snapshotCell(row, c).ch;
    return s;
  };
  // The labels are written in code page 850, so "ç" is 0x87 and "á" is 0xA0. A 12-character label
  // at column 10 puts its field at column 10+12+1=23. The Nome field shows columns 23 to 62, which
  // is 40 wide.
  EXPECT_EQ(text(13, 10, 21),
            "Descri\x87"
            "ao  :");
  EXPECT_EQ(text(14, 10, 21), "Menu R\xA0pido:");
  EXPECT_EQ(text(14, 23, 23), "N");
  EXPECT_EQ(text(11, 23, 62), rt::padRight("Atalho para meuprog", 40));
  // These are the frame's top-left corner at row 9, column 9, and its bottom-right corner at row
  // 15, column 64.
  EXPECT_EQ(text(9, 9, 9), "\xDA");
  EXPECT_EQ(text(15, 64, 64), "\xD9");
  // The description is remembered for this user.
  EXPECT_EQ(cfg::readSetting("CRIAATALHOCDESCRICAO", true, cfg::kPutMemoDefaultFile).value_or("<none>"),
            "Descri\x87\xC6o minha");
}

class ShortcutEscapeTest : public ShortcutTest {
 protected:
  // A path that doesn't exist fails the Arquivo valid check, so the field stays put and Esc then
  // ends the dialog.
  ShortcutEscapeTest() : ShortcutTest("") { f_.screen().backend().feed(f_.path("nao-existe") + "\r\x1b"); }
};

TEST_F(ShortcutEscapeTest, AMissingTargetIsRefusedAndEscMakesNothing) {
  rt::registry().call("CRIAATALHO");
  // Esc returns before any folder is created, so there is no desktop folder and the trust tool
  // never ran.
  EXPECT_FALSE(std::filesystem::exists(f_.dir() / "Desktop")) << "nothing was made";
  EXPECT_FALSE(f_.ran("gio"));
}

// start-up binds Alt+F1. Its handler runs inside inkey and makes the shortcut, so inkey returns
// the following 'x'. The binding and settings are then cleared so later tests don't inherit them.
TEST_F(ShortcutTest, AltF1AtStartUpMakesTheProgramsShortcut) {
  rt::settings().reset();
  cfg::startUp();
  ASSERT_FALSE(scr::screen().getKey(scr::key::kAltF1).isNil());
  scr::screen().pushKey(scr::key::kAltF1);
  scr::screen().pushKey('x');
  EXPECT_EQ(scr::screen().inkey(0.0), 'x');
  cfg::shutDown();
  scr::screen().setKey(scr::key::kAltF1, {});
  rt::settings().reset();
  const std::string launcher = desktop("lib_os_tests.desktop");
  ASSERT_TRUE(std::filesystem::exists(launcher));
  EXPECT_NE(readFile(launcher).find("\nExec=\"" + cfg::executablePath() + "\"\n"), std::string::npos);
  EXPECT_EQ(validate(launcher), "");
}

}  // namespace
}  // namespace los
