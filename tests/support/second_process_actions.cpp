// The second process's side: the registry of named actions and the run of the one asked for.
// Its report goes out on the standard output it was started with and its orders come in on its
// standard input; what the action itself prints goes to the standard error, so it can never be
// taken for a report.
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "tests/support/second_process.h"
#include "tests/support/second_process_protocol.h"

namespace testsupport {

namespace {

std::map<std::string, Action>& registry() {
  static std::map<std::string, Action> actions;
  return actions;
}

}  // namespace

ActionRegistration::ActionRegistration(const char* name, Action action) {
  if (!registry().emplace(name, std::move(action)).second) {
    std::fprintf(stderr, "second process: the action %s is registered twice\n", name);
    std::abort();
  }
}

int runRequestedAction(int argc, char** argv) {
  if (argc < 3) return -1;
  const std::string flag = argv[1];
  const bool hold = flag == protocol::kHoldFlag;
  if (!hold && flag != protocol::kRunFlag) return -1;
  const auto found = registry().find(argv[2]);
  if (found == registry().end()) {
    std::fprintf(stderr, "second process: no action named %s\n", argv[2]);
    return protocol::kNoSuchAction;
  }
  const ActionArguments arguments(argv + 3, argv + argc);
  std::fflush(stdout);
  const int report = ::dup(1);
  ::dup2(2, 1);
  const int code = found->second(arguments);
  if (!hold) return code;
  const char answer = code == 0 ? protocol::kHolding : protocol::kNotHeld;
  if (::write(report, &answer, 1) != 1) return protocol::kLostParent;
  // Holds until told to let go, or until the test's end of the pipe is gone.
  char order = 0;
  (void)!::read(0, &order, 1);
  std::fflush(nullptr);
  // What the action opened is given up with the process, as a workstation that is switched
  // off gives it up: its tables are not closed on the way out.
  std::_Exit(0);
}

}  // namespace testsupport
