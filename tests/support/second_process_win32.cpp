// Windows has no fork(): a second process cannot start with this one's open tables, so the
// cases that need one are left out of the Windows build by name (AMPLIAR_SKIPPED_CASES in
// cmake/windows.cmake; the locks between two real processes are checked there by
// tests/windows/end_to_end.py). A case that reaches these anyway fails, saying why, rather
// than passing on a lock nobody held.
#include <gtest/gtest.h>

#include "tests/support/second_process.h"

namespace testsupport {

namespace {
constexpr const char* kNoFork =
    "a second process made by fork(), which Windows has not: this case belongs in AMPLIAR_SKIPPED_CASES";
}

Holder::Holder(const std::function<bool()>&) { ADD_FAILURE() << kNoFork; }

Holder::~Holder() = default;

void Holder::release() {}

int inChild(const std::function<int()>&) {
  ADD_FAILURE() << kNoFork;
  return 99;
}

}  // namespace testsupport
