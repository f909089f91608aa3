// Real processes for the process-list tests: a program started under a name of the test's
// choosing (a symbolic link to it, so the process carries the link's name), and small tools
// run to completion with their output.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class NamedChild {
 public:
  // Starts `program` (a full path) through a link called `name` in `folder`, with `args`.
  // `runs` is the program the child ends up running when `program` starts another in its
  // place (a wrapper that execs); empty: `program` itself.
  NamedChild(const std::filesystem::path& folder, const std::string& name, const std::string& program,
             const std::vector<std::string>& args, const std::string& runs = "");
  // Ends the child (SIGKILL) if it still runs, and collects it.
  ~NamedChild();
  NamedChild(const NamedChild&) = delete;
  NamedChild& operator=(const NamedChild&) = delete;

  pid_t pid() const { return pid_; }
  // Waits up to `ms` for the child to end and collects it; true when it ended. `signal` gets
  // the signal that ended it (0 for a normal exit).
  bool waitEnded(int ms, int* signal = nullptr);
  // Waits until /proc shows the child running the program (the exec is done).
  void waitStarted();

 private:
  pid_t pid_ = -1;
  bool collected_ = false;
  std::string program_;
};

// The full path of a program in PATH ("" when none).
std::string programPath(const std::string& name);

// Runs argv to completion; returns the exit code (-1 when it could not start); its standard
// output and error go to `output` when given.
int runTool(const std::vector<std::string>& argv, std::string* output = nullptr);

}  // namespace testsupport
