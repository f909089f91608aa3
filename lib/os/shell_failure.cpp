/*
 * Runs `attempt` once and returns true if it succeeds. On failure it raises a retryable,
 * defaultable FILE_SYS error record carrying the OS code. The handler's first round reuses that
 * failed status instead of calling `attempt` again, and each later round retries and refreshes the
 * record's OS code.
 */
#include "lib/os/shell_failure.h"

#include <string>

namespace los {

bool runOrRaise(rt::ErrorCode code, std::string_view operation, std::string_view file,
                const std::function<rt::Status()>& attempt) {
  rt::Status first = attempt();
  if (first.isOk()) return true;
  rt::ErrorRecord record = rt::ErrorRecord::make(code, "FILE_SYS", static_cast<int>(code), operation);
  record.fileName = std::string(file);
  record.osCode = first.osCode();
  record.canRetry = true;
  record.canDefault = true;
  bool firstRound = true;
  return rt::raiseUntilDone(record, [&](rt::ErrorRecord& r) {
    rt::Status s = firstRound ? first : attempt();
    firstRound = false;
    r.osCode = s.osCode();
    return s.isOk();
  });
}

}  // namespace los
