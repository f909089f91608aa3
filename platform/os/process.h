// Starting other programs: always from an argument vector handed to the program as it is, never
// pasted into a command interpreter's line. Only runCommandLine() gives a whole line to the
// interpreter, for the routines whose job is to run a command line they were given.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/status.h"

namespace os {

using ArgumentList = std::vector<std::string>;
using EnvironmentAdditions = std::vector<std::pair<std::string, std::string>>;

// On Windows each program gets its arguments as one line made by windowsCommandLine(), never
// through cmd.exe; "/dev/null" below is the NUL device, a session of its own a process group
// without a console window, "looked up in PATH" also tries PATHEXT's extensions (.COM, .EXE...),
// and the ending signal is the exit code the program was stopped with.

// Runs argv[0] (looked up in PATH when it has no "/") with the given arguments, sharing this
// program's console (standard input, output and error), and waits for it to end. While it runs
// this program ignores Ctrl+C and Ctrl+\ (the child receives them), as a command prompt does.
// Returns the exit code, or 128 + the signal that ended it. A program that cannot be started is
// a failed Result (NotFound os code 2, AccessDenied 5, bad executable format 11...).
rt::Result<int> runAndWait(const ArgumentList& argv, const EnvironmentAdditions& environment = {});

// Runs argv[0] in a session of its own with `input` on its standard input (through a pipe)
// and its output on /dev/null, and waits up to `timeoutMs` for it to end (a program still
// running then is stopped). Returns its exit code; a failed Result when it cannot be started
// or did not end in time.
rt::Result<int> runWithInput(const ArgumentList& argv, std::string_view input, int timeoutMs);

// Runs argv[0] in a session of its own with standard input on /dev/null, collects what it
// writes on its standard output and error (each kept up to kCapturedLimit bytes; the rest is
// read and dropped so the program never blocks), and waits up to `timeoutMs` for it to end (a
// program still running then is stopped). A failed Result when it cannot be started (NotFound
// os code 2 for a program that is not there) or did not end in time.
inline constexpr std::size_t kCapturedLimit = 1 << 20;
struct Captured {
  int exitCode = 0;
  std::string output;
  std::string errors;
};
rt::Result<Captured> runAndCapture(const ArgumentList& argv, int timeoutMs,
                                   const EnvironmentAdditions& environment = {});

// Starts argv[0] in a session of its own with standard input and output on /dev/null and does
// not wait for it. If it ends within `watchMs` milliseconds its exit code is reported
// (`ended` true); otherwise it is left running (`ended` false) and reaped by a later call.
struct Started {
  bool ended = false;
  int exitCode = 0;
};
rt::Result<Started> startDetached(const ArgumentList& argv, int watchMs = 0);

// The full path of the program `name` found in PATH ("" when none). A name with a "/" is
// returned as is when it names an executable file.
std::string findProgram(std::string_view name);
// The folders of PATH in their order, split at this host's separator (":", ";" on Windows), each trimmed of
// blanks; empty entries left out.
std::vector<std::string> pathFolders();
// True for an existing regular file this process may execute.
bool isExecutableFile(std::string_view path);

// The host's command interpreter: COMSPEC when it names an executable file here, else the
// system shell /bin/sh (cmd.exe in the system folder on Windows). Its switch for "run this
// line" is "-c" ("/c" on Windows, where the line goes to it as written, its own rules reading it).
std::string commandInterpreter();
// Runs a whole command line through commandInterpreter() and waits (see runAndWait).
rt::Result<int> runCommandLine(std::string_view commandLine, const EnvironmentAdditions& environment = {});

// The same with the program's standard output and error discarded (sent to the null device),
// as a line ending in ">nul" does on the system's interpreter.
rt::Result<int> runCommandLineQuietly(std::string_view commandLine);

// The arguments of a Windows-style parameter text, split as programs there split their command
// line: blanks separate, double quotes group (and are removed), "\"" inside quotes is a quote.
ArgumentList splitParameters(std::string_view parameters);

// The command line from which a Windows program's runtime (and CommandLineToArgvW) reads back
// exactly `argv`: what CreateProcess is handed on Windows, since a program there receives one
// line, not a vector.
std::string windowsCommandLine(const ArgumentList& argv);

}  // namespace os
