// Host name, login name, environment, executable path and random numbers on POSIX.
#include "platform/os/system_info.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <string>

namespace os {

std::string hostName() {
  char buf[HOST_NAME_MAX + 1] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  return std::string(buf);
}

std::string loginName() {
  // What the login set for this session, then the effective user's entry of the password
  // database (a service or a cron job may have neither variable).
  for (const char* variable : {"USER", "LOGNAME"})
    if (auto user = environment(variable); user && !user->empty()) return *user;
  struct passwd pw;
  struct passwd* found = nullptr;
  char scratch[4096];
  if (::getpwuid_r(::geteuid(), &pw, scratch, sizeof scratch, &found) == 0 && found != nullptr)
    return std::string(found->pw_name);
  return {};
}

std::optional<std::string> environment(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::string executablePath() {
  char buf[PATH_MAX + 1];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<std::size_t>(n));
}

int randomInt(int low, int high) {
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> pick(low, high);
  return pick(generator);
}

long processId() { return static_cast<long>(::getpid()); }

}  // namespace os
