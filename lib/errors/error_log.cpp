// GRAVAERROLOG, SALVATELA, PRINTSCREEN and GETCALLSTACK: the traces an error leaves for support
// staff. Building or writing them must never stop the error handler, so every failure raised
// to the handler meanwhile is turned into an exception here and dropped (DropRaisedFailures).
#include "lib/errors/error_log.h"

#include <exception>

#include "lib/config/settings_file.h"
#include "lib/errors/error_handler.h"
#include "lib/errors/error_object.h"
#include "platform/runtime/registry.h"
#include "lib/files/maintenance_log.h"
#include "lib/text/value_text.h"
#include "platform/os/host_system.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/date.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace err {

namespace {

// Module names of the frames pushed by RT_FRAME in these routines, which is what their call-stack
// entries show.
constexpr const char* kLogModule = "DUZAZERO";
constexpr const char* kScreenModule = "HBERROR";
using rt::kCrLf;
// Work areas the open-tables section looks at.
constexpr int kLoggedAreas = 150;

// The build's version text, line 5 of the record.
#if defined(__clang__)
constexpr const char* kBuildVersion = "ampliar (C++20, clang " __clang_version__ ")";
#elif defined(__GNUC__)
// The compiler's own version macro is built into the text; compilers other than clang and g++ get
// the bare text.
constexpr const char* kBuildVersion = "ampliar (C++20, g++ " __VERSION__ ")";
#else
constexpr const char* kBuildVersion = "ampliar (C++20)";
#endif

// Thrown only by the handler that DropRaisedFailures installs, and caught only in dropFailures.
struct DroppedFailure {};

// While alive, a failure raised to the handler unwinds to the routine that made this object
// instead of reaching a dialog.
class DropRaisedFailures {
 public:
  // installErrorHandler returns the handler it replaces. The destructor puts that handler back, so
  // nested uses unwind in order, and copying is deleted so the handler is restored once.
  DropRaisedFailures()
      : previous_(
            rt::installErrorHandler([](rt::ErrorRecord&) -> rt::HandlerAnswer { throw DroppedFailure{}; })) {}
  ~DropRaisedFailures() { rt::installErrorHandler(std::move(previous_)); }
  DropRaisedFailures(const DropRaisedFailures&) = delete;
  DropRaisedFailures& operator=(const DropRaisedFailures&) = delete;

 private:
  rt::ErrorHandler previous_;
};

// Runs `work`, dropping raised failures and ordinary exceptions; the quit path passes through.
template <typename Work>
void dropFailures(Work&& work) {
  // The guard lives inside the try, so its destructor restores the previous handler before either
  // catch clause runs.
  try {
    DropRaisedFailures dropping;
    work();
  } catch (const DroppedFailure&) {
  } catch (const std::exception&) {
  }
}

std::string num(long long n) { return std::to_string(n); }

void line(std::string& out, std::string_view text) {
  out += text;
  out += kCrLf;
}

// "C:\DADOS\RIITEM.DBF*->RIITEM1.NTX*, RIITEM2.NTX " for one work area.
std::string areaLine(ts::WorkArea& area, bool current) {
  // A path with no orders gives just the path and its marker. Order numbers start at 1, only the
  // file name of each order file is kept, and the active order gets the "*".
  std::string s = area.fullPath() + (current ? "*" : " ");
  int orders = area.orderCount();
  if (orders > 0) {
    s += "->";
    for (int i = 1; i <= orders; ++i) {
      if (i > 1) s += ", ";
      std::string file = area.orderFile(i);
      s += file.substr(os::fileNameStart(file));
      s += area.order() == i ? "*" : " ";
    }
  }
  return s;
}

// The run settings, lines 19 to 28 of the record.
void settingsLines(std::string& out) {
  const rt::Settings& set = rt::settings();
  // Before the screen starts there is no last key; 0 leaves the line out.
  int lastKey = scr::screenStarted() ? scr::screen().lastKey() : 0;
  if (lastKey != 0) line(out, "LASTKEY    : " + num(lastKey));
  std::string dateFormat = set.dateFormat();
  // Each setting below is logged only when it differs from the value treated here as usual, so a
  // typical run adds few lines.
  if (!dateFormat.starts_with("dd/mm/yy")) line(out, "DATE FORMAT: " + dateFormat);
  if (!set.path().empty()) line(out, "PATH       : " + set.path());
  if (!set.defaultFolder().empty()) line(out, "DEFAULT    : " + set.defaultFolder());
  if (set.deletedHidden()) line(out, "DELETED    : Verdadeiro");

  bool started = scr::screenStarted();
  // Once the screen has started, its live state is used for device, printer and print target;
  // before that, the stored settings are used.
  std::string device = started ? (scr::screen().deviceIsPrinter() ? "PRINTER" : "SCREEN")
                               : set.get(rt::SetId::Device).textOr("SCREEN");
  if (!device.starts_with("SCREEN")) line(out, "DEVICE     : " + device);
  if (set.get(rt::SetId::Extra).logicalOr(false)) line(out, "EXTRA      : Verdadeiro");
  std::string extraFile = set.get(rt::SetId::ExtraFile).textOr("");
  if (!extraFile.empty()) line(out, "EXTRAFILE  : " + extraFile);
  bool printer = started ? scr::screen().printer() : set.get(rt::SetId::Printer).logicalOr(false);
  if (printer) line(out, "PRINTER    : Verdadeiro");
  std::string printFile = started ? scr::screen().printerTarget() : "";
  // An empty live print target falls back to the PrintFile setting.
  if (printFile.empty()) printFile = set.get(rt::SetId::PrintFile).textOr("");
  if (!printFile.empty()) line(out, "PRINTFILE  : " + printFile);
}

}  // namespace

// Builds the header lines and then the record's fields. Each field is logged only when non-empty
// or non-zero, except GenCode, which is always logged. Then come a blank line, the settings, an
// OLE line when needed, the "Rotinas" frames, and the open-tables section when any of areas 1 to
// 150 is in use.
std::string errorLogText(const rt::ErrorRecord& e, std::size_t skipFrames) {
  std::string out;
  line(out, os::executablePath());
  if (rt::variables().exists("CFILESISTEMA"))
    line(out, text::valueToText(rt::variables().get("CFILESISTEMA")));
  line(out, "Sistema Operacional: " + os::systemNameVersion());
  // "Modo: WTS" belongs to Windows terminal-server sessions, which a POSIX host never runs.
  line(out, kBuildVersion);

  if (!e.subsystem.empty()) line(out, "SubSystem  : " + e.subsystem);
  if (e.subCode != 0) line(out, "SubCode    : " + num(e.subCode));
  if (!e.description.empty()) line(out, "Description: " + e.description);
  if (!e.operation.empty()) line(out, "Operation  : " + e.operation);
  if (!e.fileName.empty()) line(out, "FileName   : " + e.fileName);
  if (e.osCode != 0) line(out, "OsCode     : " + num(e.osCode));
  if (!e.args.empty()) line(out, "Args       : " + text::valueToText(rt::Value::array(e.args)));
  if (e.canSubstitute) line(out, "CanSubstit : Verdadeiro");
  if (!e.cargo.empty()) line(out, "Cargo      : " + text::valueToText(e.cargo));
  line(out, "GenCode    : " + num(e.genCode) + "-" + rt::genericDescription(e.genCode));
  if (e.severity != 0) line(out, "Severity   : " + num(e.severity));
  if (e.tries != 0) line(out, "Tries      : " + num(e.tries));
  line(out, "");

  settingsLines(out);
  // The operation is upper-cased first, so the match ignores case.
  if (rt::upper(e.operation).find("TOLEAUTO") != std::string::npos) {
    // If either routine is not registered, "" and 0 are used instead.
    std::string text =
        text::valueToText(rt::registry().callIfRegistered("OLEERRORTEXT", {}).value_or(rt::Value("")));
    std::string code = text::valueToText(rt::registry().callIfRegistered("OLEERROR", {}).value_or(rt::Value(0)));
    line(out, "(" + text + " " + code + ")");
  }

  line(out, rt::padCentre("Rotinas", 20, '-'));
  // The record's own place comes first, ahead of the live frames.
  line(out, e.moduleName + "->" + e.procName + "(" + num(e.procLine) + ")");
  std::vector<rt::FrameInfo> frames = rt::callStack();
  // The first skipFrames frames are left out; writeErrorLog passes 1 for its own GRAVAERROLOG
  // frame.
  for (std::size_t i = skipFrames; i < frames.size(); ++i) line(out, frameText(frames[i]));

  ts::TableStore& store = ts::store();
  std::string tables;
  for (int n = 1; n <= kLoggedAreas; ++n)
    if (ts::WorkArea* area = store.area(n)) line(tables, areaLine(*area, n == store.current()));
  if (!tables.empty()) {
    line(out, rt::padCentre("Tabelas abertas", 40, '-'));
    out += tables;
  }
  return out;
}

void writeErrorLog(const rt::ErrorRecord& record, std::string_view logFile) {
  RT_FRAME(kLogModule, "GRAVAERROLOG");
  dropFailures([&] {
    std::string text = errorLogText(record, 1);
    // An empty file name falls back to the standard error log.
    files::writeLog(std::string(logFile.empty() ? kErrorLogFile : logFile), rt::Value(text));
  });
}

std::string printScreen() {
  RT_FRAME(kScreenModule, "PRINTSCREEN");
  return scr::screen().screenText();
}

std::vector<std::string> callStackEntries(std::size_t skipFrames) {
  RT_FRAME(kLogModule, "GETCALLSTACK");
  std::vector<rt::FrameInfo> frames = rt::callStack();
  std::vector<std::string> entries;
  // The extra 1 skips this routine's own GETCALLSTACK frame. A null module or routine name prints
  // as empty, and unlike frameText the module is always kept.
  for (std::size_t i = skipFrames + 1; i < frames.size(); ++i) {
    const rt::FrameInfo& f = frames[i];
    entries.push_back(std::string(f.module != nullptr ? f.module : "") + "->" +
                      (f.routine != nullptr ? f.routine : "") + "(" + num(f.line) + ")");
  }
  return entries;
}

void saveScreen() {
  RT_FRAME(kScreenModule, "SALVATELA");
  // The date and time line is built outside the guard; the screen text and the chain that follow
  // go inside it.
  std::string text = rt::dateToText(rt::Date::today()) + " " + rt::timeText() + kCrLf;
  dropFailures([&] {
    text += printScreen();
    std::vector<std::string> chain = callStackEntries();
    // Entries are joined by CR LF with no trailing separator.
    for (std::size_t i = 0; i < chain.size(); ++i) text += (i > 0 ? kCrLf : "") + chain[i];
    cfg::memoWrite(kScreenCaptureFile, text);
  });
}

namespace {

rt::Value writeErrorLogRoutine(std::span<rt::Value> args) {
  // recordOf gives null when the first argument is not an error record; a default record is then
  // logged instead.
  rt::ErrorRecord* record = recordOf(rt::arg(args, 0));
  rt::ErrorRecord none;
  writeErrorLog(record != nullptr ? *record : none, rt::arg(args, 1).textOr(kErrorLogFile));
  return {};
}

rt::Value saveScreenRoutine(std::span<rt::Value>) {
  saveScreen();
  return {};
}

rt::Value printScreenRoutine(std::span<rt::Value>) { return rt::Value(printScreen()); }

rt::Value callStackRoutine(std::span<rt::Value>) {
  rt::Array list;
  for (std::string& entry : callStackEntries()) list.emplace_back(std::move(entry));
  return rt::Value::array(std::move(list));
}

// Registers the four routines by name so program code can call them.
const rt::RoutineRegistration kRegistration{
    {"GRAVAERROLOG", writeErrorLogRoutine},
    {"SALVATELA", saveScreenRoutine},
    {"PRINTSCREEN", printScreenRoutine},
    {"GETCALLSTACK", callStackRoutine},
};

}  // namespace

}  // namespace err
