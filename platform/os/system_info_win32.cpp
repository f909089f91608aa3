// Computer and account names, environment, executable path and random numbers on Windows.
#include <windows.h>

#include <cstdlib>
#include <random>
#include <string>

#include "platform/os/system_info.h"

namespace os {

std::string hostName() {
  char buf[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof buf;
  if (!::GetComputerNameA(buf, &size)) return {};
  return std::string(buf, size);
}

std::string loginName() {
  char buf[257];
  DWORD size = sizeof buf;
  if (::GetUserNameA(buf, &size) && size > 1) return std::string(buf, size - 1);  // size counts the NUL
  if (auto user = environment("USERNAME"); user && !user->empty()) return *user;
  return {};
}

std::optional<std::string> environment(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::string executablePath() {
  char buf[MAX_PATH * 4];
  DWORD n = ::GetModuleFileNameA(nullptr, buf, sizeof buf);
  if (n == 0 || n >= sizeof buf) return {};
  return std::string(buf, n);
}

int randomInt(int low, int high) {
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> pick(low, high);
  return pick(generator);
}

long processId() { return static_cast<long>(::GetCurrentProcessId()); }

}  // namespace os
