// The process's standard streams as the text console uses them: whether they are terminals,
// reading input bytes with a time-out, and handing a print job to the system's print spooler.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/status.h"

namespace os {

bool stdinIsTerminal();
bool stdoutIsTerminal();
// True once the terminal on standard input has hung up (its window closed, its connection
// lost), even when the hang-up signal never reached this process.
bool stdinHungUp();

// The lock keys of the Linux virtual console standard input is on: which of Scroll, Num and
// Caps Lock are on (the console's keyboard flags). nullopt anywhere else: a terminal emulator,
// a remote session or a multiplexer does not tell its lock keys to the programs it runs.
struct LockKeys {
  bool scroll = false;
  bool num = false;
  bool caps = false;
};
std::optional<LockKeys> consoleLockKeys();

enum class StdinRead { Bytes, TimedOut, EndOfInput };
// Waits up to `timeoutMs` (-1: without limit) for standard input and appends what is there
// (at most a few kilobytes) to `bytes`. EndOfInput once the input is closed or unreadable.
StdinRead readStdin(std::string& bytes, int timeoutMs);

// Writes bytes to standard output / standard error at once (unbuffered by the C library).
void writeStdout(std::string_view bytes);
void writeStderr(std::string_view bytes);

// Hands a print job to the system's print spooler ("lp", queue named after the port, or the
// default queue for "PRN" and "LPT1"; a port connected to a network printer uses the queue
// named after the share). The port name is passed as an argument, never through
// a command interpreter. NotFound when the machine has no spooler.
rt::Status spoolPrintJob(std::string_view port, std::string_view bytes);

// The spooler program the ports' jobs would go through when this machine lacks it, "" when it
// has one: Linux's is "lp", looked for on PATH; Windows' is the system's own (winspool), always
// there. A report to a port is not begun without one, since it would be lost in silence.
std::string missingPrintSpooler();

}  // namespace os
