// The running processes of this computer, read from /proc, and asking one of them to end.
// These stand in for the Windows management service's process list (Win32_Process). On Windows
// (process_list_win32.cpp) the list is a Toolhelp snapshot: the name is the program file's name,
// the user id its owner account's relative id, the start its creation time, and a stop is
// TerminateProcess, only of a process whose owner is this process's own account.
//
// A process's name is the name of the program file it was started from, as the user would
// see it in a listing: the kernel keeps the first 15 bytes of that name (/proc/<pid>/comm);
// when it has all 15 and the base name of the first argument begins with them, that base name
// is taken whole (a long name); otherwise the kernel's name stands (a script started through
// its "#!" line has the interpreter as first argument but its own name as the kernel's, and a
// program may rewrite its first argument, as "sshd: user@pts/0" does). A program started through
// a symbolic link carries the link's name. Kernel threads (no program file) and processes
// that have ended but are not yet collected (zombies) are not listed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/status.h"

namespace os {

struct ProcessEntry {
  long pid = 0;
  std::string name;              // see above
  std::string executablePath;    // the program file (/proc/<pid>/exe; "" when not readable)
  long uid = -1;                 // the real user id
  std::uint64_t startTicks = 0;  // start time in clock ticks after boot: with the pid, the process's identity
};

// Every listed process, in pid order. An entry whose files vanish while being read (the
// process ended) is skipped. Fails only when /proc itself cannot be read.
rt::Result<std::vector<ProcessEntry>> listProcesses();

// The real user id of this process.
long currentUserId();

// How a stop ended.
enum class StopOutcome {
  Ended,         // it ended after the request to end (SIGTERM)
  Killed,        // it did not end within the grace period and was ended (SIGKILL)
  Gone,          // it was no longer there (or its pid now names another process)
  Refused,       // the system refused the signal (another user's process)
  StillRunning,  // not even SIGKILL ended it within the grace period (stuck in the kernel)
};

// Asks the process to end (SIGTERM), waits up to `graceMs` for it to end, then ends it
// (SIGKILL) and waits up to `graceMs` again. The entry's pid and start time must still name
// the same process: a pid reused meanwhile by another process is never signalled (a pidfd
// holds the process while it is checked and signalled, where the kernel offers one).
StopOutcome stopProcess(const ProcessEntry& process, int graceMs);

}  // namespace os
