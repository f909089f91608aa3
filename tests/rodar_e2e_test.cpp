// rodar, the library console, run as a person trying a routine would run it.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/ampliar_run.h"
#include "tests/support/child_process.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::runBuiltProgram;

TEST(Rodar, PrintsEachValueAsQuestionMarkDoes) {
  testsupport::TempDir dir;
  auto r = runBuiltProgram("rodar", dir.path(),
                    "-e '1+1' -e '\"ação\"' -e 'X := 5' -e 'X * 2' -e 'NIL' -e '.T.' -e 'CTOD(\"\")'", "");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "         2\nação\n         5\n        10\n.T.\n  /  /  \n");
  // Start-up and shutdown ran: the presence file is gone.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) ADD_FAILURE() << e.path();
}

TEST(Rodar, ReadsLinesOfAFileAfterTheExpressions) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "linhas.txt", "N := 20\r\n\r\n   \nN / 4\nUPPER(\"fim\")\n");
  auto r = runBuiltProgram("rodar", dir.path(), "-e 'N := 1' linhas.txt", "");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "         1\n        20\n         5.00\nFIM\n");
}

TEST(Rodar, KeysFromStandardInputAndTheScreen) {
  testsupport::TempDir dir;
  auto r = runBuiltProgram("rodar", dir.path(), "--tela -e 'ACHOICE(5, 5, 6, 10, {\"Um\", \"Dois\"})'", "\\033[B\\r");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string screen = "         2\n";
  for (int row = 0; row < 25; ++row) screen += row == 5 ? "     Um\n" : row == 6 ? "     Dois\n" : "\n";
  EXPECT_EQ(r.out, screen);
}

TEST(Rodar, UsageAndFailuresEndWithOne) {
  testsupport::TempDir dir;
  auto none = runBuiltProgram("rodar", dir.path(), "", "");
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "Uso: rodar [--tela] [-e EXPRESSAO]... [ARQUIVO]\n");
  auto missing = runBuiltProgram("rodar", dir.path(), "nada.txt", "");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "rodar: nao foi possivel ler nada.txt\n");
}

// The keyboard state follows the modifiers the terminal sends with each key.
TEST(Rodar, KeyboardStateFromTheKeysRead) {
  testsupport::TempDir dir;
  auto r = runBuiltProgram("rodar", dir.path(),
                           "-e 'INKEY(0)' -e 'ISCTRL()' -e 'ISSHIFT()' -e 'INKEY(0)' -e 'TECLASLIGADAS(1)' -e 'ISCTRL()'",
                           "\\033[1;5A\\033[1;2B");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "       397\n.T.\n.F.\n        24\n.T.\n.F.\n");
}

// Input fields are objects a program lists and reads; READUPDATED says whether one changed.
TEST(Rodar, InputFieldObjectsAndReadUpdated) {
  testsupport::TempDir dir;
  auto r = runBuiltProgram("rodar", dir.path(),
                           "--tela -e 'A := \"abc\"' -e 'LEN(L := {GETNEW(2, 3, NIL, \"A\", \"@!\")})' "
                           "-e 'L[1]:Row' -e 'READUPDATED(@L)' -e 'LEN(L)' -e 'A'",
                           "x\\r");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string expected = "abc\n         1\n         2\n.T.\n         0\nXBC\n";
  for (int row = 0; row < 25; ++row) expected += row == 2 ? "   XBC\n" : "\n";
  EXPECT_EQ(r.out, expected);
}

}  // namespace

namespace {

// A proxy settings object still held when the run ends is let go after the run's own tables
// without a fault (its class keeps nothing in storage that ends before the run's variables).
TEST(Rodar, AProxySettingsObjectAnswersAndOutlivesTheRun) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "PROXY.CFG", "PROXY=2\r\n");
  auto r = testsupport::runBuiltProgram(
      "rodar", dir.path(), "-e 'O := TCFGPROXY():New()' -e 'O:UsarProxy' -e 'O:ClassName()' -e 'UTILIZAPROXY()'", "");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "O\n.F.\ntCfgProxy\n.F.\n");
}

// A terminal that goes away while a routine waits for a key, with the hang-up signal never
// delivered (blocked here): the program must notice and end, not spin on the dead terminal.
TEST(Rodar, EndsWhenItsTerminalIsGoneWithoutTheHangUpSignal) {
  std::string output;
  const int code = testsupport::runTool({"/usr/bin/python3", testsupport::sourceDir() + "/tests/tools/lost_terminal.py",
                                         testsupport::buildDir() + "/rodar", "--tela", "-e", "INKEY(0)"},
                                        &output);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(output, "ended 1\n");
}

}  // namespace
