// Windows has no fork(): the test program is started again (CreateProcessW of its own file),
// its standard input and output on pipes, and runs the named action it is given.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "tests/support/second_process.h"
#include "tests/support/second_process_protocol.h"

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  // The program's narrow texts are in the system's code page, as its argv is read back.
  const int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// One argument as the C runtime reads it back from the command line: quoted when it holds a
// blank or a quote, its quotes escaped and the backslashes before them (or before the closing
// quote) doubled.
std::wstring quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

std::wstring ownPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) throw std::runtime_error("GetModuleFileNameW");
    if (n < path.size()) return path.substr(0, n);
    path.resize(path.size() * 2);
  }
}

struct Started {
  HANDLE process = nullptr;
  HANDLE orders = nullptr;   // the child's standard input
  HANDLE reports = nullptr;  // the child's standard output
};

void closeAll(Started& s) {
  for (HANDLE* h : {&s.process, &s.orders, &s.reports})
    if (*h) ::CloseHandle(*h), *h = nullptr;
}

// A pipe whose end for the child is inherited and whose end for this process is not.
void makePipe(HANDLE& read, HANDLE& write, bool childReads) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!::CreatePipe(&read, &write, &inherit, 0)) throw std::runtime_error("CreatePipe");
  ::SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0);
}

Started startSelf(const char* flag, const std::string& action, const ActionArguments& arguments) {
  const std::wstring self = ownPath();
  std::wstring line = quoted(self) + L" " + quoted(wide(flag)) + L" " + quoted(wide(action));
  for (const std::string& a : arguments) line += L" " + quoted(wide(a));
  Started s;
  HANDLE childIn = nullptr, childOut = nullptr;
  makePipe(childIn, s.orders, true);
  try {
    makePipe(s.reports, childOut, false);
  } catch (...) {
    ::CloseHandle(childIn), ::CloseHandle(s.orders);
    throw;
  }
  // Only the two pipe ends and the standard error are handed to the child.
  HANDLE errors = nullptr;
  ::DuplicateHandle(::GetCurrentProcess(), ::GetStdHandle(STD_ERROR_HANDLE), ::GetCurrentProcess(), &errors,
                    0, TRUE, DUPLICATE_SAME_ACCESS);
  HANDLE inherited[3] = {childIn, childOut, errors};
  const DWORD handleCount = errors ? 3 : 2;
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::string attributeSpace(size, '\0');
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeSpace.data());
  const bool listed = ::InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
                      ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                  handleCount * sizeof(HANDLE), nullptr, nullptr);
  STARTUPINFOEXW start{};
  start.StartupInfo.cb = sizeof start;
  start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  start.StartupInfo.hStdInput = childIn;
  start.StartupInfo.hStdOutput = childOut;
  start.StartupInfo.hStdError = errors;
  start.lpAttributeList = listed ? attributes : nullptr;
  PROCESS_INFORMATION info{};
  const BOOL started = ::CreateProcessW(self.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        listed ? EXTENDED_STARTUPINFO_PRESENT : 0, nullptr, nullptr,
                                        &start.StartupInfo, &info);
  const DWORD why = ::GetLastError();
  if (listed) ::DeleteProcThreadAttributeList(attributes);
  ::CloseHandle(childIn);
  ::CloseHandle(childOut);
  if (errors) ::CloseHandle(errors);
  if (!started) {
    closeAll(s);
    throw std::runtime_error("CreateProcessW failed: " + std::to_string(why));
  }
  ::CloseHandle(info.hThread);
  s.process = info.hProcess;
  return s;
}

// The child's exit code once it has ended, within the timeout; otherwise it is stopped and the
// code is kDidNotEnd.
int waitForEnd(HANDLE process) {
  const DWORD ms = static_cast<DWORD>(std::chrono::milliseconds(kSecondProcessTimeout).count());
  if (::WaitForSingleObject(process, ms) != WAIT_OBJECT_0) {
    ::TerminateProcess(process, protocol::kDidNotEnd);
    ::WaitForSingleObject(process, INFINITE);
    return protocol::kDidNotEnd;
  }
  DWORD code = protocol::kDidNotEnd;
  ::GetExitCodeProcess(process, &code);
  return static_cast<int>(code);
}

// The one byte the child reports, or 0 when it ended or the timeout passed first. An anonymous
// pipe cannot be read with a timeout, so it is looked into until a byte is there.
char readReport(const Started& s) {
  const auto deadline = Clock::now() + kSecondProcessTimeout;
  for (;;) {
    DWORD available = 0;
    if (!::PeekNamedPipe(s.reports, nullptr, 0, nullptr, &available, nullptr)) return 0;  // child gone
    if (available > 0) {
      char answer = 0;
      DWORD got = 0;
      return ::ReadFile(s.reports, &answer, 1, &got, nullptr) && got == 1 ? answer : 0;
    }
    if (Clock::now() >= deadline) return 0;
    if (::WaitForSingleObject(s.process, 5) == WAIT_OBJECT_0) {
      // Ended: what it wrote before ending is still in the pipe.
      if (::PeekNamedPipe(s.reports, nullptr, 0, nullptr, &available, nullptr) && available > 0) continue;
      return 0;
    }
  }
}

}  // namespace

struct Holder::Child {
  Started process;
};

Holder::Holder(const std::string& action, const ActionArguments& arguments)
    : child_(new Child{startSelf(protocol::kHoldFlag, action, arguments)}) {
  const char answer = readReport(child_->process);
  if (answer == 0) {
    ADD_FAILURE() << "the second process's " << action << " ended or hung without reporting";
    kill();
    return;
  }
  held_ = answer == protocol::kHolding;
  if (!held_) ADD_FAILURE() << "the second process's " << action << " did not get what it wanted";
}

Holder::~Holder() { release(); }

void Holder::release() {
  if (!child_) return;
  const char order = protocol::kLetGo;
  DWORD written = 0;
  ::WriteFile(child_->process.orders, &order, 1, &written, nullptr);
  ::CloseHandle(child_->process.orders);
  child_->process.orders = nullptr;
  const int code = waitForEnd(child_->process.process);
  closeAll(child_->process);
  delete child_;
  child_ = nullptr;
  if (code != 0) ADD_FAILURE() << "the second process ended with " << code << " once let go";
}

void Holder::kill() {
  if (!child_) return;
  ::TerminateProcess(child_->process.process, protocol::kDidNotEnd);
  ::WaitForSingleObject(child_->process.process, INFINITE);
  closeAll(child_->process);
  delete child_;
  child_ = nullptr;
}

int runInSecondProcess(const std::string& action, const ActionArguments& arguments) {
  Started s;
  try {
    s = startSelf(protocol::kRunFlag, action, arguments);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
    return protocol::kDidNotEnd;
  }
  ::CloseHandle(s.orders);
  s.orders = nullptr;
  const int code = waitForEnd(s.process);
  closeAll(s);
  return code;
}

}  // namespace testsupport
