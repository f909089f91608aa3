// PROCESS_WIN32_LISTA and its objects where no child process is needed: the names matched and
// this program's own entry, which refuses to be stopped. (Real children started, listed and
// stopped: processes_posix_test.cpp.)
#include "lib/os/processes.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/os/process_list.h"
#include "platform/os/system_info.h"
#include "platform/runtime/objects.h"
#include "platform/runtime/registry.h"

namespace los {
namespace {

// Calls the registered routine with a single argument, the same way a caller from the language
// would.
rt::Value call(const char* routine, rt::Value name) {
  return rt::registry().call(routine, {std::move(name)});
}

// Each row pairs a process name, a wanted name and whether they must match. The rows cover case,
// the ".EXE" suffix, prefixes, longer names, a bare extension, an empty name and another
// extension.
TEST(ProcessNames, MatchedWithoutRegardToCaseAndWithoutTheWindowsExtension) {
  struct Case {
    const char* process;
    const char* wanted;
    bool matches;
  } cases[] = {
      {"AmpliarTeste", "ampliarteste", true},
      {"AmpliarTeste", "AMPLIARTESTE.EXE", true},
      {"AmpliarTeste", "AmpliarTeste.exe", true},
      {"ampliarteste.exe", "AMPLIARTESTE.EXE", true},
      {"AmpliarTeste", "Ampliar", false},
      {"AmpliarTeste", "AmpliarTesteX", false},
      {"AmpliarTeste", ".EXE", false},
      {"AmpliarTeste", "", false},
      {"AmpliarTeste", "AmpliarTeste.com", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(processNameMatches(c.process, c.wanted), c.matches) << c.process << " / " << c.wanted;
}

TEST(Processes, ThisProgramsOwnObjectRefusesToTerminate) {
  std::string self;
  // This program's own name is taken from the process list, so the test does not depend on what
  // the test binary is called.
  for (const os::ProcessEntry& p : os::listProcesses().value())
    if (p.pid == os::processId()) self = p.name;
  ASSERT_FALSE(self.empty());
  rt::Value mine;
  const rt::Value list = call("PROCESS_WIN32_LISTA", rt::Value(self));
  ASSERT_TRUE(list.isArray());
  // Other processes may share this program's name, so the object whose pid is this process is
  // picked.
  for (const rt::Value& p : list.arr())
    if (rt::send(p, "PROCESSID").asInt() == os::processId()) mine = p;
  ASSERT_FALSE(mine.isNil());
  // terminateProcess refuses this program's own pid before any signal is sent, so the answer is 2
  // and the test keeps running.
  EXPECT_EQ(rt::send(mine, "TERMINATE").asInt(), 2);
}

}  // namespace
}  // namespace los
