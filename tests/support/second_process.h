// A second process for tests of what two workstations do at once. Its locks and opens are its
// own, as another workstation's are: the test program starts itself again, and that copy runs
// one named action (registered by the test file with SECOND_PROCESS_ACTION) with the arguments
// it was given, instead of the tests. Nothing of this process reaches it but those arguments
// and the current folder, on Linux and on Windows alike.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

using ActionArguments = std::vector<std::string>;
// Gives 0 when it got what it wanted (a lock, an open, its work done), else a code of its own.
using Action = std::function<int(const ActionArguments&)>;

// Registers an action by name at start-up; a name registered twice is a fault of the tests.
struct ActionRegistration {
  ActionRegistration(const char* name, Action action);
};

#define SECOND_PROCESS_ACTION_JOIN2(a, b) a##b
#define SECOND_PROCESS_ACTION_JOIN(a, b) SECOND_PROCESS_ACTION_JOIN2(a, b)
// SECOND_PROCESS_ACTION(name) { ... uses `args` ... return 0; }
#define SECOND_PROCESS_ACTION(name)                                                                         \
  static int SECOND_PROCESS_ACTION_JOIN(secondProcessAction_, name)(const ::testsupport::ActionArguments&); \
  static const ::testsupport::ActionRegistration SECOND_PROCESS_ACTION_JOIN(                                \
      secondProcessRegistration_, name)(#name, &SECOND_PROCESS_ACTION_JOIN(secondProcessAction_, name));    \
  static int SECOND_PROCESS_ACTION_JOIN(secondProcessAction_,                                               \
                                        name)([[maybe_unused]] const ::testsupport::ActionArguments& args)

// How long the tests wait for a second process to report or to end before they stop it and
// fail: long enough for a slow start under Wine, short enough that a hung one never hangs the
// suite.
inline constexpr std::chrono::seconds kSecondProcessTimeout{60};

// Runs the action in a second process; once it reports (0: it holds what it took), the second
// process keeps what it holds until release() or kill(). The constructor returns once it has
// reported, or failed to within the timeout (then held() is false and the test fails saying so).
class Holder {
 public:
  Holder(const std::string& action, const ActionArguments& arguments);
  ~Holder();
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  bool held() const { return held_; }
  // Lets the second process end and waits for it.
  void release();
  // Ends the second process at once, as a workstation switched off: what it held is given up by
  // the system, not by the process.
  void kill();

 private:
  struct Child;
  Child* child_ = nullptr;
  bool held_ = false;
};

// Runs the action in a second process to its end and gives its code (99 when it did not end by
// itself within the timeout or could not start).
int runInSecondProcess(const std::string& action, const ActionArguments& arguments);

// For the tests' main(): when this program was started as a second process, runs the action it
// names and gives the process's exit code; otherwise gives -1 and the tests run.
int runRequestedAction(int argc, char** argv);

#ifndef _WIN32
// Linux only: the forms made by fork(), for the cases that start with this process's open tables
// or kill a run at a chosen step (built only on Linux, in *_posix_test.cpp files).
class ForkedHolder {
 public:
  explicit ForkedHolder(const std::function<bool()>& hold);
  ~ForkedHolder();
  ForkedHolder(const ForkedHolder&) = delete;
  ForkedHolder& operator=(const ForkedHolder&) = delete;
  bool held() const { return held_; }
  void release();

 private:
  int pid_ = -1;
  int up_[2] = {-1, -1}, down_[2] = {-1, -1};
  bool held_ = false;
};

// Runs `work` in a fork()ed process and gives its exit code (99 when it did not exit normally).
int inChild(const std::function<int()>& work);
#endif

}  // namespace testsupport
