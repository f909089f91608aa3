// The process routines over /proc and signals.
#include "lib/os/processes.h"

#include <span>

#include "lib/errors/error_log.h"
#include "platform/os/system_info.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/objects.h"
#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace los {

namespace {

// The Win32_Process.Terminate() answers the callers compare with "0".
constexpr int kTerminated = 0;
constexpr int kTerminateDenied = 2;
constexpr int kTerminateFailed = 8;

// Ended, Killed and Gone all answer 0, so a process that had already ended still counts as
// terminated. Refused answers 2 and StillRunning answers 8.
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
  // This is reached only with a value outside the listed outcomes, which counts as a failure.
  return kTerminateFailed;
}

// The list failure, written to the error log as the Windows service's failures were.
void logFailure(const rt::Status& status) {
  rt::ErrorRecord record = rt::ErrorRecord::make(rt::ErrorCode::Open, "PROCESS", 1, "ExecQuery");
  record.osCode = status.osCode();
  record.fileName = "/proc";
  // The CP850 prefix is followed by the platform's own message for the failure.
  record.description = "Lista de processos indisponível: "_cp850.str() + status.message();
  err::writeErrorLog(record);
}

// The process objects of PROCESS_WIN32_LISTA. The process they stand for is kept on the C++
// side, out of reach of the caller: assigning :ProcessId never redirects :Terminate().
class ProcessObject : public rt::Instance {
 public:
  using rt::Instance::Instance;
  // This is empty for any object not filled in by processObject, and then Terminate() answers 8
  // without signalling anything.
  std::optional<os::ProcessEntry> process;
};

// Registers the class with its three properties and their defaults. The factory builds
// ProcessObject, so processObject can attach the entry after rt::newInstance.
const rt::ClassRegistration kProcessClass([] {
  rt::ClassDef c{std::string(kProcessClassName)};
  c.var("Name", rt::Value("")).var("ProcessId", rt::Value(0)).var("ExecutablePath", rt::Value(""));
  c.factory([](rt::ClassRef cls) { return std::make_shared<ProcessObject>(std::move(cls)); });
  c.method("Terminate", [](rt::Instance& self, std::span<rt::Value>) {
    // An instance of another C++ type gives nullptr here, so Terminate() answers 8 instead of
    // reading a field it does not have.
    auto* object = dynamic_cast<ProcessObject*>(&self);
    return rt::Value(object && object->process ? terminateProcess(*object->process) : kTerminateFailed);
  });
  return c;
});

rt::Value processObject(const os::ProcessEntry& p) {
  rt::Value object = rt::newInstance(kProcessClassName);
  auto* made = dynamic_cast<ProcessObject*>(rt::instanceOf(object));
  // When the instance is not a ProcessObject, the caller gets nil instead of an object that cannot
  // terminate anything.
  if (!made) return {};
  // The entry is stored apart from the properties set below, so only the copy in the object
  // decides which process Terminate() stops.
  made->process = p;
  made->var("Name") = rt::Value(p.name);
  made->var("ProcessId") = rt::Value(p.pid);
  made->var("ExecutablePath") = rt::Value(p.executablePath);
  return object;
}

}  // namespace

int terminateProcess(const os::ProcessEntry& process) {
  // Only the user's own processes, and never this program itself.
  if (process.pid == os::processId() || process.uid != os::currentUserId()) return kTerminateDenied;
  // stopProcess waits up to kStopGraceMs after asking the process to end, and its outcome becomes
  // 0 or 8 as mapped in terminateResult.
  return terminateResult(os::stopProcess(process, kStopGraceMs));
}

// Both sides are upper-cased and wanted is trimmed. For example, "AmpliarTeste" and "
// ampliarteste.exe " give "AMPLIARTESTE" and "AMPLIARTESTE.EXE". The second ends in .EXE and is
// longer than 4, so it is stripped to "AMPLIARTESTE", which matches. A bare ".EXE" is not longer
// than 4, so it matches nothing.
bool processNameMatches(std::string_view processName, std::string_view wantedIn) {
  const std::string wanted = rt::upper(rt::alltrim(wantedIn));
  const std::string name = rt::upper(processName);
  // A name that is blank after trimming matches no process at all.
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
  // Matching entries are moved out of the full list, which is not used afterwards.
  for (os::ProcessEntry& p : all.value())
    if (processNameMatches(p.name, name)) found.push_back(std::move(p));
  return found;
}

rt::Value processList(std::string_view name) {
  RT_FRAME("HBWINCRV", "PROCESS_WIN32_LISTA");
  auto found = findProcesses(name);
  // nil is returned only when the list could not be read. No match gives an empty array.
  if (!found) return {};
  rt::Value list = rt::Value::array();
  for (const os::ProcessEntry& p : *found) list.arr().push_back(processObject(p));
  return list;
}

rt::Value processRunning(std::string_view name) {
  RT_FRAME("HBWINCRV", "PROCESS_WIN32_RUN");
  auto found = findProcesses(name);
  if (!found) return {};
  // Like processList, this gives nil on a failed read and false when the name matches no process.
  return rt::Value(!found->empty());
}

rt::Value processKill(const rt::Value& nameValue) {
  RT_FRAME("HBWINCRV", "PROCESS_WIN32_KILL");
  // Never every process: without a name nothing is stopped.
  if (!nameValue.isText() || rt::alltrim(nameValue.text()).empty()) return {};
  auto found = findProcesses(nameValue.text());
  if (!found) return {};
  // These are read once and use the same test as terminateProcess. Skipping such processes here
  // keeps their answer of 2 from becoming the final result.
  const long self = os::processId();
  const long user = os::currentUserId();
  std::optional<int> last;
  for (const os::ProcessEntry& p : *found) {
    if (p.pid == self || p.uid != user) continue;  // not ours to stop: not counted either
    last = terminateProcess(p);
  }
  // Only the last stop decides the answer, so an earlier failure is hidden when the last stop
  // succeeds. With no process of this user matched, the answer is false.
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
