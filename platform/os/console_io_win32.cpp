// Standard streams and the print spooler for the text console (Windows).
#include <windows.h>
#include <winspool.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/console_io.h"
#include "platform/os/device_connections.h"
#include "platform/os/os_error.h"
#include "platform/os/system_info.h"

namespace os {

namespace {

bool isConsole(DWORD which) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

// Standard input read by a thread of its own: a pipe, a file and a console all block in
// ReadFile, and only a wait on what the thread has read can end at a time-out.
class StdinReader {
 public:
  static StdinReader& instance() {
    static StdinReader* reader = new StdinReader;  // lives to the end: its thread may block in ReadFile
    return *reader;
  }

  StdinRead read(std::string& bytes, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto ready = [&] { return !pending_.empty() || ended_; };
    if (timeoutMs < 0) {
      arrived_.wait(lock, ready);
    } else if (!arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
      return StdinRead::TimedOut;
    }
    if (!pending_.empty()) {
      bytes += pending_;
      pending_.clear();
      return StdinRead::Bytes;
    }
    return StdinRead::EndOfInput;
  }

 private:
  StdinReader() {
    std::thread([this] { run(); }).detach();
  }

  void run() {
    HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
    char buffer[4096];
    for (;;) {
      DWORD got = 0;
      if (in == nullptr || in == INVALID_HANDLE_VALUE || !::ReadFile(in, buffer, sizeof buffer, &got, nullptr) ||
          got == 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
        arrived_.notify_all();
        return;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      pending_.append(buffer, got);
      arrived_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string pending_;
  bool ended_ = false;
};

void writeAll(DWORD which, std::string_view bytes) {
  HANDLE h = ::GetStdHandle(which);
  while (!bytes.empty()) {
    DWORD put = 0;
    if (!::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) || put == 0) return;
    bytes.remove_prefix(put);
  }
}

}  // namespace

bool stdinIsTerminal() { return isConsole(STD_INPUT_HANDLE); }
bool stdoutIsTerminal() { return isConsole(STD_OUTPUT_HANDLE); }

std::optional<LockKeys> consoleLockKeys() {
  if (!stdinIsTerminal()) return std::nullopt;
  LockKeys locks;
  locks.scroll = (::GetKeyState(VK_SCROLL) & 1) != 0;
  locks.num = (::GetKeyState(VK_NUMLOCK) & 1) != 0;
  locks.caps = (::GetKeyState(VK_CAPITAL) & 1) != 0;
  return locks;
}

// A console does not hang up: closing its window arrives as a console event (key 256), and a
// pipe's end is the end of input.
bool stdinHungUp() { return false; }

StdinRead readStdin(std::string& bytes, int timeoutMs) { return StdinReader::instance().read(bytes, timeoutMs); }

void writeStdout(std::string_view bytes) { writeAll(STD_OUTPUT_HANDLE, bytes); }
void writeStderr(std::string_view bytes) { writeAll(STD_ERROR_HANDLE, bytes); }

// The spooler is part of Windows; a printer it does not know is said when the job is handed over.
std::string missingPrintSpooler() { return ""; }

rt::Status spoolPrintJob(std::string_view port, std::string_view bytes) {
  // The job goes as it is (RAW) to the printer named after the port, the default printer for
  // "PRN" and "LPT1", or the shared printer a port is connected to: Windows names a connection
  // to it "\\computer\share"; a printer of this computer named after the share (as the Linux
  // queue is) is taken when there is no such connection.
  std::string queue(port);
  for (auto& c : queue) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::vector<std::string> names{std::string(port)};
  bool defaultQueue = queue == "PRN" || queue == "LPT1" || queue.empty();
  if (std::string share = connectedShare(port); !share.empty()) {
    names = {remoteDeviceName(port), share};
    defaultQueue = false;
  }
  if (defaultQueue) {
    char buf[512];
    DWORD size = sizeof buf;
    if (!::GetDefaultPrinterA(buf, &size)) return rt::Status::error(rt::Status::Kind::NotFound, 2, "no default printer");
    names = {buf};
  }
  HANDLE printer = nullptr;
  std::string name;
  for (std::string& candidate : names) {
    if (::OpenPrinterA(candidate.data(), &printer, nullptr)) {
      name = candidate;
      break;
    }
    printer = nullptr;
  }
  if (printer == nullptr) return rt::Status::error(rt::Status::Kind::NotFound, 2, "printer " + names.front() + " not found");
  DOC_INFO_1A doc{};
  char title[] = "ampliar", raw[] = "RAW";
  doc.pDocName = title;
  doc.pDatatype = raw;
  rt::Status result = rt::Status::ok();
  if (::StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc)) == 0) {
    result = lastWin32Error("print job for " + name);
  } else {
    ::StartPagePrinter(printer);
    DWORD put = 0;
    if (!::WritePrinter(printer, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &put) ||
        put != bytes.size())
      result = rt::Status::error(rt::Status::Kind::IoError, 31, "print spooler refused the job for " + name);
    ::EndPagePrinter(printer);
    ::EndDocPrinter(printer);
  }
  ::ClosePrinter(printer);
  return result;
}

}  // namespace os
