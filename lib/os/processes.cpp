// The process routines over /proc and signals.
#include "lib/os/processes.h"

#include <span>

#include "lib/errors/error_log.h"
#include "platform/os/system_info.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace los {

namespace {

// The Win32_Process.Terminate() answers the callers compare with "0".
constexpr int kTerminated = 0;
constexpr int kTerminateDenied = 2;
constexpr int kTerminateFailed = 8;

int terminateResult(os::StopOutcome outcome) {
  switch (outcome) {
    case os::StopOutcome::Ended:
    case os::StopOutcome::Killed:
    case os::StopOutcome::Gone:
      return kTerminated;
    case os::StopOutcome::Refused:
      return kTerminateDenied;
    case os::StopOutcome::StillRunning:
      return kTerminateFailed;
  }
  return kTerminateFailed;
}

// The list failure, written to the error log as the Windows service's failures were.
void logFailure(const rt::Status& status) {
  rt::ErrorRecord record = rt::ErrorRecord::make(rt::ErrorCode::Open, "PROCESS", 1, "ExecQuery");
  record.osCode = status.osCode();
  record.fileName = "/proc";
  record.description = "Lista de processos indisponível: "_cp850.str() + status.message();
  err::writeErrorLog(record);
}

}  // namespace

bool processNameMatches(std::string_view processName, std::string_view wantedIn) {
  const std::string wanted = rt::upper(rt::alltrim(wantedIn));
  const std::string name = rt::upper(processName);
  if (wanted.empty()) return false;
  if (name == wanted) return true;
  constexpr std::string_view kExe = ".EXE";
  return wanted.size() > kExe.size() && wanted.ends_with(kExe) &&
         name == wanted.substr(0, wanted.size() - kExe.size());
}

std::optional<std::vector<os::ProcessEntry>> findProcesses(std::string_view name) {
  auto all = os::listProcesses();
  if (!all) {
    logFailure(all.status());
    return std::nullopt;
  }
  std::vector<os::ProcessEntry> found;
  for (os::ProcessEntry& p : all.value())
    if (processNameMatches(p.name, name)) found.push_back(std::move(p));
  return found;
}

rt::Value processList(std::string_view name) {
  RT_FRAME("HBWINCRV", "PROCESS_WIN32_LISTA");
  auto found = findProcesses(name);
  if (!found) return {};
  rt::Value list = rt::Value::array();
  for (const os::ProcessEntry& p : *found) {
    rt::Value h = rt::Value::hash();
    h.hsh().set(rt::Value("Name"), rt::Value(p.name));
    h.hsh().set(rt::Value("ProcessId"), rt::Value(p.pid));
    h.hsh().set(rt::Value("ExecutablePath"), rt::Value(p.executablePath));
    list.arr().push_back(std::move(h));
  }
  return list;
}

rt::Value processRunning(std::string_view name) {
  RT_FRAME("HBWINCRV", "PROCESS_WIN32_RUN");
  auto found = findProcesses(name);
  if (!found) return {};
  return rt::Value(!found->empty());
}

rt::Value processKill(const rt::Value& nameValue) {
  RT_FRAME("HBWINCRV", "PROCESS_WIN32_KILL");
  // Never every process: without a name nothing is stopped.
  if (!nameValue.isText() || rt::alltrim(nameValue.text()).empty()) return {};
  auto found = findProcesses(nameValue.text());
  if (!found) return {};
  const long self = os::processId();
  const long user = os::currentUserId();
  std::optional<int> last;
  for (const os::ProcessEntry& p : *found) {
    if (p.pid == self || p.uid != user) continue;
    last = terminateResult(os::stopProcess(p, kStopGraceMs));
  }
  return rt::Value(last.has_value() && *last == kTerminated);
}

namespace {

const rt::RoutineRegistration kRoutines{
    {"PROCESS_WIN32_LISTA", [](std::span<rt::Value> a) { return processList(rt::arg(a, 0).textOr("")); }},
    {"PROCESS_WIN32_RUN", [](std::span<rt::Value> a) { return processRunning(rt::arg(a, 0).textOr("")); }},
    {"PROCESS_WIN32_KILL", [](std::span<rt::Value> a) { return processKill(rt::arg(a, 0)); }},
};

}  // namespace

}  // namespace los
