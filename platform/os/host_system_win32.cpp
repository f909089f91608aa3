// The operating system's name and version, the open-file limit and the network domain on Windows.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/os/host_system.h"

namespace os {

std::string systemNameVersion() {
  // GetVersionEx answers with the version the program was made for; the kernel's own numbers
  // come from RtlGetVersion.
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  auto get = ntdll ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")))
                   : nullptr;
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!get || get(&v) != 0) return "";
  char buf[64];
  std::snprintf(buf, sizeof buf, "Windows %lu.%lu.%lu", v.dwMajorVersion, v.dwMinorVersion, v.dwBuildNumber);
  return buf;
}

// Windows sets no per-session limit of open files a program could read.
long openFileLimit() { return 0; }

std::string networkDomain() {
  char buf[256];
  DWORD size = sizeof buf;
  if (::GetComputerNameExA(ComputerNameDnsDomain, buf, &size) && size > 0) return std::string(buf, size);
  return "";
}

}  // namespace os
