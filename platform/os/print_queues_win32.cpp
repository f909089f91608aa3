// The spooler's queues on Windows, through winspool: the printers EnumPrinters lists (this
// computer's and the connections to shared printers), each one's status from GetPrinter, and
// the user's default printer.
// clang-format off
#include <windows.h>
#include <winspool.h>  // after windows.h, whose types it uses
// clang-format on

#include <vector>

#include "platform/os/os_error.h"
#include "platform/os/print_queues.h"
#include "platform/os/win32_text.h"

namespace os {

namespace {

// The printer's status bits that keep its jobs from printing until someone acts; paper has its
// own state.
constexpr DWORD kStoppedStatus =
    PRINTER_STATUS_PAUSED | PRINTER_STATUS_ERROR | PRINTER_STATUS_OFFLINE | PRINTER_STATUS_PAPER_JAM |
    PRINTER_STATUS_NOT_AVAILABLE | PRINTER_STATUS_USER_INTERVENTION | PRINTER_STATUS_DOOR_OPEN |
    PRINTER_STATUS_NO_TONER | PRINTER_STATUS_PENDING_DELETION | PRINTER_STATUS_SERVER_UNKNOWN;
constexpr DWORD kNoPaperStatus = PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_PAPER_PROBLEM;

// The computer of a connection's server name ("\\CAIXA01" -> "CAIXA01").
std::string serverComputer(const wchar_t* server) {
  if (server == nullptr || *server == L'\0') return kLocalSpooler;
  std::wstring_view name(server);
  while (!name.empty() && name.front() == L'\\') name.remove_prefix(1);
  return name.empty() ? std::string(kLocalSpooler) : win32::narrow(name);
}

// Closes a printer handle when it goes out of scope.
class PrinterHandle {
 public:
  PrinterHandle() = default;
  ~PrinterHandle() {
    if (h_ != nullptr) ::ClosePrinter(h_);
  }
  PrinterHandle(const PrinterHandle&) = delete;
  PrinterHandle& operator=(const PrinterHandle&) = delete;
  HANDLE* out() { return &h_; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_ = nullptr;
};

rt::Status spoolerFailure(DWORD err, std::string_view what) {
  rt::Status s = statusFromWin32(err, what);
  return rt::Status::error(rt::Status::Kind::IoError, s.osCode(), s.message());
}

}  // namespace

rt::Result<std::vector<PrintQueue>> listPrintQueues() {
  // Level 4 asks the spooler only for names and servers, never each printer itself.
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  std::vector<BYTE> buffer;
  DWORD needed = 0, count = 0;
  for (int attempt = 0;; ++attempt) {
    if (::EnumPrintersW(flags, nullptr, 4, buffer.empty() ? nullptr : buffer.data(),
                        static_cast<DWORD>(buffer.size()), &needed, &count))
      break;
    const DWORD err = ::GetLastError();
    // The list may grow between the two calls: asked again with the new size.
    if (err != ERROR_INSUFFICIENT_BUFFER || attempt == 3) return spoolerFailure(err, "EnumPrinters");
    buffer.resize(needed);
  }
  std::vector<PrintQueue> queues;
  const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    if (printers[i].pPrinterName == nullptr) continue;
    queues.push_back({win32::narrow(printers[i].pPrinterName), serverComputer(printers[i].pServerName)});
  }
  return queues;
}

rt::Result<QueueState> queueState(std::string_view queue) {
  // No printer's name holds a comma; OpenPrinter reads one as the start of a port or job
  // suffix ("NAME,XcvPort ..."), which is not a queue.
  if (queue.empty() || queue.find(',') != std::string_view::npos) return QueueState::Unknown;
  PrinterHandle printer;
  std::wstring name = win32::wide(queue);
  if (!::OpenPrinterW(name.data(), printer.out(), nullptr)) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_INVALID_PRINTER_NAME || err == ERROR_INVALID_NAME || err == ERROR_FILE_NOT_FOUND)
      return QueueState::Unknown;
    return spoolerFailure(err, "OpenPrinter " + std::string(queue));
  }
  DWORD needed = 0;
  ::GetPrinterW(printer.get(), 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  if (needed == 0 ||
      !::GetPrinterW(printer.get(), 2, buffer.data(), static_cast<DWORD>(buffer.size()), &needed))
    return spoolerFailure(::GetLastError(), "GetPrinter " + std::string(queue));
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  if (info->Status & kNoPaperStatus) return QueueState::NoPaper;
  if ((info->Status & kStoppedStatus) || (info->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE))
    return QueueState::Stopped;
  return QueueState::Ready;
}

std::string defaultPrintQueue() {
  DWORD size = 0;
  ::GetDefaultPrinterW(nullptr, &size);
  if (size == 0) return "";  // none set (ERROR_FILE_NOT_FOUND)
  std::wstring name(size, L'\0');
  if (!::GetDefaultPrinterW(name.data(), &size)) return "";
  return win32::narrow(name.c_str());
}

}  // namespace os
