/*
 * Each folder comes from its environment variable when that is set and not empty, else from the
 * macro fixed when the tests were configured.
 */
#include "tests/support/paths.h"

#include <cstdlib>

namespace testsupport {

namespace {
std::string fromEnv(const char* name, const char* configured) {
  const char* v = std::getenv(name);
  return v && *v ? v : configured;
}
}  // namespace

std::string sourceDir() { return fromEnv("AMPLIAR_SOURCE", AMPLIAR_SOURCE_DIR); }
std::string buildDir() { return fromEnv("AMPLIAR_BUILD", AMPLIAR_BUILD_DIR); }

}  // namespace testsupport
