/*
 * The constructor records whether and how the variable was set, and the destructor passes that
 * back to set. A variable that was unset is therefore unset again rather than left empty.
 */
#include "tests/support/scoped_env.h"

#include <cstdlib>

namespace testsupport {

ScopedEnv::ScopedEnv(std::string name) : name_(std::move(name)) {
  if (const char* v = std::getenv(name_.c_str())) saved_ = v;
}

ScopedEnv::~ScopedEnv() { set(saved_ ? saved_->c_str() : nullptr); }

void ScopedEnv::set(const char* value) {
#ifdef _WIN32
  ::_putenv_s(name_.c_str(), value != nullptr ? value : "");  // "" removes the variable
#else
  if (value != nullptr)
    ::setenv(name_.c_str(), value, 1);
  else
    ::unsetenv(name_.c_str());
#endif
}

}  // namespace testsupport
