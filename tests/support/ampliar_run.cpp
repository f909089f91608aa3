/*
 * Builds one shell line that enters the folder, pipes the keys through printf into the program
 * under a 120-second timeout and sends standard output and error to two files beside the folder.
 * It then reads both files back into the result and deletes them. runAmpliar is the same call with
 * the program fixed to "ampliar".
 */
#include "tests/support/ampliar_run.h"

#include <sys/wait.h>

#include <cstdlib>

#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

RunResult runAmpliar(const std::filesystem::path& folder, const std::string& args, const std::string& keys) {
  return runBuiltProgram("ampliar", folder, args, keys);
}

RunResult runBuiltProgram(const std::string& program, const std::filesystem::path& folder, const std::string& args,
                          const std::string& keys) {
  // For a folder /tmp/abc the files are /tmp/abc.out and /tmp/abc.err, so they never show up in a
  // listing of the folder itself.
  const std::filesystem::path outFile = folder.parent_path() / (folder.filename().string() + ".out");
  const std::filesystem::path errFile = folder.parent_path() / (folder.filename().string() + ".err");
  // The keys sit inside printf's single-quoted format, so escapes such as \033 or \r become real
  // bytes; args are pasted in unquoted, so callers quote each expression themselves.
  const std::string cmd = "cd '" + folder.string() + "' && printf '" + keys + "' | timeout 120 '" + buildDir() +
                          "/" + program + "' " + args + " >'" + outFile.string() + "' 2>'" + errFile.string() + "'";
  const int status = std::system(cmd.c_str());
  RunResult r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = readFile(outFile);
  r.err = readFile(errFile);
  // Beside the temporary folder, not in it: removed here, or every run would leave two files.
  std::error_code ignored;
  std::filesystem::remove(outFile, ignored);
  std::filesystem::remove(errFile, ignored);
  return r;
}

}  // namespace testsupport
