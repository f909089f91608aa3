// Runs the built `ampliar` as a user would, for the end-to-end tests.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

struct RunResult {
  int exitCode = -1;  // -1: it did not exit normally (killed, or past the two-minute limit)
  std::string out, err;
};

// Runs build/ampliar with `args` in `folder`, `keys` on its standard input (printf escapes
// allowed), standard output and error kept beside the folder.
RunResult runAmpliar(const std::filesystem::path& folder, const std::string& args, const std::string& keys);
// The same for another program of the build folder ("taxa", "rodar").
RunResult runBuiltProgram(const std::string& program, const std::filesystem::path& folder, const std::string& args,
                          const std::string& keys);

}  // namespace testsupport
