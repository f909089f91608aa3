// The output devices of the screen: console text copied to the printer channel and the extra
// file, positioned output (DEVPOS/DEVOUT) on the screen or the printer, and the printer channel
// itself: a file, or a port (PRN, LPT1...) whose bytes go to the spooler when the job closes.
#include <algorithm>

#include "platform/os/console_io.h"
#include "platform/os/output_file.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_impl.h"

namespace scr {

namespace {

// Never destroyed: the process's screen may close a print job while statics are torn down.
Screen::Spooler& spoolerSlot() {
  // Heap-allocated and never freed, so installSpooler can replace the handler at any time and a
  // late closePrinterTarget still finds it. By default a job goes to os::spoolPrintJob with the
  // port name and the collected bytes.
  static auto* spooler = new Screen::Spooler([](std::string_view port, std::string_view bytes) {
    return os::spoolPrintJob(port, bytes);
  });
  return *spooler;
}

// Port names of the printer channel: PRN, LPT1-9, COM1-9, AUX, with or without a colon.
bool isPortName(std::string_view name) {
  // Trimmed and upper-cased, with one trailing colon dropped: "lpt2:" becomes "LPT2" and matches,
  // while "LPT0" and "LPT10" do not, since only a single digit 1-9 is taken.
  std::string u = rt::upper(rt::alltrim(name));
  if (!u.empty() && u.back() == ':') u.pop_back();
  if (u == "PRN" || u == "AUX") return true;
  return u.size() == 4 && (u.starts_with("LPT") || u.starts_with("COM")) && u[3] >= '1' && u[3] <= '9';
}

// A print or extra file that could not be opened: "path not found" when no such file or
// folder, "access denied" otherwise, as the system reports it.
rt::Status refusedFile(const rt::Status& s, const std::string& name) {
  // The kind is AccessDenied either way; only the OS code (3 or 5) tells the two cases apart.
  return rt::Status::error(rt::Status::Kind::AccessDenied, s.kind() == rt::Status::Kind::NotFound ? 3 : 5, name);
}

}  // namespace

// Sends one piece of console text to each active output in turn. A new line is written before the
// text, not after it, so qout("a") yields "\r\na". The printer head moves to the next row at
// column 0, then advances by the text's byte count.
void Screen::consoleOut(std::string_view text, bool newLine) {
  if (console()) {
    consoleToScreen(text, newLine);
    backend_->consoleText(text, newLine);
  }
  if (printer()) {
    std::string bytes;
    if (newLine) bytes = "\r\n";
    bytes += text;
    printerRaw(bytes);
    if (newLine) ++printRow_, printCol_ = 0;
    printCol_ += static_cast<int>(text.size());
  }
  // Both SET EXTRA and an open file are needed; turning Extra off leaves the file open but writes
  // nothing more to it.
  if (rt::settings().get(rt::SetId::Extra).logicalOr(false) && impl_->extraFile.isOpen()) {
    if (newLine) (void)impl_->extraFile.write("\r\n");
    (void)impl_->extraFile.write(text);
  }
}

void Screen::qout(std::string_view text) { consoleOut(text, true); }
void Screen::qqout(std::string_view text) { consoleOut(text, false); }

// On the printer the tracked head is moved by emitting bytes: an earlier row starts a new page
// with a form feed, each row down is "\r\n", an earlier column returns the carriage, and spaces
// pad forward. From row 0, column 0, devPos(2, 5) sends "\r\n\r\n" and five spaces.
void Screen::devPos(int row, int col) {
  if (!deviceIsPrinter()) {
    setPos(row, col);
    return;
  }
  std::string bytes;
  if (row < printRow_) {
    bytes += '\f';
    printRow_ = printCol_ = 0;
  }
  while (printRow_ < row) {
    bytes += "\r\n";
    ++printRow_;
    printCol_ = 0;
  }
  if (col < printCol_) {
    bytes += '\r';
    printCol_ = 0;
  }
  if (col > printCol_) bytes.append(static_cast<std::size_t>(col - printCol_), ' ');
  printCol_ = std::max(col, printCol_);
  printerRaw(bytes);
}

void Screen::devOut(std::string_view text, std::optional<Attr> attr) {
  if (deviceIsPrinter()) {
    printerRaw(text);
    printCol_ += static_cast<int>(text.size());
    return;
  }
  drawText(cursorRow_, cursorCol_, text, attr ? *attr : colours_.standard);
}

std::string Screen::setDevice(std::string_view device) {
  // Any name that begins with PRIN after trimming ("print" counts) stores "PRINTER"; everything
  // else, empty included, stores "SCREEN".
  std::string previous = deviceIsPrinter() ? "PRINTER" : "SCREEN";
  std::string u = rt::upper(rt::alltrim(device));
  rt::settings().set(rt::SetId::Device, rt::Value(u.starts_with("PRIN") ? "PRINTER" : "SCREEN"));
  return previous;
}

bool Screen::deviceIsPrinter() const {
  return rt::upper(rt::settings().get(rt::SetId::Device).textOr("SCREEN")).starts_with("PRIN");
}

bool Screen::setConsole(bool on) {
  bool previous = console();
  rt::settings().set(rt::SetId::Console, rt::Value(on));
  return previous;
}
bool Screen::console() const { return rt::settings().get(rt::SetId::Console).logicalOr(true); }

bool Screen::setPrinter(bool on) {
  bool previous = printer();
  rt::settings().set(rt::SetId::Printer, rt::Value(on));
  return previous;
}
bool Screen::printer() const { return rt::settings().get(rt::SetId::Printer).logicalOr(false); }

std::string Screen::printerTarget() const { return rt::settings().get(rt::SetId::PrintFile).textOr(""); }

// Ends the current job: a file is closed, a port's collected bytes go to the spooler as one job,
// and the name and port state are reset whatever happened. A spooler's status replaces a close
// failure's; with nothing to send, the default-constructed status is returned.
rt::Status Screen::closePrinterTarget() {
  rt::Status result;
  if (impl_->printFile.isOpen() && !impl_->printFile.close())
    result = rt::Status::error(rt::Status::Kind::IoError, 29, "close " + impl_->printName);
  if (impl_->printIsPort && !impl_->spool.empty()) {
    auto& spooler = spoolerSlot();
    result = spooler ? spooler(impl_->printName, impl_->spool)
                     : rt::Status::error(rt::Status::Kind::NotFound, 2, "no print spooler");
  }
  impl_->spool.clear();
  impl_->printIsPort = false;
  impl_->printName.clear();
  return result;
}

// The old job is closed first, and its status is what a successful switch returns, so a refused
// port job surfaces here. PrintFile is written before opening and cleared again on failure, so
// printerTarget() does not keep the name of a target that failed.
rt::Status Screen::setPrinterTarget(std::string_view target, bool append) {
  rt::Status closed = closePrinterTarget();
  printRow_ = printCol_ = 0;
  std::string name = rt::alltrim(target);
  rt::settings().set(rt::SetId::PrintFile, rt::Value(name));
  if (name.empty()) return closed;
  if (isPortName(name)) {
    if (!spoolerSlot()) {
      rt::settings().set(rt::SetId::PrintFile, rt::Value(""));
      return rt::Status::error(rt::Status::Kind::NotFound, 2, "no print spooler for " + name);
    }
    impl_->printIsPort = true;
    impl_->printName = rt::upper(name);
    if (impl_->printName.back() == ':') impl_->printName.pop_back();
    return closed;
  }
  auto file = os::OutputFile::open(name, append);
  if (!file) {
    rt::settings().set(rt::SetId::PrintFile, rt::Value(""));
    return refusedFile(file.status(), name);
  }
  impl_->printFile = std::move(file.value());
  impl_->printName = name;
  return closed;
}

rt::Status Screen::setExtraFile(std::string_view path, bool append) {
  (void)impl_->extraFile.close();
  std::string name = rt::alltrim(path);
  rt::settings().set(rt::SetId::ExtraFile, rt::Value(name));
  if (name.empty()) return rt::Status::ok();
  auto file = os::OutputFile::open(name, append);
  if (!file) {
    rt::settings().set(rt::SetId::ExtraFile, rt::Value(""));
    return refusedFile(file.status(), name);
  }
  impl_->extraFile = std::move(file.value());
  return rt::Status::ok();
}

bool Screen::setExtra(bool on) {
  bool previous = rt::settings().get(rt::SetId::Extra).logicalOr(false);
  rt::settings().set(rt::SetId::Extra, rt::Value(on));
  return previous;
}

void Screen::setPrintHead(int row, int col) {
  printRow_ = row;
  printCol_ = col;
}

void Screen::eject() {
  printerRaw("\f");
  printRow_ = printCol_ = 0;
}

// Empty writes return before the target check, so they never select a default printer. Without a
// chosen target, the first bytes make PRN the port job; with no spooler installed, the bytes are
// discarded.
void Screen::printerRaw(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!impl_->printFile.isOpen() && !impl_->printIsPort) {
    // No target chosen: the machine's default printer, as PRN.
    if (!spoolerSlot()) return;
    impl_->printIsPort = true;
    impl_->printName = "PRN";
  }
  // File targets are written at once; port bytes build up in spool until closePrinterTarget hands
  // them over.
  if (impl_->printFile.isOpen()) (void)impl_->printFile.write(bytes);
  else impl_->spool.append(bytes);
}

void Screen::installSpooler(Spooler spooler) { spoolerSlot() = std::move(spooler); }

}  // namespace scr
