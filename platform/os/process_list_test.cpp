// The process list and the stop, against real processes the test starts: "sleep" under
// another name (a link), a program that ignores the request to end, and stale entries.
#include "platform/os/process_list.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/os/system_info.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

using testsupport::NamedChild;
using testsupport::programPath;
using testsupport::TempDir;

std::optional<ProcessEntry> entryOf(long pid) {
  auto list = listProcesses();
  if (!list) return std::nullopt;
  for (const ProcessEntry& p : list.value())
    if (p.pid == pid) return p;
  return std::nullopt;
}

TEST(ProcessList, AProgramStartedThroughALinkCarriesTheLinksName) {
  TempDir dir;
  const std::string sleep = programPath("sleep");
  ASSERT_FALSE(sleep.empty());
  // Longer than the kernel's 15-byte name: the whole name comes from the first argument.
  NamedChild shortName(dir.path(), "MeuProg", sleep, {"30"});
  NamedChild longName(dir.path(), "ProgramaDeNomeComprido", sleep, {"30"});

  auto a = entryOf(shortName.pid());
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name, "MeuProg");
  EXPECT_EQ(a->executablePath, sleep);
  EXPECT_EQ(a->uid, currentUserId());
  EXPECT_GT(a->startTicks, 0u);
  auto b = entryOf(longName.pid());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->name, "ProgramaDeNomeComprido");

  // A program whose first argument says more than its name ("sleep: ocupado") is listed by
  // its name.
  NamedChild rewritten(dir.path(), "Reescrito", programPath("bash"),
                       {"-c", "exec -a 'sleep: ocupado' sleep 30"}, programPath("sleep"));
  auto c = entryOf(rewritten.pid());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->name, "sleep");

  auto self = entryOf(processId());
  ASSERT_TRUE(self);
  EXPECT_EQ(self->name, "os_tests");
}

TEST(ProcessList, AnEndedChildNotYetCollectedIsNotListed) {
  TempDir dir;
  NamedChild child(dir.path(), "Breve", programPath("true"), {});
  // Wait until it has ended but leave it uncollected (WNOWAIT): it stays a zombie, whatever
  // the machine's load, until waitEnded collects it below.
  siginfo_t info{};
  int rc;
  do {
    rc = ::waitid(P_PID, static_cast<id_t>(child.pid()), &info, WEXITED | WNOWAIT);
  } while (rc != 0 && errno == EINTR);
  ASSERT_EQ(rc, 0);
  EXPECT_FALSE(entryOf(child.pid()));
  EXPECT_TRUE(child.waitEnded(5000));
}

TEST(StopProcess, AskedToEndItEnds) {
  TempDir dir;
  NamedChild child(dir.path(), "Educado", programPath("sleep"), {"30"});
  auto entry = entryOf(child.pid());
  ASSERT_TRUE(entry);
  EXPECT_EQ(stopProcess(*entry, 5000), StopOutcome::Ended);
  int signal = 0;
  ASSERT_TRUE(child.waitEnded(2000, &signal));
  EXPECT_EQ(signal, SIGTERM);
}

TEST(StopProcess, OneThatIgnoresTheRequestIsEndedAfterTheGracePeriod) {
  TempDir dir;
  const std::filesystem::path ready = dir.path() / "ready";
  NamedChild child(dir.path(), "Teimoso", programPath("sh"),
                   {"-c", "trap '' TERM; : > '" + ready.string() + "'; while :; do sleep 0.05; done"});
  // Asked before the shell has set its trap, the child would simply end: wait for the trap.
  for (int waited = 0; !std::filesystem::exists(ready) && waited < 10000; waited += 10) usleep(10000);
  ASSERT_TRUE(std::filesystem::exists(ready));
  auto entry = entryOf(child.pid());
  ASSERT_TRUE(entry);
  EXPECT_EQ(stopProcess(*entry, 300), StopOutcome::Killed);
  int signal = 0;
  ASSERT_TRUE(child.waitEnded(2000, &signal));
  EXPECT_EQ(signal, SIGKILL);
}

TEST(StopProcess, AStaleEntryIsNeverSignalled) {
  TempDir dir;
  NamedChild child(dir.path(), "Sobrevivente", programPath("sleep"), {"30"});
  auto entry = entryOf(child.pid());
  ASSERT_TRUE(entry);
  // The same pid with another start time: another process now (a reused pid).
  ProcessEntry other = *entry;
  other.startTicks += 1;
  EXPECT_EQ(stopProcess(other, 300), StopOutcome::Gone);
  EXPECT_FALSE(child.waitEnded(300)) << "the process was signalled";
  // A pid that names no process.
  ProcessEntry gone = *entry;
  gone.pid = 0x3FFFFFFF;
  EXPECT_EQ(stopProcess(gone, 300), StopOutcome::Gone);
}

}  // namespace
}  // namespace os
