// A menu and a drop-down list tried in a real terminal through rodar, as a person would.
#include <gtest/gtest.h>

#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace {

// Builds the shell line the tmux pane runs. It changes into the temporary folder and runs rodar on
// the expression under a UTF-8 locale. It then prints the exit status as FIM=<status> so tests can
// wait for it and check it, and sleep keeps the pane open so it can still be captured.
std::string rodar(const testsupport::TempDir& dir, const std::string& expression) {
  return "cd " + testsupport::shellQuote(dir.path().string()) + " && LANG=C.UTF-8 " +
         testsupport::shellQuote(testsupport::buildDir() + "/rodar") + " -e " + testsupport::shellQuote(expression) +
         "; echo \"FIM=$?\"; sleep 60";
}

TEST(WidgetsInATerminal, APopUpMenuSkipsItsSeparatorAndAnswersTheChoice) {
  if (!testsupport::haveTmux()) GTEST_SKIP() << "tmux is not installed";
  testsupport::TempDir dir;
  testsupport::TmuxSession tmux;
  // The options are padded alike, as the system's menus pass them.
  ASSERT_TRUE(tmux.start(rodar(dir, "POPMENU({\"Copiar  \", \"Anexar  \", \"-       \", \"Cancelar\"}, 5, 10)")));
  // The separator row is drawn as part of the box, so waiting for it ensures the whole menu is on
  // screen before capturing. Each box line is indented by ten spaces, matching the 10 argument.
  ASSERT_TRUE(tmux.waitFor("├────────┤")) << tmux.capture();
  const std::string pane = tmux.capture();
  EXPECT_NE(pane.find("          ┌────────┐\n          │Copiar  │\n          │Anexar  │\n          ├────────┤\n"
                      "          │Cancelar│\n          └────────┘"),
            std::string::npos)
      << pane;
  // Starting on Copiar, two Downs reach Cancelar because the separator is skipped: Copiar, then
  // Anexar, then Cancelar.
  ASSERT_TRUE(tmux.send("Down") && tmux.send("Down") && tmux.send("Enter"));
  ASSERT_TRUE(tmux.waitFor("FIM=")) << tmux.capture();
  const std::string after = tmux.capture();
  // The answer is 4, Cancelar's position with the separator still counted, shown right-aligned in
  // ten columns (nine spaces, then 4).
  EXPECT_NE(after.find("         4\n"), std::string::npos) << after;
  EXPECT_NE(after.find("FIM=0"), std::string::npos) << after;
}

TEST(WidgetsInATerminal, ADropDownListOpensAndLeavesItsChoice) {
  if (!testsupport::haveTmux()) GTEST_SKIP() << "tmux is not installed";
  testsupport::TempDir dir;
  testsupport::TmuxSession tmux;
  ASSERT_TRUE(tmux.start(rodar(dir, "LIST_BOX({\"Caixa\", \"Banco\", \"Cofre\"}, 5, 10)")));
  // The key legend is drawn with the list, so waiting for it ensures the items are visible.
  ASSERT_TRUE(tmux.waitFor("[Enter]=Confirma")) << tmux.capture();
  const std::string pane = tmux.capture();
  EXPECT_NE(pane.find("│Caixa │"), std::string::npos) << pane;
  EXPECT_NE(pane.find("│Cofre │"), std::string::npos) << pane;
  EXPECT_NE(pane.find(" [ ↑ ↓ ]=Seleciona   [Enter]=Confirma   [Esc]=Sai"), std::string::npos) << pane;
  // One Down from Caixa, then Enter, chooses Banco.
  ASSERT_TRUE(tmux.send("Down") && tmux.send("Enter"));
  ASSERT_TRUE(tmux.waitFor("FIM=")) << tmux.capture();
  const std::string after = tmux.capture();
  // The printed result is the logical .T., not the chosen item's text or position.
  EXPECT_NE(after.find(".T."), std::string::npos) << after;
  EXPECT_NE(after.find("FIM=0"), std::string::npos) << after;
}

}  // namespace
