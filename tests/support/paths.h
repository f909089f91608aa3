// Where the tests find the source tree (fixtures, tools) and the build tree (the programs).
#pragma once

#include <string>

namespace testsupport {

// AMPLIAR_SOURCE / AMPLIAR_BUILD from the environment when set, else the folders the tests
// were configured with.
std::string sourceDir();
std::string buildDir();

}  // namespace testsupport
