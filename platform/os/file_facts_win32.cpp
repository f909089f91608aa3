// Windows side of file_facts.h.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/os/file_facts.h"
#include "platform/os/os_error.h"
#include "platform/runtime/error.h"

namespace os {

bool isReadOnly(std::string_view path) {
  DWORD a = ::GetFileAttributesA(std::string(path).c_str());
  // A missing path counts as not read-only.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

rt::Status setReadOnly(std::string_view path, bool readOnly) {
  std::string p(path);
  DWORD a = ::GetFileAttributesA(p.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return lastWin32Error(p);
  a = readOnly ? (a | FILE_ATTRIBUTE_READONLY) : (a & ~DWORD(FILE_ATTRIBUTE_READONLY));
  // When nothing else is left, 0 is replaced by FILE_ATTRIBUTE_NORMAL, the flag that stands for no
  // other attribute.
  if (!::SetFileAttributesA(p.c_str(), a == 0 ? FILE_ATTRIBUTE_NORMAL : a)) return lastWin32Error(p);
  return rt::Status::ok();
}

// A Windows program runs by its name alone; only the file must be there.
rt::Status allowOwnerToRun(std::string_view path) {
  std::string p(path);
  // Only existence is checked, so a missing file fails with the system's error for it.
  if (::GetFileAttributesA(p.c_str()) == INVALID_FILE_ATTRIBUTES) return lastWin32Error(p);
  return rt::Status::ok();
}

rt::Result<double> diskSpace(std::string_view path, int kind) {
  if (kind != 1 && kind != 2)
    return rt::Status::error(rt::Status::Kind::InvalidArgument, 87, "disk space kind");
  std::string p = path.empty() ? std::string(".") : std::string(path);
  ULARGE_INTEGER freeToCaller, total, totalFree;
  if (!::GetDiskFreeSpaceExA(p.c_str(), &freeToCaller, &total, &totalFree)) return lastWin32Error(p);
  // freeToCaller is what the caller may use under any disk quota, matching f_bavail on POSIX. Both
  // values are already in bytes.
  return static_cast<double>(kind == 1 ? freeToCaller.QuadPart : total.QuadPart);
}

std::string currentFolder() {
  // The first call, with size 0, returns the length including the terminating null. The second
  // returns it without the null, so the resize drops the null: "C:\Work" gives 8, then 7.
  DWORD n = ::GetCurrentDirectoryA(0, nullptr);
  if (n == 0) return "";
  std::string buf(n, '\0');
  n = ::GetCurrentDirectoryA(n, buf.data());
  buf.resize(n);
  return buf;
}

rt::Status changeFolder(std::string_view path) {
  std::string p(path);
  if (!::SetCurrentDirectoryA(p.c_str())) return lastWin32Error(p);
  return rt::Status::ok();
}

std::string tempFolder() {
  char buf[MAX_PATH + 1];
  DWORD n = ::GetTempPathA(sizeof buf, buf);
  // A result above MAX_PATH means the buffer was too small, and that case falls back to ".".
  if (n == 0 || n > MAX_PATH) return ".";
  std::string t(buf, n);
  // A trailing separator is dropped, but a three-character root such as "C:\" keeps it.
  if (t.size() > 3 && (t.back() == '\\' || t.back() == '/')) t.pop_back();  // keep "C:\" whole
  return t;
}

rt::Result<std::string> createTempFile(std::string_view folder, std::string_view prefix) {
  std::string dir = folder.empty() ? tempFolder() : std::string(folder);
  // A backslash is added unless the folder already ends in either separator.
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  // A name made of the prefix, the process id and a counter, created only when it is free,
  // so two processes never get the same file.
  static unsigned counter = 0;
  const unsigned long pid = ::GetCurrentProcessId();
  for (int attempt = 0; attempt < 10000; ++attempt) {
    char tail[32];
    ++counter;
    // The tail is 5 hex digits of the pid's low 20 bits, 4 hex digits of counter plus tick count,
    // and ".TMP". Pid 0x1A2B with low bits 0x00FF gives "01A2B00FF.TMP".
    std::snprintf(tail, sizeof tail, "%05lX%04X.TMP", pid & 0xFFFFF, (counter + ::GetTickCount()) & 0xFFFF);
    std::string name = dir + std::string(prefix) + tail;
    // CREATE_NEW fails when the name exists, so an existing file is never opened or truncated.
    HANDLE h = ::CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      ::CloseHandle(h);
      return name;
    }
    DWORD err = ::GetLastError();
    // Only "already exists" leads to another name; any other error is returned at once.
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) return statusFromWin32(err, name);
  }
  // When all 10000 attempts found their name taken, the result is a file-exists error naming the
  // folder and prefix.
  return statusFromWin32(ERROR_FILE_EXISTS, dir + std::string(prefix));
}

}  // namespace os
