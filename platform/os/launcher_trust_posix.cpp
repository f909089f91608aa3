// Desktop launchers made executable and marked trusted (GIO) on a POSIX desktop.
#include "platform/os/launcher_trust.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/os/os_error.h"
#include "platform/os/paths.h"
#include "platform/os/process.h"

namespace os {

namespace {

// The tool gets this long to show that it started; markLauncherTrusted ignores its answer either
// way.
constexpr int kTrustToolWatchMs = 3000;

// A function-local static, so setTrustTool and markLauncherTrusted share one name that is set up
// on first use.
std::string& trustTool() {
  static std::string tool = "gio";
  return tool;
}

}  // namespace

// An empty program name puts the default "gio" back.
void setTrustTool(std::string_view program) { trustTool() = program.empty() ? "gio" : std::string(program); }

rt::Status markLauncherTrusted(std::string_view pathIn) {
  const std::string path = findCase(pathIn);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return statusFromErrno(errno, path);
  // Executable for whoever may read it.
  mode_t mode = st.st_mode & 07777;
  // Each class that may read also gets execute, so 0640 becomes 0750; classes without read stay as
  // they were.
  if (mode & S_IRUSR) mode |= S_IXUSR;
  if (mode & S_IRGRP) mode |= S_IXGRP;
  if (mode & S_IROTH) mode |= S_IXOTH;
  if (::chmod(path.c_str(), mode) != 0) return statusFromErrno(errno, path);
  const std::string tool = findProgram(trustTool());
  // The trust mark is best effort: with no tool found, or one that fails, the chmod alone stands
  // and the result is Ok.
  if (!tool.empty()) (void)startDetached({tool, "set", path, "metadata::trusted", "true"}, kTrustToolWatchMs);
  return rt::Status();
}

}  // namespace os
