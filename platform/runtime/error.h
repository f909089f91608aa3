// Run-time failures: the ErrorRecord, the one installed handler, and the quit path.
//
// Platform operations (table store, files, evaluation) raise an ErrorRecord to the handler,
// which answers: retry the operation, let it take its default (it fails softly), give a
// substitute value (0 for a division by zero), or end the run. Ending the run throws
// QuitRequest, which unwinds to main(); main runs the shutdown and exits with its code.
// Until the application installs its handler, the default one prints a one-line summary on
// standard error and quits with exit code 1, as the platform does without an application
// handler.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/runtime/status.h"
#include "platform/runtime/value.h"

namespace rt {

// Generic codes of the error record.
enum class ErrorCode : int {
  Unspecified = 0,
  Argument = 1,
  Bound = 2,
  StringOverflow = 3,
  NumericOverflow = 4,
  ZeroDivisor = 5,
  Numeric = 6,
  Syntax = 7,
  TooComplex = 8,
  MemoryLow = 11,
  UndefinedRoutine = 12,
  NoMethod = 13,
  NoVariable = 14,
  NoAlias = 15,
  NoExportedVariable = 16,
  AliasIllegal = 17,
  AliasDuplicate = 18,
  Create = 20,
  Open = 21,
  Close = 22,
  Read = 23,
  Write = 24,
  Print = 25,
  Unsupported = 30,
  Limit = 31,
  Corruption = 32,
  DataType = 33,
  DataWidth = 34,
  NoTable = 35,
  NotIndexed = 36,
  ShareExclusive = 37,
  Unlocked = 38,
  ReadOnly = 39,
  AppendLock = 40,
  Lock = 41,
};

// The platform's Portuguese text of a generic code ("" for codes without one), code page 850.
std::string genericDescription(int genCode);

// Operating-system codes the rules and messages use (Windows numbering, which the system's
// logs and dialogs speak; platform/os maps the host's errors onto them).
namespace oscode {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kSharingViolation = 32;
inline constexpr int kLockViolation = 33;
inline constexpr int kHandleEof = 38;
inline constexpr int kFileExists = 80;
inline constexpr int kDiskFull = 112;
}  // namespace oscode

struct ErrorRecord {
  int genCode = 0;
  int osCode = 0;
  std::string subsystem;
  int subCode = 0;
  std::string operation;
  std::string fileName;
  std::string description;
  bool canDefault = false;
  bool canRetry = false;
  bool canSubstitute = false;
  Array args;
  int severity = 2;
  int tries = 0;
  Value cargo;
  std::string moduleName;
  std::string procName;
  int procLine = 0;

  // A record with the generic description and the raiser's position from the call frames.
  static ErrorRecord make(ErrorCode code, std::string_view subsystem, int subCode,
                          std::string_view operation = "");
  // One line: "Error BASE/1449  Erro de sintaxe: <operation>" style summary.
  std::string summary() const;
};

struct HandlerAnswer {
  enum Kind { Retry, Default, Substitute } kind = Default;
  Value value;
  static HandlerAnswer retry() { return {Retry, {}}; }
  static HandlerAnswer fallBack() { return {Default, {}}; }
  static HandlerAnswer substitute(Value v) { return {Substitute, std::move(v)}; }
};

using ErrorHandler = std::function<HandlerAnswer(ErrorRecord&)>;

// Installs the one handler; returns the previous one. An empty handler restores the default.
ErrorHandler installErrorHandler(ErrorHandler handler);
// Hands the record to the installed handler. The handler may end the run (QuitRequest).
// An answer the record does not allow (retry without canRetry...) is taken as "default".
HandlerAnswer raiseError(ErrorRecord& record);

// The exception of the quit path: unwinds to main(), which runs the shutdown and exits.
struct QuitRequest {
  int exitCode = 1;
};
[[noreturn]] void quit(int exitCode);

// The exit code set so far (ERRORLEVEL); main() exits with it.
int exitCode();
void setExitCode(int code);

// The retry loop of every platform operation, written once: runs `attempt` until it gives a
// good Status, handing each failure to `raise`, which turns it into an ErrorRecord for the
// handler and tells whether the handler asked for a retry. True when the attempt succeeded;
// false when the handler chose anything else (the caller then takes its default).
bool retryUntilOk(const std::function<Status()>& attempt, const std::function<bool(const Status&)>& raise);

// Raises `record` until `attempt` succeeds or the handler says otherwise. `attempt` returns
// true on success and may update the record (osCode, description) when it fails.
// Returns true when the operation succeeded, false when the handler chose the default.
bool raiseUntilDone(ErrorRecord& record, const std::function<bool(ErrorRecord&)>& attempt);

}  // namespace rt
