// Starting programs: argument vectors reach the program unchanged, exit codes and start
// failures come back, the interpreter runs whole lines, parameters split as Windows splits them.
#include "platform/os/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/temp_dir.h"

namespace os {
namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Writes the text, then sets mode 0755 so findProgram and posix_spawn accept the file.
void makeExecutable(const std::filesystem::path& p, const std::string& text) {
  writeFile(p, text);
  ::chmod(p.c_str(), 0755);
}

// Waits for a file a detached program writes (it renames it into place when done).
std::string awaitFile(const std::filesystem::path& p) {
  // Up to 1000 waits of 10 ms, about 10 s. The "<never written>" result makes a failure readable
  // in the comparison.
  for (int i = 0; i < 1000 && !std::filesystem::exists(p); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return std::filesystem::exists(p) ? readFile(p) : "<never written>";
}

TEST(RunAndCapture, OutputAndErrorsApartTheEnvironmentAddedAndTheTimeLimit) {
  // "sh" fills $0, and $1 carries shell syntax. Seeing it printed verbatim shows no shell parsed
  // the argument.
  auto ran = runAndCapture({"sh", "-c", "printf 'saida %s\\n' \"$1\"; printf 'erro\\n' >&2; exit 3", "sh", "a;$(b) \"c\""}, 5000,
                           {{"LC_ALL", "C"}});
  ASSERT_TRUE(ran) << ran.status().message();
  EXPECT_EQ(ran.value().exitCode, 3);
  EXPECT_EQ(ran.value().output, "saida a;$(b) \"c\"\n");
  EXPECT_EQ(ran.value().errors, "erro\n");
  auto env = runAndCapture({"sh", "-c", "printf '%s' \"$LC_ALL\""}, 5000, {{"LC_ALL", "C"}});
  ASSERT_TRUE(env);
  EXPECT_EQ(env.value().output, "C");

  auto missing = runAndCapture({"programa-que-nao-existe"}, 5000);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.status().kind(), rt::Status::Kind::NotFound);

  const auto start = std::chrono::steady_clock::now();
  // A 200 ms limit against a 30 s sleep. Finishing well under 10 s shows the child was killed, not
  // waited for.
  auto slow = runAndCapture({"sleep", "30"}, 200);
  EXPECT_FALSE(slow);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

  // More than the limit is read and dropped: the program is never left blocked on a full pipe.
  auto big = runAndCapture({"sh", "-c", "head -c 3000000 /dev/zero"}, 20000);
  ASSERT_TRUE(big) << big.status().message();
  EXPECT_EQ(big.value().exitCode, 0);
  // Exactly kCapturedLimit bytes means the excess was read and dropped, not kept and not left
  // unread.
  EXPECT_EQ(big.value().output.size(), kCapturedLimit);
}

TEST(SplitParameters, SplitsAsWindowsProgramsDo) {
  struct Case {
    const char* text;
    ArgumentList args;
  };
  // Quotes group words and join with the text around them. "\"\"" yields one empty argument, and
  // backslash-quote gives a literal quote. Shell syntax is plain text here.
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"a b  c", {"a", "b", "c"}},
      {"\"C:\\Meus Dados\\x.pdf\" /p", {"C:\\Meus Dados\\x.pdf", "/p"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},
      {"say \\\"hi\\\"", {"say", "\"hi\""}},
      {"$(rm -rf x);`id` >o", {"$(rm", "-rf", "x);`id`", ">o"}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitParameters(c.text), c.args) << c.text;
}

TEST(RunAndWait, ArgumentsArriveUnchangedAndTheExitCodeComesBack) {
  TempDir dir;
  const std::string out = (dir / "args.txt").string();
  // If any shell parsed this, the "pwned" file would be created and the printed text would differ.
  const std::string tricky = "a b; echo pwned > " + (dir / "pwned").string() + " $(id) `id` \"q\" 'x'";
  auto rc = runAndWait({"sh", "-c", "printf '%s' \"$1\" > \"$2\"; exit 7", "sh", tricky, out});
  ASSERT_TRUE(rc) << rc.status().message();
  EXPECT_EQ(rc.value(), 7);
  EXPECT_EQ(readFile(out), tricky);
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST(RunAndWait, EnvironmentAdditionsReplaceAndAdd) {
  ::setenv("AMPLIAR_PROCESS_TEST", "old", 1);
  // Succeeds only if the addition replaced the inherited "old" value and the new variable was
  // added.
  auto rc = runAndWait({"sh", "-c", "test \"$AMPLIAR_PROCESS_TEST\" = new && test \"$AMPLIAR_OTHER\" = 2"},
                       {{"AMPLIAR_PROCESS_TEST", "new"}, {"AMPLIAR_OTHER", "2"}});
  ::unsetenv("AMPLIAR_PROCESS_TEST");
  ASSERT_TRUE(rc);
  EXPECT_EQ(rc.value(), 0);
}

TEST(RunAndWait, StartFailuresCarryTheSystemCodes) {
  TempDir dir;
  writeFile(dir / "plain.txt", "not a program");
  ::chmod((dir / "plain.txt").c_str(), 0644);
  // The file is marked executable, yet posix_spawn cannot run it, which takes the ENOEXEC path to
  // kBadFormat.
  makeExecutable(dir / "garbage", std::string("\x01\x02\x03\x04 garbage", 12));
  struct Case {
    std::string program;
    int osCode;
  };
  // One case per resolveProgram/spawnFailure path: a bare name not in PATH, a missing path, an
  // existing file without execute permission, and an unrunnable format.
  const Case cases[] = {{"no-such-program-ampliar", 2},
                        {(dir / "missing").string(), 2},
                        {(dir / "plain.txt").string(), 5},
                        {(dir / "garbage").string(), 11}};
  for (const Case& c : cases) {
    auto rc = runAndWait({c.program});
    ASSERT_FALSE(rc) << c.program;
    EXPECT_EQ(rc.status().osCode(), c.osCode) << c.program;
  }
  // An empty argument vector fails in Launch::prepare.
  EXPECT_FALSE(runAndWait({}));
}

TEST(RunAndWait, ASignalEndingTheChildIsReported) {
  // The shell ends itself with SIGTERM, which exitCodeOf turns into 128 plus the signal number.
  auto rc = runAndWait({"sh", "-c", "kill -TERM $$"});
  ASSERT_TRUE(rc);
  EXPECT_EQ(rc.value(), 128 + 15);
}

TEST(RunCommandLine, TheInterpreterRunsTheWholeLine) {
  TempDir dir;
  // Run from the temporary folder, so out.txt is created there.
  testsupport::ScopedChdir here(dir.path());
  ::unsetenv("COMSPEC");
  EXPECT_EQ(commandInterpreter(), "/bin/sh");
  auto rc = runCommandLine("echo one > out.txt && echo two >> out.txt; exit 3");
  ASSERT_TRUE(rc);
  EXPECT_EQ(rc.value(), 3);
  EXPECT_EQ(readFile(dir / "out.txt"), "one\ntwo\n");
}

TEST(CommandInterpreter, ComspecCountsOnlyWhenItNamesAProgramHere) {
  TempDir dir;
  // A script that runs /bin/sh, so pointing COMSPEC at it gives an interpreter that exists here.
  makeExecutable(dir / "myshell", "#!/bin/sh\nexec /bin/sh \"$@\"\n");
  ::setenv("COMSPEC", "C:\\WINDOWS\\SYSTEM32\\CMD.EXE", 1);
  EXPECT_EQ(commandInterpreter(), "/bin/sh");
  ::setenv("COMSPEC", (dir / "myshell").c_str(), 1);
  EXPECT_EQ(commandInterpreter(), (dir / "myshell").string());
  ::unsetenv("COMSPEC");
}

TEST(FindProgram, LooksInPathAndChecksTheExecuteBit) {
  TempDir dir;
  makeExecutable(dir / "tool", "#!/bin/sh\n");
  writeFile(dir / "notool", "#!/bin/sh\n");
  // PATH is saved so it can be restored after the search tests.
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (dir.str() + ":/usr/bin:/bin").c_str(), 1);
  EXPECT_EQ(findProgram("tool"), (dir / "tool").string());
  // notool was written without chmod and is expected not to count.
  EXPECT_EQ(findProgram("notool"), "");
  EXPECT_EQ(findProgram(""), "");
  EXPECT_EQ(findProgram((dir / "tool").string()), (dir / "tool").string());
  EXPECT_EQ(findProgram((dir / "notool").string()), "");
  ::setenv("PATH", oldPath.c_str(), 1);
  EXPECT_TRUE(isExecutableFile("/bin/sh"));
  // A directory fails the regular-file check.
  EXPECT_FALSE(isExecutableFile(dir.str()));
}

TEST(StartDetached, AQuickEndIsSeenAndALongRunIsLeftRunning) {
  TempDir dir;
  // Exits well within the 5 s watch, so the exit code is seen.
  auto quick = startDetached({"sh", "-c", "exit 4"}, 5000);
  ASSERT_TRUE(quick);
  EXPECT_TRUE(quick->ended);
  EXPECT_EQ(quick->exitCode, 4);

  // Not watched: the program goes on by itself, with no terminal of ours.
  const std::string out = (dir / "done").string();
  // Writes to a .tmp file, then renames it, so awaitFile never reads half a file. With stdin on
  // /dev/null, "-t 0" is false.
  auto slow = startDetached({"sh", "-c", "sleep 0.2; if [ -t 0 ]; then echo tty; else echo no-tty; fi > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"",
                             "sh", out});
  ASSERT_TRUE(slow);
  EXPECT_FALSE(slow->ended);
  EXPECT_EQ(awaitFile(out), "no-tty\n");

  // Fails at the PATH lookup, before anything is started.
  auto missing = startDetached({"no-such-program-ampliar"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.status().osCode(), 2);
}

}  // namespace
}  // namespace os
