// PROCESS_WIN32_LISTA, PROCESS_WIN32_RUN and PROCESS_WIN32_KILL: the running programs by
// executable name.
//
// On this host the processes come from /proc (platform/os/process_list.h). A process matches
// a name when its program name equals it without regard to case; a name ending in ".EXE" also
// matches the same name without that extension, as the system's programs are called "X.EXE"
// on Windows and "x" here. The list is a list of process objects (class kProcessClassName)
// with the properties of the Windows process objects the callers read, Name, ProcessId and
// ExecutablePath, and the method Terminate(), which answers as the Windows method does: 0 when
// the process ended (or was already gone), 2 when it is not ours to stop, 8 when it would not end.
//
// Stopping asks each process to end (SIGTERM), and ends it (SIGKILL) when it has not ended
// within kStopGraceMs. Only processes of the user running this program are stopped, and never
// this program itself. The process is held by its pid and start time (a pidfd where the kernel
// offers one), so a pid reused by another process meanwhile is never signalled.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/process_list.h"
#include "platform/runtime/value.h"

namespace los {

inline constexpr int kStopGraceMs = 3000;
inline constexpr std::string_view kProcessClassName = "Win32_Process";

// Terminate() of a process object, and each stop of PROCESS_WIN32_KILL: 0, 2 or 8 (see above).
int terminateProcess(const os::ProcessEntry& process);

// Whether a process called `processName` answers to `wanted`.
bool processNameMatches(std::string_view processName, std::string_view wanted);

// The matching processes; nothing when the process list cannot be read (logged in ERRO.LOG).
std::optional<std::vector<os::ProcessEntry>> findProcesses(std::string_view name);

// PROCESS_WIN32_LISTA: the list of process objects, or nil on error.
rt::Value processList(std::string_view name);
// PROCESS_WIN32_RUN: true when a matching process runs; nil on error.
rt::Value processRunning(std::string_view name);
// PROCESS_WIN32_KILL: nil without a name (or a blank one) and on error; otherwise whether the
// last stop succeeded (false when no process of this user matched).
rt::Value processKill(const rt::Value& name);

}  // namespace los
