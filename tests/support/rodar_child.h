// The library console (build/rodar) run as a child process with one -e expression and no keys
// on its input, optionally on a "disk" that fills up: the end-to-end tests of large transfers.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <string>

namespace testsupport {

struct ChildRun {
  int exitCode = -1;  // -1 when it did not end by itself
  std::string out;    // standard output and standard error together
  long peakKb = 0;    // the child's peak resident memory, as the kernel counted it
};

// Runs build/rodar in `folder`. With `fileLimit`, no file it writes may grow past that many
// bytes: a write beyond fails as on a full disk instead of ending the process.
ChildRun runRodar(const std::filesystem::path& folder, const std::string& expression,
                  rlim_t fileLimit = RLIM_INFINITY);

}  // namespace testsupport
