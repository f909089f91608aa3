// PROCESS_WIN32_LISTA, _RUN and _KILL against processes the test starts: Linux programs
// (sleep) started under names of the test's choosing through symbolic links, found in /proc,
// stopped by signals, and another user's process (setuid()). Built on Linux only; the Windows
// process list and TerminateProcess are checked by process_win32_test.cpp.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "lib/os/processes.h"
#include "platform/runtime/objects.h"
#include "platform/runtime/registry.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace los {
namespace {

using testsupport::NamedChild;
using testsupport::programPath;

rt::Value call(const char* routine, rt::Value name) {
  return rt::registry().call(routine, {std::move(name)});
}

TEST(Processes, ListRunAndKillARealChild) {
  testsupport::TempDir dir;
  NamedChild child(dir.path(), "AmpliarTeste", programPath("sleep"), {"30"});
  NamedChild other(dir.path(), "OutroPrograma", programPath("sleep"), {"30"});

  rt::Value list = call("PROCESS_WIN32_LISTA", rt::Value("ampliarteste.exe"));
  ASSERT_TRUE(list.isArray());
  ASSERT_EQ(list.arr().size(), 1u);
  const rt::Value& p = list.arr()[0];
  EXPECT_EQ(rt::send(p, "CLASSNAME").text(), "Win32_Process");
  EXPECT_EQ(rt::send(p, "NAME").text(), "AmpliarTeste");
  EXPECT_EQ(rt::send(p, "PROCESSID").asInt(), child.pid());
  EXPECT_EQ(rt::send(p, "EXECUTABLEPATH").text(), programPath("sleep"));

  EXPECT_TRUE(call("PROCESS_WIN32_RUN", rt::Value("AMPLIARTESTE")).logical());
  EXPECT_TRUE(call("PROCESS_WIN32_KILL", rt::Value("AMPLIARTESTE")).logical());
  int signal = 0;
  ASSERT_TRUE(child.waitEnded(5000, &signal));
  EXPECT_EQ(signal, SIGTERM);
  EXPECT_FALSE(call("PROCESS_WIN32_RUN", rt::Value("AMPLIARTESTE")).logical());
  EXPECT_FALSE(other.waitEnded(200)) << "only the named program is stopped";
}

TEST(Processes, TerminateStopsThatProcessOnlyAndOnlyOnce) {
  // A name of its own: the tests of this file run side by side in separate processes.
  testsupport::TempDir dir;
  NamedChild first(dir.path(), "AmpliarTermina", programPath("sleep"), {"30"});
  NamedChild second(dir.path(), "AmpliarTermina", programPath("sleep"), {"30"});
  rt::Value list = call("PROCESS_WIN32_LISTA", rt::Value("AMPLIARTERMINA"));
  ASSERT_TRUE(list.isArray());
  ASSERT_EQ(list.arr().size(), 2u);
  rt::Value firstObject =
      rt::send(list.arr()[0], "PROCESSID").asInt() == first.pid() ? list.arr()[0] : list.arr()[1];
  ASSERT_EQ(rt::send(firstObject, "PROCESSID").asInt(), first.pid());
  // The pid the caller sees is only a property: changing it does not redirect Terminate().
  rt::assignMember(firstObject, "PROCESSID", rt::Value(second.pid()));

  EXPECT_EQ(rt::send(firstObject, "TERMINATE").asInt(), 0);
  int signal = 0;
  ASSERT_TRUE(first.waitEnded(5000, &signal));
  EXPECT_EQ(signal, SIGTERM);
  EXPECT_FALSE(second.waitEnded(200)) << "the other process of the same name runs on";
  // Already gone: nothing is signalled again, and the answer is still 0.
  EXPECT_EQ(rt::send(firstObject, "TERMINATE").asInt(), 0);
  EXPECT_FALSE(second.waitEnded(200));
}

TEST(Processes, NoNameStopsNothingAndAnUnknownNameIsFalse) {
  testsupport::TempDir dir;
  NamedChild child(dir.path(), "Intocavel", programPath("sleep"), {"30"});
  EXPECT_TRUE(call("PROCESS_WIN32_KILL", rt::Value()).isNil());
  EXPECT_TRUE(call("PROCESS_WIN32_KILL", rt::Value("   ")).isNil());
  EXPECT_FALSE(call("PROCESS_WIN32_KILL", rt::Value("nenhum-programa-assim")).logical());
  EXPECT_FALSE(call("PROCESS_WIN32_RUN", rt::Value("nenhum-programa-assim")).logical());
  EXPECT_EQ(call("PROCESS_WIN32_LISTA", rt::Value("nenhum-programa-assim")).arr().size(), 0u);
  EXPECT_FALSE(child.waitEnded(200));
}

TEST(Processes, AnotherUsersProcessIsListedButNeverStopped) {
  if (::geteuid() != 0) GTEST_SKIP() << "starting a process as another user needs root";
  testsupport::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string sleep = programPath("sleep");
  // The link carries the name; setpriv starts it as the user "nobody".
  std::filesystem::create_symlink(sleep, dir / "DeOutroUsuario");
  NamedChild child(
      dir.path(), "setpriv-outro", programPath("setpriv"),
      {"--reuid=65534", "--regid=65534", "--clear-groups", (dir / "DeOutroUsuario").string(), "30"}, sleep);
  EXPECT_TRUE(call("PROCESS_WIN32_RUN", rt::Value("deoutrousuario")).logical());
  EXPECT_FALSE(call("PROCESS_WIN32_KILL", rt::Value("deoutrousuario")).logical());
  rt::Value list = call("PROCESS_WIN32_LISTA", rt::Value("deoutrousuario"));
  ASSERT_EQ(list.arr().size(), 1u);
  EXPECT_EQ(rt::send(list.arr()[0], "TERMINATE").asInt(), 2);
  EXPECT_FALSE(child.waitEnded(300)) << "another user's process was stopped";
}

}  // namespace
}  // namespace los
