// A form in a real terminal: a tmux session runs the form program below; the test types into
// its fields as a user would, reads the pane while it edits and the values the form assigned.
#include <gtest/gtest.h>

#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/form.h"
#include "platform/screen/screen.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace scr {
namespace {

constexpr const char* kResultVariable = "AMPLIAR_FORM_DEMO_RESULT";

// The program the tmux check runs: three labelled fields (name upper-cased, an amount with a
// decimal comma, a date); the values are written to the file named by the environment
// variable, one per line.
TEST(TerminalDemo, DISABLED_ShowForm) {
  const char* result = std::getenv(kResultVariable);
  if (!result) GTEST_SKIP() << kResultVariable << " not set";
  auto backend = makeTerminalBackend();
  ASSERT_NE(backend, nullptr);
  Screen& s = useScreenBackend(std::move(backend));
  rt::settings().set(rt::SetId::Epoch, rt::Value(1940));
  s.setColour("W/B,N/BG,,,W+/B");
  s.clearScreen();
  s.write(2, 2, "Nome....:");
  s.write(3, 2, "Valor...:");
  s.write(4, 2, "Emissão.:"_cp850);
  rt::variables().set("CNOME", std::string(20, ' '));
  rt::variables().set("NVALOR", rt::Value(rt::Number(0, 2)));
  rt::variables().set("DEMISSAO", rt::Value(rt::Date()));
  Form form;
  form.add(2, 12, "CNOME", "@!");
  form.add(3, 12, "NVALOR", "@E 999,999.99");
  form.add(4, 12, "DEMISSAO");
  ReadResult r = form.read();
  s.close();
  testsupport::writeFile(result, std::string(r.escaped ? "abandonado" : "gravado") + "\n" + rt::cp850ToUtf8(rt::variables().get("CNOME").text()) + "\n" +
                                     rt::defaultNumberText(rt::variables().get("NVALOR").num()) + "\n" +
                                     rt::dateToText(rt::variables().get("DEMISSAO").date()) + "\n");
}

TEST(TerminalCheck, FormInTmuxTakesTypedValues) {
  if (!testsupport::haveTmux()) GTEST_SKIP() << "tmux is not installed";
  testsupport::TempDir dir;
  auto result = dir / "values.txt";
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string program = "env " + std::string(kResultVariable) + "=" + testsupport::shellQuote(result.string()) + " LANG=C.UTF-8 " +
                        testsupport::shellQuote(self) + " --gtest_filter=TerminalDemo.DISABLED_ShowForm --gtest_also_run_disabled_tests";
  testsupport::TmuxSession tmux;
  ASSERT_TRUE(tmux.start(program + "; sleep 30"));

  std::string pane;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    pane = tmux.capture();
    return pane.find("Emissão.:   /  /") != std::string::npos;
  })) << pane;
  EXPECT_NE(pane.find("Valor...:       0,00"), std::string::npos) << pane;

  ASSERT_TRUE(tmux.send("-l 'joão'"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return tmux.capture().find("Nome....: JOÃO\n") != std::string::npos; }))
      << tmux.capture();
  // The field being edited is drawn in the selected colour (black on cyan: SGR 46).
  std::string coloured = tmux.capture(true);
  auto at = coloured.find("JOÃO");
  ASSERT_NE(at, std::string::npos) << coloured;
  auto sgr = coloured.rfind("\x1b[", at);
  ASSERT_NE(sgr, std::string::npos);
  EXPECT_NE(coloured.substr(sgr, at - sgr).find("46"), std::string::npos) << coloured.substr(sgr, at - sgr);

  ASSERT_TRUE(tmux.send("Enter"));
  ASSERT_TRUE(tmux.send("-l '1234,5'"));
  ASSERT_TRUE(tmux.send("Enter"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return tmux.capture().find("Valor...:   1.234,50") != std::string::npos; }))
      << tmux.capture();
  ASSERT_TRUE(tmux.send("-l 070324"));

  ASSERT_TRUE(testsupport::waitUntil([&] { return std::filesystem::exists(result) && !testsupport::readFile(result).empty(); }))
      << tmux.capture();
  EXPECT_EQ(testsupport::readFile(result), "gravado\nJOÃO                \n      1234.50\n07/03/24\n");
}

}  // namespace
}  // namespace scr
