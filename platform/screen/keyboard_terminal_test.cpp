// The keyboard state and the clipboard of the terminal backend in a real terminal: a tmux
// session runs the program below; the test presses keys with modifiers and reads what the
// program saw, and what a stand-in for the desktop's clipboard tool received.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/runtime/cp850_literal.h"
#include "platform/screen/keyboard_state.h"
#include "platform/screen/screen.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace scr {
namespace {

constexpr const char* kResultVariable = "AMPLIAR_KEYBOARD_DEMO_RESULT";

// Reads keys until Enter, writing "key state" for each; then puts a text on the clipboard.
TEST(KeyboardDemo, DISABLED_ReportKeys) {
  const char* result = std::getenv(kResultVariable);
  if (!result) GTEST_SKIP() << kResultVariable << " not set";
  auto backend = makeTerminalBackend();
  ASSERT_NE(backend, nullptr);
  Screen& s = useScreenBackend(std::move(backend));
  s.write(0, 0, "Teclas:");
  std::string seen;
  for (;;) {
    int k = s.waitKey();
    seen += std::to_string(k) + " " + std::to_string(keyboardState()) + "\n";
    s.write(1, 0, "lidas " + std::to_string(seen.size()));
    if (k == key::kEnter) break;
  }
  s.setClipboard("Ação copiada"_cp850);
  s.close();
  testsupport::writeFile(result, seen);
}

using testsupport::shellQuote;

TEST(KeyboardTerminalCheck, ModifiersComeWithTheKeysAndTheClipboardGoesToTheDesktopTool) {
  if (!testsupport::haveTmux()) GTEST_SKIP() << "tmux is not installed";
  testsupport::TempDir dir;
  auto result = dir / "keys.txt";
  // The desktop's clipboard tool, as an X session would have it.
  testsupport::writeFile(dir / "xclip", "#!/bin/sh\n/bin/cat > " + shellQuote((dir / "xclip.in").string()) + "\n");
  ::chmod((dir / "xclip").c_str(), 0755);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string program = "env " + std::string(kResultVariable) + "=" + shellQuote(result.string()) +
                        " LANG=C.UTF-8 DISPLAY=:77 PATH=" + shellQuote(dir.str() + ":/usr/bin:/bin") + " " +
                        shellQuote(self) + " --gtest_filter=KeyboardDemo.DISABLED_ReportKeys --gtest_also_run_disabled_tests";
  testsupport::TmuxSession tmux;
  ASSERT_TRUE(tmux.start(program + "; sleep 30"));
  ASSERT_TRUE(tmux.waitFor("Teclas:")) << tmux.capture();
  for (const char* keys : {"C-Up", "S-Right", "M-Left", "x", "C-a", "Enter"}) ASSERT_TRUE(tmux.send(keys));
  ASSERT_TRUE(testsupport::waitUntil([&] { return std::filesystem::exists(result); })) << tmux.capture();
  // Ctrl+Up, Shift+Right (the console has no code of its own for it), Alt+Left, a letter,
  // Ctrl+A, Enter; a terminal emulator does not tell its lock keys, so none reads as on.
  EXPECT_EQ(testsupport::readFile(result), "397 4\n4 1\n411 8\n120 0\n1 4\n13 0\n");
  ASSERT_TRUE(testsupport::waitUntil([&] { return std::filesystem::exists(dir / "xclip.in"); }));
  EXPECT_EQ(testsupport::readFile(dir / "xclip.in"), "Ação copiada");
}

}  // namespace
}  // namespace scr
