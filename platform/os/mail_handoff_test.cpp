// The mail hand-off: a stand-in xdg-email on PATH writes the arguments it got, one per line;
// names with blanks, quotes and "$(...)" must arrive as single arguments, and its answers must
// tell a missing mail program from a refused hand-off.
#include "platform/os/mail_handoff.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

class MailHandOff : public ::testing::Test {
 protected:
  // Puts an xdg-email that records its arguments and ends with `exitCode` alone on PATH.
  void standIn(int exitCode, const std::string& before = "") {
    const auto script = dir_ / "bin" / "xdg-email";
    std::filesystem::create_directories(script.parent_path());
    writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + recorded() + "'\nexit " +
                          std::to_string(exitCode) + "\n");
    if (!before.empty()) {
      std::string text = readFile(script);
      text.insert(text.find("exit "), before + "\n");
      writeFile(script, text);
    }
    ::chmod(script.c_str(), 0755);
    path_.set((dir_ / "bin").c_str());
  }
  std::string recorded() const { return (dir_ / "argv.txt").string(); }

  TempDir dir_;
  testsupport::ScopedEnv path_{"PATH"};
};

TEST_F(MailHandOff, EveryFileIsOneArgumentAfterAttach) {
  standIn(0);
  const std::vector<std::string> files{(dir_ / "Relatório de março.zip").string(), (dir_ / "a'b\"c.zip").string(),
                                       (dir_ / "$(touch HACKED) `id`; x.zip").string()};
  ASSERT_EQ(mailProgram(), (dir_ / "bin" / "xdg-email").string());
  EXPECT_EQ(handOffMail(files), MailOutcome::Handed);
  EXPECT_EQ(readFile(recorded()),
            "--attach\n" + files[0] + "\n--attach\n" + files[1] + "\n--attach\n" + files[2] + "\n");
  EXPECT_FALSE(std::filesystem::exists("HACKED"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "HACKED"));
}

TEST_F(MailHandOff, TheAnswersOfTheHandOff) {
  struct Case {
    int exitCode;
    MailOutcome outcome;
  };
  const Case cases[] = {{0, MailOutcome::Handed},        {3, MailOutcome::NoMailProgram},
                        {4, MailOutcome::NoMailProgram}, {2, MailOutcome::Failed},
                        {1, MailOutcome::Failed}};
  for (const Case& c : cases) {
    standIn(c.exitCode);
    EXPECT_EQ(handOffMail({"/x.zip"}), c.outcome) << "exit code " << c.exitCode;
  }
}

TEST_F(MailHandOff, AMailProgramThatStaysOpenHasTheFiles) {
  // The program would refuse, but only long after the watch: the hand-off answers when the
  // watch ends, without waiting for the program. The bounds are wide so a loaded machine
  // cannot make them fail: the program lives 20 s, the answer must come well before.
  standIn(4, "/bin/sleep 20");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(handOffMail({"/x.zip"}), MailOutcome::Handed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  // The stand-in writes its arguments as it starts; on a busy machine that may come late.
  for (int i = 0; i < 100 && readFile(recorded()).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(readFile(recorded()), "--attach\n/x.zip\n");
}

TEST_F(MailHandOff, WithoutTheProgramThereIsNoMailProgram) {
  path_.set(dir_.str().c_str());
  EXPECT_EQ(mailProgram(), "");
  EXPECT_EQ(handOffMail({"/x.zip"}), MailOutcome::NoMailProgram);
}

}  // namespace
}  // namespace os
