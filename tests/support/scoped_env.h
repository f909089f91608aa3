// An environment variable set or unset for the life of the object, then put back as it was.
#pragma once

#include <optional>
#include <string>

namespace testsupport {

class ScopedEnv {
 public:
  explicit ScopedEnv(std::string name);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  // Sets the variable; nullptr unsets it.
  void set(const char* value);

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace testsupport
