// Starting programs on Windows with CreateProcess: the argument vector becomes the one command
// line a Windows program receives (windowsCommandLine), never a line for cmd.exe; only
// runCommandLine hands a whole line to the interpreter. The child inherits exactly the
// standard handles it is given (a handle list), nothing else this program has open.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/os_error.h"
#include "platform/os/paths.h"
#include "platform/os/process.h"
#include "platform/os/system_info.h"
#include "platform/os/win32_text.h"

namespace os {

namespace {

using win32::Handle;

constexpr int kBadFormat = 11;  // the system's code of an executable it cannot run
constexpr int kInvalidArgument = 87;

rt::Status noProgram() { return rt::Status::error(rt::Status::Kind::NotFound, 2, "no program given"); }

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool hasSeparator(std::string_view name) {
  return name.find_first_of("\\/") != std::string_view::npos || (name.size() >= 2 && name[1] == ':');
}

// The extensions a program file may have, from PATHEXT (".COM;.EXE;.BAT;.CMD" when unset).
std::vector<std::string> programExtensions() {
  std::string list = environment("PATHEXT").value_or("");
  if (list.empty()) list = ".COM;.EXE;.BAT;.CMD";
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string ext = upper(list.substr(start, end - start));
    if (ext.size() > 1 && ext[0] == '.') out.push_back(ext);
    start = end + 1;
  }
  return out;
}

std::string extensionOf(std::string_view path) {
  const std::size_t name = fileNameStart(path);
  const std::size_t dot = path.rfind('.');
  return dot == std::string_view::npos || dot < name ? "" : upper(std::string(path.substr(dot)));
}

bool isPlainFile(const std::string& path) {
  const DWORD a = ::GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// `path` itself when it names a program file, else `path` with the first extension of
// PATHEXT that names one (when it has no extension of its own); "" when none does.
std::string programFileAt(const std::string& path) {
  if (isExecutableFile(path)) return path;
  if (!extensionOf(path).empty()) return "";
  for (const std::string& ext : programExtensions())
    if (isPlainFile(path + ext)) return path + ext;
  return "";
}

// Batch files run inside cmd.exe, which reads their arguments with its own rules: an argument
// holding one of these could end the command or start another, and no quoting is safe from it.
bool isBatchFile(const std::string& path) {
  const std::string ext = extensionOf(path);
  return ext == ".BAT" || ext == ".CMD";
}
bool safeForBatch(const ArgumentList& argv) {
  for (std::size_t i = 1; i < argv.size(); ++i)
    if (argv[i].find_first_of("\"%^&|<>!()\r\n") != std::string::npos) return false;
  return true;
}

rt::Result<std::string> resolveProgram(const ArgumentList& argv) {
  if (argv.empty() || argv[0].empty()) return noProgram();
  std::string found = findProgram(argv[0]);
  if (found.empty()) {
    if (hasSeparator(argv[0])) {
      const std::string host = hostPath(argv[0]);
      if (::GetFileAttributesA(host.c_str()) == INVALID_FILE_ATTRIBUTES) return lastWin32Error(argv[0]);
      return rt::Status::error(rt::Status::Kind::Unsupported, kBadFormat,
                               argv[0] + ": not an executable format");
    }
    return rt::Status::error(rt::Status::Kind::NotFound, 2, argv[0] + ": not found in PATH");
  }
  if (isBatchFile(found) && !safeForBatch(argv))
    return rt::Status::error(rt::Status::Kind::InvalidArgument, kInvalidArgument,
                             argv[0] + ": an argument holds a character cmd.exe would act on");
  return found;
}

rt::Status startFailure(DWORD err, const std::string& program) {
  if (err == ERROR_BAD_EXE_FORMAT || err == ERROR_EXE_MACHINE_TYPE_MISMATCH)
    return rt::Status::error(rt::Status::Kind::Unsupported, kBadFormat,
                             program + ": not an executable format");
  return statusFromWin32(err, program);
}

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// This process's environment block with the additions put in (replacing a variable of that
// name, whatever its case, as Windows names ignore case); "" when nothing is added, so the
// child gets this process's own.
std::string environmentBlock(const EnvironmentAdditions& additions) {
  if (additions.empty()) return "";
  std::string block;
  char* strings = ::GetEnvironmentStringsA();
  for (const char* e = strings; e && *e; e += std::char_traits<char>::length(e) + 1) {
    std::string_view entry(e);
    // Entries such as "=C:=C:\x" (a drive's current folder) start with "=": kept as they are.
    const std::size_t eq = entry.find('=', 1);
    const std::string_view name = entry.substr(0, eq == std::string_view::npos ? entry.size() : eq);
    bool replaced = false;
    for (const auto& [n, v] : additions)
      if (sameName(n, name)) replaced = true;
    if (!replaced) block.append(entry).push_back('\0');
  }
  if (strings) ::FreeEnvironmentStringsA(strings);
  for (const auto& [name, value] : additions) block.append(name + "=" + value).push_back('\0');
  block.push_back('\0');
  return block;
}

// An inheritable copy of a standard handle for the child; the null handle stays null.
Handle inheritable(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return Handle();
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), h, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
    return Handle();
  return Handle(copy);
}

Handle nullDevice(bool write) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, FALSE};
  return Handle(::CreateFileA("NUL", write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &sa, OPEN_EXISTING, 0, nullptr));
}

struct StartRequest {
  std::string program;                                         // the program file (lpApplicationName)
  std::string commandLine;                                     // what it receives
  std::string environment;                                     // a block, or "" for this process's own
  HANDLE input = nullptr, output = nullptr, errors = nullptr;  // nullptr: this process's own
  DWORD flags = 0;
};

// Starts the program; the caller owns the process handle returned.
rt::Result<Handle> start(const StartRequest& r) {
  Handle in = inheritable(r.input ? r.input : ::GetStdHandle(STD_INPUT_HANDLE));
  Handle out = inheritable(r.output ? r.output : ::GetStdHandle(STD_OUTPUT_HANDLE));
  Handle err = inheritable(r.errors ? r.errors : ::GetStdHandle(STD_ERROR_HANDLE));
  std::vector<HANDLE> inherited;
  for (const Handle* h : {&in, &out, &err})
    if (*h) inherited.push_back(h->get());

  STARTUPINFOEXA si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = in.get();
  si.StartupInfo.hStdOutput = out.get();
  si.StartupInfo.hStdError = err.get();
  std::vector<char> attributeSpace;
  DWORD flags = r.flags;
  bool listed = false;
  if (!inherited.empty()) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributeSpace.resize(size);
    si.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeSpace.data());
    if (!::InitializeProcThreadAttributeList(si.lpAttributeList, 1, 0, &size))
      return lastWin32Error(r.program);
    listed = ::UpdateProcThreadAttribute(si.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                         inherited.data(), inherited.size() * sizeof(HANDLE), nullptr,
                                         nullptr) != FALSE;
    if (listed) flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  char* environment = r.environment.empty() ? nullptr : const_cast<char*>(r.environment.data());
  const BOOL inherit = inherited.empty() ? FALSE : TRUE;
  std::string line = r.commandLine;  // CreateProcessA may write into it
  PROCESS_INFORMATION pi{};
  BOOL ok = ::CreateProcessA(r.program.c_str(), line.data(), nullptr, nullptr, inherit, flags, environment,
                             nullptr, &si.StartupInfo, &pi);
  DWORD error = ::GetLastError();
  if (!ok && listed && error == ERROR_INVALID_PARAMETER) {
    // Windows 7 takes no console handle in a handle list: the child then inherits this
    // program's inheritable handles, the copies made above (the file layer's own handles are
    // opened not inheritable).
    line = r.commandLine;
    ok = ::CreateProcessA(r.program.c_str(), line.data(), nullptr, nullptr, inherit,
                          flags & ~static_cast<DWORD>(EXTENDED_STARTUPINFO_PRESENT), environment, nullptr,
                          &si.StartupInfo, &pi);
    error = ::GetLastError();
  }
  if (si.lpAttributeList) ::DeleteProcThreadAttributeList(si.lpAttributeList);
  if (!ok) return startFailure(error, r.program);
  ::CloseHandle(pi.hThread);
  return Handle(pi.hProcess);
}

int exitCodeOf(HANDLE process) {
  DWORD code = 255;
  ::GetExitCodeProcess(process, &code);
  return static_cast<int>(code);
}

// Ctrl+C and Ctrl+Break reach the foreground child; this program lets them pass while it waits.
BOOL WINAPI ignoreBreak(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }
class IgnoreConsoleBreaks {
 public:
  IgnoreConsoleBreaks() { ::SetConsoleCtrlHandler(ignoreBreak, TRUE); }
  ~IgnoreConsoleBreaks() { ::SetConsoleCtrlHandler(ignoreBreak, FALSE); }
  IgnoreConsoleBreaks(const IgnoreConsoleBreaks&) = delete;
  IgnoreConsoleBreaks& operator=(const IgnoreConsoleBreaks&) = delete;
};

rt::Result<int> waitForExit(HANDLE process, const std::string& program) {
  if (::WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0) return lastWin32Error(program);
  return exitCodeOf(process);
}

rt::Status lateFailure(const std::string& program) {
  return rt::Status::error(rt::Status::Kind::IoError, 0, program + ": did not end in time");
}

// Flags of a child that never reads this console: a process group of its own, no window.
constexpr DWORD kOwnGroup = CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW;

}  // namespace

bool isExecutableFile(std::string_view path) {
  const std::string p(path);
  if (p.empty() || !isPlainFile(p)) return false;
  const std::string ext = extensionOf(p);
  if (ext.empty()) return false;
  const std::vector<std::string> known = programExtensions();
  return std::find(known.begin(), known.end(), ext) != known.end();
}

std::vector<std::string> pathFolders() {
  std::vector<std::string> folders;
  const std::string path = environment("PATH").value_or("");
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(start, end - start);
    // A folder may be written in quotes (it may hold a ";").
    std::erase(folder, '"');
    const std::size_t first = folder.find_first_not_of(" \t");
    const std::size_t last = folder.find_last_not_of(" \t");
    if (first != std::string::npos) folders.push_back(folder.substr(first, last - first + 1));
    start = end + 1;
  }
  return folders;
}

std::string findProgram(std::string_view name) {
  if (name.empty()) return "";
  if (hasSeparator(name)) return programFileAt(hostPath(name));
  // Only the folders of PATH: the current folder is not searched, so a program planted in a
  // data folder never stands in for the one meant.
  for (const std::string& folder : pathFolders()) {
    std::string candidate = folder;
    if (!isSeparator(candidate.back())) candidate += '\\';
    candidate += std::string(name);
    std::string found = programFileAt(candidate);
    if (!found.empty()) return found;
  }
  return "";
}

rt::Result<int> runAndWait(const ArgumentList& argv, const EnvironmentAdditions& environment) {
  auto program = resolveProgram(argv);
  if (!program) return program.status();
  StartRequest r{program.value(), windowsCommandLine(argv), environmentBlock(environment)};
  auto process = start(r);
  if (!process) return process.status();
  IgnoreConsoleBreaks ignoring;
  return waitForExit(process.value().get(), argv[0]);
}

rt::Result<int> runWithInput(const ArgumentList& argv, std::string_view input, int timeoutMs) {
  auto program = resolveProgram(argv);
  if (!program) return program.status();
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, FALSE};
  if (!::CreatePipe(&readEnd, &writeEnd, &sa, 0)) return lastWin32Error(argv[0]);
  Handle childInput(readEnd), feed(writeEnd);
  Handle discard = nullDevice(true);
  StartRequest r{program.value(), windowsCommandLine(argv), ""};
  r.input = childInput.get();
  r.output = r.errors = discard.get();
  r.flags = kOwnGroup;
  auto process = start(r);
  if (!process) return process.status();
  childInput.reset();
  // The input is written beside the wait: a program that stops reading early ends the write
  // (the pipe breaks) instead of blocking this one.
  std::thread writer([&feed, input] {
    for (std::size_t done = 0; done < input.size();) {
      DWORD wrote = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(input.size() - done, 1 << 16));
      if (!::WriteFile(feed.get(), input.data() + done, want, &wrote, nullptr) || wrote == 0) break;
      done += wrote;
    }
    feed.reset();
  });
  const DWORD waited =
      ::WaitForSingleObject(process.value().get(), static_cast<DWORD>(std::max(timeoutMs, 0)));
  if (waited != WAIT_OBJECT_0) {
    ::TerminateProcess(process.value().get(), 1);
    ::WaitForSingleObject(process.value().get(), INFINITE);
  }
  writer.join();
  if (waited != WAIT_OBJECT_0) return lateFailure(argv[0]);
  return exitCodeOf(process.value().get());
}

rt::Result<Captured> runAndCapture(const ArgumentList& argv, int timeoutMs,
                                   const EnvironmentAdditions& environment) {
  auto program = resolveProgram(argv);
  if (!program) return program.status();
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, FALSE};
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (!::CreatePipe(&outRead, &outWrite, &sa, 0)) return lastWin32Error(argv[0]);
  Handle outR(outRead), outW(outWrite);
  if (!::CreatePipe(&errRead, &errWrite, &sa, 0)) return lastWin32Error(argv[0]);
  Handle errR(errRead), errW(errWrite);
  Handle noInput = nullDevice(false);
  StartRequest r{program.value(), windowsCommandLine(argv), environmentBlock(environment)};
  r.input = noInput.get();
  r.output = outW.get();
  r.errors = errW.get();
  r.flags = kOwnGroup;
  auto process = start(r);
  if (!process) return process.status();
  outW.reset();
  errW.reset();

  // Both pipes are read as data arrives (PeekNamedPipe), so a program that fills one while
  // this reads the other never blocks, until both are closed or the time is up.
  Captured captured;
  Handle* pipes[2] = {&outR, &errR};
  std::string* sinks[2] = {&captured.output, &captured.errors};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[4096];
  bool timedOut = false;
  for (;;) {
    bool anyOpen = false, read = false;
    for (int i = 0; i < 2; ++i) {
      if (!*pipes[i]) continue;
      DWORD available = 0;
      if (!::PeekNamedPipe(pipes[i]->get(), nullptr, 0, nullptr, &available, nullptr)) {
        pipes[i]->reset();  // broken: the program and everything it started let go of it
        continue;
      }
      anyOpen = true;
      if (available == 0) continue;
      DWORD got = 0;
      if (!::ReadFile(pipes[i]->get(), buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr)) {
        pipes[i]->reset();
        continue;
      }
      read = true;
      std::string& sink = *sinks[i];
      sink.append(buffer, std::min<std::size_t>(got, kCapturedLimit - std::min(kCapturedLimit, sink.size())));
    }
    if (!anyOpen) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      timedOut = true;
      break;
    }
    if (!read) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (timedOut || ::WaitForSingleObject(process.value().get(), static_cast<DWORD>(std::max<long long>(
                                                                   left.count(), 0))) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.value().get(), 1);
    ::WaitForSingleObject(process.value().get(), INFINITE);
    return lateFailure(argv[0]);
  }
  captured.exitCode = exitCodeOf(process.value().get());
  return captured;
}

rt::Result<Started> startDetached(const ArgumentList& argv, int watchMs) {
  auto program = resolveProgram(argv);
  if (!program) return program.status();
  Handle noInput = nullDevice(false), discard = nullDevice(true);
  StartRequest r{program.value(), windowsCommandLine(argv), ""};
  r.input = noInput.get();
  r.output = r.errors = discard.get();
  // No console of this program's: it outlives this one, and closing this window leaves it be.
  r.flags = CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS;
  auto process = start(r);
  if (!process) return process.status();
  Started started;
  if (::WaitForSingleObject(process.value().get(), static_cast<DWORD>(std::max(watchMs, 0))) ==
      WAIT_OBJECT_0) {
    started.ended = true;
    started.exitCode = exitCodeOf(process.value().get());
  }
  return started;  // a process's handle closed is no zombie: nothing to reap later
}

std::string commandInterpreter() {
  if (auto comspec = environment("COMSPEC"); comspec && !comspec->empty()) {
    std::string host = hostPath(*comspec);
    if (isExecutableFile(host)) return host;
  }
  char system[MAX_PATH] = {};
  const UINT n = ::GetSystemDirectoryA(system, MAX_PATH);
  return (n > 0 && n < MAX_PATH ? std::string(system, n) : std::string("C:\\Windows\\System32")) +
         "\\cmd.exe";
}

namespace {

// cmd.exe /s /c "line": with /s it drops exactly the outer quotes and runs what is between
// them as written.
StartRequest interpreterRequest(std::string_view commandLine) {
  const std::string interpreter = commandInterpreter();
  return StartRequest{interpreter,
                      windowsCommandLine({interpreter}) + " /s /c \"" + std::string(commandLine) + "\"", ""};
}

}  // namespace

rt::Result<int> runCommandLine(std::string_view commandLine, const EnvironmentAdditions& environment) {
  StartRequest r = interpreterRequest(commandLine);
  r.environment = environmentBlock(environment);
  auto process = start(r);
  if (!process) return process.status();
  IgnoreConsoleBreaks ignoring;
  return waitForExit(process.value().get(), r.program);
}

rt::Result<int> runCommandLineQuietly(std::string_view commandLine) {
  StartRequest r = interpreterRequest(commandLine);
  Handle discard = nullDevice(true);
  r.output = r.errors = discard.get();
  auto process = start(r);
  if (!process) return process.status();
  IgnoreConsoleBreaks ignoring;
  return waitForExit(process.value().get(), r.program);
}

}  // namespace os
