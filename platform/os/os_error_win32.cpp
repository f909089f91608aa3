// Windows error codes -> statuses. The system's OS codes are Windows' own (2 file not found,
// 3 path not found, 5 access denied, 32 sharing violation, 33 lock violation, 80 file exists),
// so only the kind is chosen here.
#include <windows.h>

#include <string>

#include "platform/os/os_error.h"
#include "platform/runtime/error.h"

namespace os {

namespace {
rt::Status::Kind kindOf(unsigned long err) {
  using K = rt::Status::Kind;
  switch (err) {
    case ERROR_FILE_NOT_FOUND: return K::NotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY: return K::PathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES: return K::TooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD: return K::AccessDenied;
    case ERROR_SHARING_VIOLATION: return K::SharingViolation;
    case ERROR_LOCK_VIOLATION:
    case ERROR_LOCK_FAILED: return K::LockViolation;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return K::Exists;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return K::DiskFull;
    default: return K::IoError;
  }
}

std::string messageOf(unsigned long err) {
  char buf[512] = {};
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, err, 0, buf,
                             sizeof buf, nullptr);
  std::string text(buf, n);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  return text.empty() ? "error " + std::to_string(err) : text;
}
}  // namespace

rt::Status statusFromWin32(unsigned long err, std::string_view what) {
  if (err == ERROR_SUCCESS) return rt::Status::ok();
  // ERROR_ALREADY_EXISTS is how folders say it; the system's code for an existing name is 80.
  int code = err == ERROR_ALREADY_EXISTS ? rt::oscode::kFileExists
             : err == ERROR_LOCK_FAILED  ? rt::oscode::kLockViolation
             : err == ERROR_HANDLE_DISK_FULL ? rt::oscode::kDiskFull
                                         : static_cast<int>(err);
  return rt::Status::error(kindOf(err), code, std::string(what) + ": " + messageOf(err));
}

rt::Status lastWin32Error(std::string_view what) { return statusFromWin32(::GetLastError(), what); }

}  // namespace os
