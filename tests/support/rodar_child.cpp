/*
 * Runs the build folder's rodar in a forked child, inside the given folder, with input from
 * /dev/null and both output streams in a file next to that folder. The parent waits for it and
 * collects the exit code, the peak memory and the file's text, then removes the file.
 */
#include "tests/support/rodar_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

ChildRun runRodar(const std::filesystem::path& folder, const std::string& expression, rlim_t fileLimit) {
  const std::filesystem::path outFile = folder.parent_path() / (folder.filename().string() + ".out");
  const std::string program = buildDir() + "/rodar";
  pid_t pid = fork();
  if (pid == 0) {
    // Exit code 126 marks a folder that could not be entered, and 127 a program that could not be
    // executed.
    if (chdir(folder.c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (fileLimit != RLIM_INFINITY) {
      signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
      rlimit limit{fileLimit, fileLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execl(program.c_str(), "rodar", "-e", expression.c_str(), nullptr);
    _exit(127);
  }
  ChildRun run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) == pid) {
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKb = usage.ru_maxrss;
  }
  run.out = readFile(outFile);
  std::error_code ignored;  // beside the temporary folder, so not removed with it
  std::filesystem::remove(outFile, ignored);
  return run;
}

}  // namespace testsupport
