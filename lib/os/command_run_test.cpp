// _CMD's choice of interpreter, how MYRUN reads the Windows interpreter lines and runs them
// here, RODADOS's prompt and what it restores, WINTITULO.
#include "lib/os/command_run.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/config/program_run.h"
#include "lib/os/launch_test_support.h"
#include "platform/os/file_facts.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"
#include "tests/support/scoped_env.h"

namespace los {
namespace {

using testing::LaunchFixture;

// Sets (or, with nullptr, removes) an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : env_(name) { env_.set(value); }

 private:
  testsupport::ScopedEnv env_;
};

TEST(InterpreterPath, ChoosesAsTheSystemDoes) {
  LaunchFixture f;
  std::filesystem::create_directories(f.path("dos"));
  std::filesystem::create_directories(f.path("win"));
  const std::string dos = rt::upper(f.path("dos"));  // COMSPEC is taken in upper case
  struct Case {
    const char* comspec;  // nullptr: unset
    std::vector<std::string> filesInDos;
    bool commandComInWindows;
    int mode;
    std::string expected;
  };
  const std::string comspec = dos + "/COMMAND.COM";
  const Case cases[] = {
      {nullptr, {}, false, 1, " "},
      {nullptr, {}, false, 2, " "},
      {"   ", {}, false, 1, " "},
      {comspec.c_str(), {"command.com", "cmd.exe"}, false, 1, dos + "/CMD.EXE "},
      {comspec.c_str(), {"command.com"}, false, 1, comspec + " "},
      {comspec.c_str(), {}, true, 1, f.path("win") + "\\COMMAND.COM "},
      {comspec.c_str(), {}, false, 1, comspec + " "},
      {comspec.c_str(), {"command.com", "print.exe"}, false, 2, dos + "/PRINT.EXE "},
      {comspec.c_str(), {"command.com"}, false, 2, "PRINT.EXE "},
      {comspec.c_str(), {"cmd.exe"}, false, 3, comspec + " "},
  };
  for (const Case& c : cases) {
    for (const char* name : {"command.com", "cmd.exe", "print.exe"}) std::filesystem::remove(f.path("dos/") + name);
    std::filesystem::remove(f.path("win/COMMAND.COM"));
    for (const std::string& name : c.filesInDos) testsupport::writeFile(f.path("dos/" + name), "");
    if (c.commandComInWindows) testsupport::writeFile(f.path("win/COMMAND.COM"), "");
    ScopedEnv env("COMSPEC", c.comspec);
    ScopedEnv win("WINDIR", f.path("win").c_str());
    EXPECT_EQ(interpreterPath(c.mode), c.expected) << (c.comspec ? c.comspec : "unset") << " mode " << c.mode;
    EXPECT_EQ(rt::registry().call("_CMD", {rt::Value(c.mode)}).text(), c.expected);
  }
}

TEST(ReadCommandLine, TheWindowsInterpreterLines) {
  using K = InterpreterRequest::Kind;
  ScopedEnv env("COMSPEC", nullptr);
  struct Case {
    std::string line;
    K kind;
    std::string text, command;
  };
  const Case cases[] = {
      {"  /C START C:\\DADOS\\ARQ.PDF", K::Start, "C:\\DADOS\\ARQ.PDF", ""},
      {"C:\\WINDOWS\\SYSTEM32\\CMD.EXE  /c start \"C:\\MEUS DADOS\\A.PDF\"", K::Start, "C:\\MEUS DADOS\\A.PDF", ""},
      {" /C Start \\\\CAIXA01", K::Start, "\\\\CAIXA01", ""},
      {"COMMAND.COM /C dir > x.txt", K::Line, "dir > x.txt", ""},
      {"  /K prompt [AMPLIAR] $p$g", K::Prompt, "[AMPLIAR] $p$g", ""},
      {"CMD.EXE /K cd /tmp", K::Prompt, "", "cd /tmp"},
      {"pwd > out.txt", K::Line, "pwd > out.txt", ""},
      {"/CSTART x", K::Line, "/CSTART x", ""},
      {"STARTX /C", K::Line, "STARTX /C", ""},
  };
  for (const Case& c : cases) {
    InterpreterRequest r = readCommandLine(c.line);
    EXPECT_EQ(r.kind, c.kind) << c.line;
    EXPECT_EQ(r.text, c.text) << c.line;
    EXPECT_EQ(r.command, c.command) << c.line;
  }
}

TEST(HostPrompt, WindowsPromptCodesAndNothingTheShellWouldRun) {
  struct Case {
    std::string windows, host;
  };
  const Case cases[] = {
      {"[AMPLIAR] $p$g", "[AMPLIAR] ${PWD}>"},
      {"$P$G", "${PWD}>"},
      {"a$_b$s$l$b$q$a$c$f", "a\nb <|=&()"},
      {"$t $d $$ $v", "   "},
      {"[$(rm -rf x)`id`\\!]", "[rm -rf x)id]"},
      {"Atenção", "Atenção"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hostPrompt(rt::utf8ToCp850(c.windows)), c.host) << c.windows;
}

TEST(RunCommand, ALineRunsThroughTheInterpreterAndIsWaitedFor) {
  LaunchFixture f;
  ScopedEnv env("COMSPEC", nullptr);
  rt::registry().call("MYRUN", {rt::Value("echo um > out.txt; echo")});
  EXPECT_EQ(testsupport::readFile(f.path("out.txt")), "um\n");
  runCommand("printf '%s' ", std::string("dois > out2.txt"));
  EXPECT_EQ(testsupport::readFile(f.path("out2.txt")), "dois");
  runCommand(interpreterPath() + " /C echo tres > out3.txt");
  EXPECT_EQ(testsupport::readFile(f.path("out3.txt")), "tres\n");
  EXPECT_FALSE(f.ran("opener"));
}

TEST(RunCommand, StartAndNetworkPathsGoToTheDesktopShell) {
  LaunchFixture f;
  ScopedEnv env("COMSPEC", nullptr);
  const std::string doc = f.path("a; touch pwned.pdf");
  testsupport::writeFile(doc, "x");
  runCommand(interpreterPath() + " /C START " + doc);
  EXPECT_EQ(f.argsOf("opener"), doc + "\n");
  EXPECT_FALSE(std::filesystem::exists(f.path("pwned.pdf")));

  std::filesystem::remove(f.path("opener.args"));
  runCommand("\\\\SERVIDOR\\PUBLICO");
  EXPECT_EQ(f.argsOf("opener"), "smb://SERVIDOR/PUBLICO\n");
}

TEST(RunCommand, TheScreenIsTakenBackWhole) {
  LaunchFixture f;
  ScopedEnv env("COMSPEC", nullptr);
  scr::Screen& s = scr::screen();
  s.write(3, 4, "antes");
  s.refresh();
  const int frames = f.screen().backend().framesPresented();
  runCommand("true");
  EXPECT_GT(f.screen().backend().framesPresented(), frames);
  EXPECT_EQ(s.rowText(3).substr(4, 5), "antes");
}

// A stand-in interpreter that writes what RODADOS gave it: its arguments, PS1, and the start-up
// file named by ENV.
TEST(TemporaryPrompt, OpensThePromptAndPutsEverythingBack) {
  LaunchFixture f;
  const std::string report = f.path("prompt.txt");
  const std::string shell = f.path("fakesh");
  testsupport::writeFile(shell, "#!/bin/sh\n{ printf 'args:%s\\n' \"$*\"; printf 'PS1:%s\\n' \"$PS1\"; cat \"$ENV\"; } > '" +
                                    report + "'\ncd /\n");
  ::chmod(shell.c_str(), 0755);
  ScopedEnv env("COMSPEC", shell.c_str());

  scr::Screen& s = scr::screen();
  f.screen().fillPattern();
  s.setColour("W+/B");
  s.setCursor(scr::CursorShape::None);
  s.setTitle("AMPLIAR");
  const std::string before = s.saveAll();
  const std::string folder = os::currentFolder();

  EXPECT_TRUE(rt::registry().call("RODADOS").logical());

  const std::string got = testsupport::readFile(report);
  EXPECT_NE(got.find("args:-i\n"), std::string::npos) << got;
  EXPECT_NE(got.find("PS1:[" + rt::upper(cfg::applicationName()) + "] ${PWD}>\n"), std::string::npos) << got;
  EXPECT_NE(got.find("alias EXIT=exit\n"), std::string::npos) << got;
  EXPECT_EQ(s.saveAll(), before);
  EXPECT_EQ(s.colour().substr(0, 4), "W+/B");
  EXPECT_EQ(s.cursor(), scr::CursorShape::None);
  EXPECT_EQ(s.title(), "AMPLIAR");
  EXPECT_EQ(os::currentFolder(), folder);
}

TEST(ConsoleTitle, ReturnsTheTitleBeforeTheCall) {
  LaunchFixture f;
  scr::screen().setTitle("Sistema");
  EXPECT_EQ(rt::registry().call("WINTITULO", {rt::Value("Novo")}).text(), "Sistema");
  EXPECT_EQ(rt::registry().call("WINTITULO").text(), "Novo");
  EXPECT_EQ(consoleTitle(), "Novo");
  EXPECT_EQ(f.screen().backend().title(), "Novo");
}

}  // namespace
}  // namespace los
