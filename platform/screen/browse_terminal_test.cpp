// A browse in a real terminal: a tmux session runs the browse program below over a thousand
// records; the test pages down and moves the cell cursor as a user would and reads the pane.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/text.h"
#include "platform/screen/browse.h"
#include "platform/screen/screen.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace scr {
namespace {

constexpr const char* kResultVariable = "AMPLIAR_BROWSE_DEMO_RESULT";

// Records 1..1000: a code and a description with an accent. Ends with Esc; writes the current
// record and column to the file named by the environment variable.
TEST(TerminalDemo, DISABLED_ShowBrowse) {
  const char* result = std::getenv(kResultVariable);
  if (!result) GTEST_SKIP() << kResultVariable << " not set";
  auto backend = makeTerminalBackend();
  ASSERT_NE(backend, nullptr);
  Screen& s = useScreenBackend(std::move(backend));
  s.setColour("W/B,N/BG");
  s.clearScreen();
  long long pos = 1;
  BrowseSource src;
  src.skip = [&](long long n) {
    long long to = std::clamp(pos + n, 1LL, 1000LL);
    long long moved = to - pos;
    pos = to;
    return moved;
  };
  src.goTop = [&] { pos = 1; };
  src.goBottom = [&] { pos = 1000; };
  Browse b(2, 2, 12, 60, src);
  b.addColumn({"Código"_cp850, [&] { return rt::Value(pos); }, "9999", 0, ""});
  b.addColumn({"Descrição"_cp850, [&] { return rt::Value("Peça número "_cp850.str() + std::to_string(pos)); }, "", 20, ""});
  int last = b.run();
  s.close();
  testsupport::writeFile(result, std::to_string(last) + " " + std::to_string(pos) + " " + std::to_string(b.colPos()));
}

TEST(TerminalCheck, BrowseInTmuxPagesAndMoves) {
  if (!testsupport::haveTmux()) GTEST_SKIP() << "tmux is not installed";
  testsupport::TempDir dir;
  auto result = dir / "browse.txt";
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string program = "env " + std::string(kResultVariable) + "=" + testsupport::shellQuote(result.string()) + " LANG=C.UTF-8 " +
                        testsupport::shellQuote(self) + " --gtest_filter=TerminalDemo.DISABLED_ShowBrowse --gtest_also_run_disabled_tests";
  testsupport::TmuxSession tmux;
  ASSERT_TRUE(tmux.start(program + "; sleep 30"));
  auto shows = [&](const std::string& text) {
    return testsupport::waitUntil([&] { return tmux.capture().find(text) != std::string::npos; });
  };
  ASSERT_TRUE(shows("  Código Descrição\n")) << tmux.capture();
  EXPECT_TRUE(shows("     1   Peça número 1\n")) << tmux.capture();
  EXPECT_TRUE(shows("    10   Peça número 10\n")) << tmux.capture();

  ASSERT_TRUE(tmux.send("PageDown"));
  ASSERT_TRUE(shows("    11   Peça número 11\n")) << tmux.capture();
  EXPECT_EQ(tmux.capture().find("Peça número 10\n"), std::string::npos) << tmux.capture();
  ASSERT_TRUE(tmux.send("Down Right"));
  // The cell cursor on the description of record 12: black on cyan (SGR 46).
  ASSERT_TRUE(testsupport::waitUntil([&] {
    std::string coloured = tmux.capture(true);
    auto at = coloured.find("Peça número 12");
    if (at == std::string::npos) return false;
    auto sgr = coloured.rfind("\x1b[", at);
    return sgr != std::string::npos && coloured.substr(sgr, at - sgr).find("46") != std::string::npos;
  })) << tmux.capture(true);
  ASSERT_TRUE(tmux.send("Escape"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return std::filesystem::exists(result) && !testsupport::readFile(result).empty(); }))
      << tmux.capture();
  EXPECT_EQ(testsupport::readFile(result), "27 12 2");
}

}  // namespace
}  // namespace scr
