/*
 * Runs a fixture-writing tool and returns its complaint. Under Windows the words go to the
 * Linux-side test server, and a server that starts means the file is written. Elsewhere the tool's
 * Python script runs through popen, with its error output folded in, so any text read back is the
 * failure message.
 */
#include "tests/support/fixture_writer.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "tests/support/paths.h"
#ifdef _WIN32
#include "tests/support/linux_servers_win32.h"
#endif

namespace testsupport {

std::string writeFixture(const std::string& tool, const std::string& file, const std::string& kind) {
#ifdef _WIN32
  std::vector<std::string> words{"fixture", tool, linuxPath(file)};
  if (!kind.empty()) words.push_back(kind);
  try {
    int size = 0;
    stopLinuxServer(startLinuxServer(words, size));
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
#else
  // The tools, files and kinds are the tests' own fixed texts; the file is quoted for the shell.
  std::string command = "/usr/bin/python3 " + sourceDir() + "/tests/tools/" + tool + ".py '" + file + "'";
  if (!kind.empty()) command += " " + kind;
  command += " 2>&1";
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return "the writer could not be started";
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  const int status = ::pclose(p);
  // A nonzero exit that printed nothing must still read as a failure, because "" means success.
  if (status != 0 && out.empty()) out = tool + ".py failed";
  return out;
#endif
}

}  // namespace testsupport
