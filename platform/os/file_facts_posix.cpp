// POSIX side of file_facts.h.
#include "platform/os/file_facts.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/os/os_error.h"

namespace os {

bool isReadOnly(std::string_view path) {
  struct stat st;
  // A path that cannot be stat'ed counts as not read-only.
  if (::stat(std::string(path).c_str(), &st) != 0) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

rt::Status setReadOnly(std::string_view path, bool readOnly) {
  std::string p(path);
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return statusFromErrno(errno, p);
  // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
  // bits, which chmod does not take.
  mode_t mode = st.st_mode & 07777;
  // Setting clears all three write bits, while clearing restores only the owner's: 0664 becomes
  // 0444, then 0644.
  mode = readOnly ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  if (::chmod(p.c_str(), mode) != 0) return statusFromErrno(errno, p);
  return rt::Status::ok();
}

rt::Status allowOwnerToRun(std::string_view path) {
  std::string p(path);
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return statusFromErrno(errno, p);
  // Owner read and execute are added to the bits already there, and nothing is removed.
  if (::chmod(p.c_str(), (st.st_mode & 07777) | S_IRUSR | S_IXUSR) != 0) return statusFromErrno(errno, p);
  return rt::Status::ok();
}

rt::Result<double> diskSpace(std::string_view path, int kind) {
  if (kind != 1 && kind != 2)
    return rt::Status::error(rt::Status::Kind::InvalidArgument, 87, "disk space kind");
  std::string p = path.empty() ? std::string(".") : std::string(path);
  struct statvfs sv;
  if (::statvfs(p.c_str(), &sv) != 0) return statusFromErrno(errno, p);
  // f_bavail counts blocks available to unprivileged callers. Both counts are multiplied by the
  // fragment size f_frsize to get bytes.
  double blocks = kind == 1 ? static_cast<double>(sv.f_bavail) : static_cast<double>(sv.f_blocks);
  return blocks * static_cast<double>(sv.f_frsize);
}

std::string currentFolder() {
  std::vector<char> buf(4096);
  for (;;) {
    if (::getcwd(buf.data(), buf.size())) return std::string(buf.data());
    // ERANGE means the path did not fit, so the buffer doubles (4096, 8192, …) and getcwd is
    // retried. Any other error gives "".
    if (errno != ERANGE) return "";
    buf.resize(buf.size() * 2);
  }
}

rt::Status changeFolder(std::string_view path) {
  std::string p(path);
  if (::chdir(p.c_str()) != 0) return statusFromErrno(errno, p);
  return rt::Status::ok();
}

std::string tempFolder() {
  const char* t = std::getenv("TMPDIR");
  return (t && *t) ? std::string(t) : std::string("/tmp");
}

rt::Result<std::string> createTempFile(std::string_view folder, std::string_view prefix) {
  std::string dir = folder.empty() ? tempFolder() : std::string(folder);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  // With suffix length 4, mkstemps replaces the six X before ".TMP": prefix "REL" in "/tmp" gives
  // "/tmp/REL" plus six characters plus ".TMP".
  std::string templ = dir + std::string(prefix) + "XXXXXX.TMP";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  int fd = ::mkstemps(buf.data(), 4);
  if (fd < 0) return statusFromErrno(errno, templ);
  ::close(fd);
  // buf now holds the name mkstemps filled in, which is not the same as templ.
  return std::string(buf.data());
}

}  // namespace os
