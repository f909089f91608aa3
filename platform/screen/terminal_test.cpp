// The terminal backend in a real terminal: a tmux session runs the alert program below, the
// test reads the pane as a user would see it, presses Right and Enter, and reads the choice.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/runtime/cp850_literal.h"
#include "platform/screen/screen.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace scr {
namespace {

constexpr const char* kResultVariable = "AMPLIAR_SCREEN_DEMO_RESULT";

// The program the tmux check runs: a screen with some text and an alert with two buttons;
// the choice is written to the file named by the environment variable.
TEST(TerminalDemo, DISABLED_ShowAlert) {
  const char* result = std::getenv(kResultVariable);
  if (!result) GTEST_SKIP() << kResultVariable << " not set";
  auto backend = makeTerminalBackend();
  ASSERT_NE(backend, nullptr);
  Screen& s = useScreenBackend(std::move(backend));
  s.write(0, 0, "Ampliação do código do produto"_cp850, "W+/B");
  s.write(24, 0, std::string(80, '-'));
  int choice = s.alert("Atenção !;Confirma a ampliação ?"_cp850, {"Sim", "Não"_cp850});
  s.write(1, 0, "escolha " + std::to_string(choice));
  s.refresh();
  s.close();
  testsupport::writeFile(result, std::to_string(choice));
}

using testsupport::shellQuote;

TEST(TerminalCheck, AlertInTmuxIsDrawnAndAnsweredWithRightAndEnter) {
  if (!testsupport::haveTmux()) GTEST_SKIP() << "tmux is not installed";
  testsupport::TempDir dir;
  auto result = dir / "choice.txt";
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string program = "env " + std::string(kResultVariable) + "=" + shellQuote(result.string()) + " LANG=C.UTF-8 " +
                        shellQuote(self) + " --gtest_filter=TerminalDemo.DISABLED_ShowAlert --gtest_also_run_disabled_tests";
  testsupport::TmuxSession tmux;
  ASSERT_TRUE(tmux.start(program + "; sleep 30"));

  std::string pane;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    pane = tmux.capture();
    return pane.find("Confirma a ampliação ?") != std::string::npos && pane.find(" Não ") != std::string::npos;
  })) << pane;
  // As the user sees it: Unicode frame, accented text, both buttons on one row below the text.
  EXPECT_NE(pane.find("Ampliação do código do produto"), std::string::npos) << pane;
  EXPECT_NE(pane.find("┌"), std::string::npos) << pane;
  EXPECT_NE(pane.find("┘"), std::string::npos) << pane;
  EXPECT_NE(pane.find("Atenção !"), std::string::npos) << pane;
  auto lineOf = [&](std::string_view text) { return std::count(pane.begin(), pane.begin() + pane.find(text), '\n'); };
  EXPECT_EQ(lineOf(" Sim "), lineOf(" Não "));
  EXPECT_EQ(lineOf(" Sim "), lineOf("Confirma") + 2);

  ASSERT_TRUE(tmux.send("Right"));
  // The second button becomes the current one: drawn on blue (SGR background 44).
  std::string coloured;
  EXPECT_TRUE(testsupport::waitUntil([&] {
    coloured = tmux.capture(true);
    auto at = coloured.find(" Não ");
    if (at == std::string::npos) return false;
    auto sgr = coloured.rfind("\x1b[", at);
    std::string before = coloured.substr(sgr == std::string::npos ? 0 : sgr, at - (sgr == std::string::npos ? 0 : sgr));
    return before.find("44") != std::string::npos;
  })) << coloured;
  ASSERT_TRUE(tmux.send("Enter"));

  ASSERT_TRUE(testsupport::waitUntil([&] { return std::filesystem::exists(result) && !testsupport::readFile(result).empty(); }))
      << tmux.capture();
  EXPECT_EQ(testsupport::readFile(result), "2");
}

}  // namespace
}  // namespace scr
