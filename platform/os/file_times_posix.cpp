// File dates, owner and mount point through stat/statx; the date-keeping copy.
#include "platform/os/file_times.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <vector>

#include "platform/os/file_copy_steps.h"
#include "platform/os/files.h"
#include "platform/os/os_error.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"

namespace os {

namespace {

// epochSeconds and nanos are always set. If localtime_r fails, the calendar fields stay zero.
LocalTime localTimeOf(std::int64_t seconds, long nanos) {
  LocalTime t;
  t.epochSeconds = seconds;
  t.nanos = nanos;
  std::time_t when = static_cast<std::time_t>(seconds);
  struct tm parts {};
  if (::localtime_r(&when, &parts) == nullptr) return t;
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  t.second = parts.tm_sec;
  return t;
}

std::string ownerName(unsigned uid) {
  struct passwd pw;
  struct passwd* found = nullptr;
  char scratch[4096];
  // The lookup uses a 4096-byte scratch buffer. With no account or a failed lookup, the number
  // itself is the owner, e.g. "1001".
  if (::getpwuid_r(uid, &pw, scratch, sizeof scratch, &found) == 0 && found != nullptr) return found->pw_name;
  return std::to_string(uid);
}

}  // namespace

rt::Result<FileTimes> fileTimes(std::string_view pathIn) {
  const std::string path = findCase(pathIn);
  struct statx sx {};
  // Flags 0 follow a final link. STATX_BTIME is requested, but a file system may leave it
  // unfilled.
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return statusFromErrno(errno, path);
  FileTimes f;
  f.size = sx.stx_size;
  f.isFolder = S_ISDIR(sx.stx_mode);
  f.modified = localTimeOf(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  f.accessed = localTimeOf(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
  // `created` is set only when stx_mask reports the birth time was filled, and stays empty
  // otherwise.
  if (sx.stx_mask & STATX_BTIME) f.created = localTimeOf(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
  f.owner = ownerName(sx.stx_uid);
  return f;
}

rt::Status copyFileKeepingTimes(std::string_view fromIn, std::string_view toIn, const CopyProgress& progress) {
  const std::string from = findCase(fromIn);
  const std::string to = newFilePath(toIn);
  auto source = File::open(from, Access::Read);
  if (!source) return source.status();
  struct stat st {};
  // stat supplies the size, times and mode to copy, and a folder is refused with EISDIR.
  if (::stat(from.c_str(), &st) != 0) return statusFromErrno(errno, from);
  if (S_ISDIR(st.st_mode)) return statusFromErrno(EISDIR, from);

  const std::string temp = detail::temporaryCopyName(to);
  // The size comes from stat. If the source reads shorter, the copy fails with EIO naming the
  // source.
  if (rt::Status s = detail::copyToTemporary(source.value(), static_cast<std::uint64_t>(st.st_size), temp, progress,
                                             statusFromErrno(EIO, from + ": shorter than expected"));
      !s.isOk())
    return s;
  // utimensat expects access first and modification second. The times and permissions go on the
  // temporary file, so `to` has them as soon as it is renamed.
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (::utimensat(AT_FDCWD, temp.c_str(), times, 0) != 0 || ::chmod(temp.c_str(), st.st_mode & 07777) != 0) {
    // errno is saved first because remove may change it.
    int err = errno;
    (void)remove(temp);
    return statusFromErrno(err, to);
  }
  // `to` is only replaced after stamping succeeded. A failed rename removes the temporary file.
  if (rt::Status s = rename(temp, to); !s.isOk()) {
    (void)remove(temp);
    return s;
  }
  return rt::Status();
}

std::string mountPointOf(std::string_view pathIn) {
  // An absolute path makes the climb end at "/".
  std::string path = fullPath(findCase(pathIn));
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "";
  const dev_t device = st.st_dev;
  // Up the folders while the parent is on the same file system.
  while (path != "/") {
    std::size_t slash = path.find_last_of('/');
    // The parent is everything before the last slash, or "/" for a top-level name:
    // "/proc/self/status" gives "/proc/self".
    std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat up {};
    // The climb stops at the first parent on another device, or one that cannot be stat'ed.
    // "/proc/self/status" climbs to "/proc", then stops because "/" is on another device.
    if (::stat(parent.c_str(), &up) != 0 || up.st_dev != device) break;
    path = parent;
  }
  return path;
}

}  // namespace os
