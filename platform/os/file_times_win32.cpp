// File dates, owner and volume on Windows (GetFileAttributesEx, the file's security owner,
// GetVolumePathName); the date-keeping copy with SetFileTime.
#include <windows.h>
// The headers below need windows.h first.
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <vector>

#include "platform/os/file_copy_steps.h"
#include "platform/os/file_times.h"
#include "platform/os/files.h"
#include "platform/os/os_error.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"
#include "platform/os/win32_text.h"

namespace os {

namespace {

using win32::Handle;

// Example of the tick count: the FILETIME of 1970-01-01 00:00 UTC is 11'644'473'600 × 10'000'000 =
// 116'444'736'000'000'000 ticks.
constexpr std::int64_t kTicksPerSecond = 10'000'000;             // FILETIME counts 100 ns
constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;  // the two epochs apart

// Joins the two 32-bit halves into one tick count. Both halves zero gives 0, which fileTimes reads
// as "no creation time kept".
std::uint64_t ticksOf(const FILETIME& t) {
  return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

LocalTime localTimeOf(const FILETIME& utc) {
  LocalTime t;
  const std::uint64_t ticks = ticksOf(utc);
  // The tick count is cast to signed before the epoch is subtracted, so a date before 1970 gives
  // negative seconds. Example: 116'444'736'015'000'000 ticks / 10'000'000 = 11'644'473'601 s,
  // minus the epoch gives 1 s; the remainder 5'000'000 ticks × 100 gives 500'000'000 ns.
  t.epochSeconds = static_cast<std::int64_t>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
  t.nanos = static_cast<long>(ticks % kTicksPerSecond) * 100;
  SYSTEMTIME universal{}, local{};
  // With a null time zone the conversion uses the zone currently in effect. If either step fails,
  // the calendar fields keep LocalTime's defaults, but epochSeconds and nanos are still filled.
  if (!::FileTimeToSystemTime(&utc, &universal) ||
      !::SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
    return t;
  t.year = local.wYear;
  t.month = local.wMonth;
  t.day = local.wDay;
  t.hour = local.wHour;
  t.minute = local.wMinute;
  t.second = local.wSecond;
  return t;
}

// "DOMAIN\name" of the file's owner, its SID's text when the account has no name here, ""
// when the file system keeps no owner (FAT).
std::string ownerOf(const std::string& path) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::string out;
  // `owner` points into `descriptor`, so it is only used before the single LocalFree at the end.
  // That free runs whether or not the query succeeded.
  if (::GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                              nullptr, nullptr, &descriptor) == ERROR_SUCCESS &&
      owner != nullptr) {
    char name[256], domain[256];
    DWORD nameSize = sizeof name, domainSize = sizeof domain;
    SID_NAME_USE use;
    // A name or domain that does not fit in 256 bytes makes the lookup fail, so the SID text is
    // used instead.
    if (::LookupAccountSidA(nullptr, owner, name, &nameSize, domain, &domainSize, &use)) {
      // After success, domainSize holds the domain's length, so an empty domain gives the bare
      // name with no backslash.
      out = domainSize > 0 ? std::string(domain) + "\\" + name : std::string(name);
    } else {
      LPSTR text = nullptr;
      if (::ConvertSidToStringSidA(owner, &text)) out = text;
      ::LocalFree(text);
    }
  }
  ::LocalFree(descriptor);
  return out;
}

}  // namespace

rt::Result<FileTimes> fileTimes(std::string_view pathIn) {
  const std::string path = findCase(pathIn);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // A missing or unreadable path returns the system's last error, named after the resolved path.
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return lastWin32Error(path);
  FileTimes f;
  f.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  f.isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  f.modified = localTimeOf(data.ftLastWriteTime);
  f.accessed = localTimeOf(data.ftLastAccessTime);
  // A zero creation stamp means the file system keeps none, so `created` stays as FileTimes leaves
  // it.
  if (ticksOf(data.ftCreationTime) != 0) f.created = localTimeOf(data.ftCreationTime);
  f.owner = ownerOf(path);
  return f;
}

rt::Status copyFileKeepingTimes(std::string_view fromIn, std::string_view toIn,
                                const CopyProgress& progress) {
  const std::string from = findCase(fromIn);
  const std::string to = newFilePath(toIn);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExA(from.c_str(), GetFileExInfoStandard, &data)) return lastWin32Error(from);
  // A folder cannot be copied this way, so it is refused as access denied rather than opened.
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return statusFromWin32(ERROR_ACCESS_DENIED, from);
  auto source = File::open(from, Access::Read);
  if (!source) return source.status();

  // The data goes to a temporary name first, so `to` is replaced only by a complete, stamped copy.
  const std::string temp = detail::temporaryCopyName(to);
  const std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  if (rt::Status s = detail::copyToTemporary(source.value(), size, temp, progress,
                                             statusFromWin32(ERROR_HANDLE_EOF, from + ": shorter than expected"));
      !s.isOk())
    return s;
  {
    // Only FILE_WRITE_ATTRIBUTES is asked for, which is enough for SetFileTime. The times are
    // stamped after every byte is written, so no later write moves the write time.
    Handle stamp(::CreateFileA(temp.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // The creation time is passed as null, so the copy keeps its own creation time; only the
    // access and write times are carried over.
    if (!stamp || !::SetFileTime(stamp.get(), nullptr, &data.ftLastAccessTime, &data.ftLastWriteTime)) {
      // The error is captured before the cleanup, so a failing remove cannot overwrite it.
      rt::Status s = lastWin32Error(to);
      // The handle was opened without delete sharing, so it is closed before the temporary file is
      // removed.
      stamp.reset();
      (void)remove(temp);
      return s;
    }
  }
  // The source's read-only, hidden and system marks go with it, as a shell copy keeps them;
  // set once the copy is in place, as a read-only file could not be renamed over.
  const DWORD marks =
      data.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  // A failed rename removes the temporary copy, so no stray file is left beside `to`.
  if (rt::Status s = rename(temp, to); !s.isOk()) {
    (void)remove(temp);
    return s;
  }
  // When the source has none of the three marks, the copy's attributes are left as they are. If
  // setting them fails, the copy is already in place with its times but without the marks.
  if (marks != 0 && !::SetFileAttributesA(to.c_str(), marks | FILE_ATTRIBUTE_ARCHIVE))
    return lastWin32Error(to);
  return rt::Status();
}

// Returns "" for a path that does not exist or a failed query. Otherwise the result is the
// volume's root path, such as "C:\" for a file on drive C.
std::string mountPointOf(std::string_view pathIn) {
  const std::string path = fullPath(findCase(pathIn));
  if (::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return "";
  char volume[MAX_PATH] = {};
  if (!::GetVolumePathNameA(path.c_str(), volume, MAX_PATH)) return "";
  return volume;
}

}  // namespace os
