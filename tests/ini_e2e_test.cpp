// The INI routines reached from rodar, the library console, in a data folder of their own.
#include <gtest/gtest.h>

#include "tests/support/ampliar_run.h"
#include "tests/support/paths.h"
#include "tests/support/tmux_session.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::runBuiltProgram;

// Each key loses its first letter to become a variable name (CIMPRESSORA gives IMPRESSORA), and
// its text value comes back in upper case.
TEST(IniFromRodar, ReadsTheFileAndItsVariablesAreThere) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "SISTEMA.INI", "[GERAL]\r\nCIMPRESSORA=lpt1\r\nNSETYEAR=1950\r\nLIMPRIME=.T.\r\n");
  auto r = runBuiltProgram("rodar", dir.path(),
                           "-e 'LERINI(\"sistema.ini\")' -e 'IMPRESSORA' -e 'SETYEAR' -e 'IMPRIME' "
                           "-e 'CHKVARINI(\"IMPRIME\")'",
                           "");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // One output line per -e expression, in order: LERINI's .T., then the three variables, then
  // CHKVARINI; a number is right-aligned in ten columns.
  EXPECT_EQ(r.out, ".T.\nLPT1\n      1950\n.T.\n.T.\n");
}

TEST(IniFromRodar, AbortarOnAFailingDefinitionEndsTheRun) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "SISTEMA.INI", "LX=NAOEXISTE()\r\n");
  // The "A" on standard input answers the error dialog; the empty output shows the second
  // expression, '1', never ran.
  auto r = runBuiltProgram("rodar", dir.path(), "-e 'LERINI(\"SISTEMA.INI\")' -e '1'", "A");
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(testsupport::readFile(dir / "ERRO.LOG").find("NAOEXISTE"), std::string::npos);
}

// In a real terminal: Alt+I during a keyboard wait opens the INI file in the editor, and Ctrl+W
// writes it.
TEST(IniFromRodar, AltIEditsTheIniFileInATerminal) {
  // Skipped rather than failed on machines without tmux.
  if (!testsupport::haveTmux()) GTEST_SKIP() << "tmux is not installed";
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "SISTEMA.INI", "CIMPRESSORA=lpt1\r\n");
  testsupport::TmuxSession tmux;
  // The echo records rodar's exit code on screen, and the sleep keeps the pane open after rodar
  // ends so waitFor can still read it.
  ASSERT_TRUE(tmux.start("cd " + testsupport::shellQuote(dir.str()) + " && LANG=C.UTF-8 " +
                         testsupport::shellQuote(testsupport::buildDir() + "/rodar") +
                         " -e 'LERINI(\"SISTEMA.INI\")' -e 'INKEY(0)'; echo \"FIM=$?\"; sleep 60"));
  ASSERT_TRUE(tmux.send("M-i"));
  ASSERT_TRUE(tmux.waitFor("[ESC]=Sai, [CTRL+W]=Grava, [F3]=Procura")) << tmux.capture();
  ASSERT_TRUE(tmux.waitFor("CIMPRESSORA=lpt1")) << tmux.capture();
  // The saved file below shows the X replaced the first character instead of being inserted before
  // it.
  ASSERT_TRUE(tmux.send("-l X") && tmux.send("C-w"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::readFile(dir / "SISTEMA.INI") == "XIMPRESSORA=lpt1\r\n"; }))
      << testsupport::readFile(dir / "SISTEMA.INI");
  // After the editor closes, the INKEY(0) wait is still pending; "q" ends it, so the run exits
  // with 0.
  ASSERT_TRUE(tmux.send("q"));
  ASSERT_TRUE(tmux.waitFor("FIM=0")) << tmux.capture();
}

}  // namespace
