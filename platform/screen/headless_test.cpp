// The headless backend over real standard streams: the test runs a small program (the
// disabled test below, started again with its input piped) as a script would run ampliar.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/error.h"
#include "platform/screen/screen.h"
#include "tests/support/temp_dir.h"

namespace scr {
namespace {

constexpr const char* kDemoVariable = "AMPLIAR_SCREEN_HEADLESS_DEMO";

// Two questions and a console line, as the conversion command asks them; ends the process
// with the quit path's exit code when the input runs out.
TEST(HeadlessDemo, DISABLED_TwoQuestions) {
  if (!std::getenv(kDemoVariable)) GTEST_SKIP() << kDemoVariable << " not set";
  Screen& s = useScreenBackend(makeDefaultBackend());
  int code = 0;
  try {
    s.qout("Ampliação"_cp850);
    int first = s.alert("Primeira ?", {"Sim", "Não"_cp850});
    int second = s.alert("Segunda ?", {"Sim", "Não"_cp850});
    s.qout("respostas " + std::to_string(first) + " " + std::to_string(second));
  } catch (const rt::QuitRequest& q) {
    code = q.exitCode;
  }
  s.close();
  std::exit(code);
}

struct DemoRun {
  int exitCode;
  std::string out, err;
};

DemoRun runDemo(const std::string& input) {
  testsupport::TempDir dir;
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string cmd = "printf '" + input + "' | env " + kDemoVariable + "=1 LANG=C.UTF-8 '" + self +
                    "' --gtest_filter=HeadlessDemo.DISABLED_TwoQuestions --gtest_also_run_disabled_tests" +
                    " > '" + (dir / "out").string() + "' 2> '" + (dir / "err").string() + "'; echo $? > '" +
                    (dir / "code").string() + "'";
  std::system(cmd.c_str());
  return {std::stoi(testsupport::readFile(dir / "code")), testsupport::readFile(dir / "out"),
          testsupport::readFile(dir / "err")};
}

TEST(Headless, PipedKeysAnswerTheQuestionsAndConsoleLinesReachStandardOutput) {
  DemoRun r = runDemo("SN");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Ampliação\nrespostas 1 2\n"), std::string::npos) << r.out;  // UTF-8 on output
  DemoRun arrows = runDemo("\\033[C\\r\\033");
  EXPECT_EQ(arrows.exitCode, 0) << arrows.err;
  EXPECT_NE(arrows.out.find("respostas 2 0"), std::string::npos) << arrows.out;
}

TEST(Headless, InputRunningOutEndsTheRunWithAMessage) {
  DemoRun r = runDemo("S");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("esperava uma tecla"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Segunda ?"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("respostas"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace scr
