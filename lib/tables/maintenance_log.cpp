// GRAVALOG, _GRAVALOG, TEMPOEST and TEMPOEXTENSO.
//
// Several runs on several workstations append to the same MANUT.LOG and ERRO.LOG. GRAVALOG
// reads the whole log and writes it back (MEMOWRITE writes a new file and renames it over the
// old one), so two runs doing that at the same moment would each drop the other's entry. Writers
// are therefore serialised by an exclusive byte-range lock, held from before the read until after
// the rewrite, on a sibling lock file: ".<LOG NAME>.lck" in the log's folder (hidden from folder
// listings). The lock cannot sit on the log file itself: the rename gives the log a new inode,
// and a writer waiting on the old one would then lock a file nobody uses any more. The lock file
// is never deleted (deleting it would let a late writer lock an unlinked copy). When the lock
// file cannot be made (a read-only folder) the log is written without it, as before.
#include "lib/tables/maintenance_log.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "lib/config/program_run.h"
#include "lib/config/settings_file.h"
#include "lib/tables/rename.h"
#include "lib/tables/temp_names.h"
#include "lib/tables/value_text.h"
#include "lib/ui/message_box.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/date.h"
#include "platform/runtime/number.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"

namespace tables {
namespace {

using rt::kCrLf;
constexpr std::string_view kLineBreakMark = "#;#";

// Serialises the writers of one log between processes (see the top of the file). Re-entrant in
// one process: a log written while the same log is being written (an error raised inside the
// write that is itself logged) must not wait for itself.
class LogWriteLock {
 public:
  explicit LogWriteLock(std::string_view logFile) {
    // One lock per log whatever the case of its name: the folder as the file system holds it,
    // the name upper-cased.
    std::string host = os::hostPath(logFile);
    std::size_t nameAt = os::fileNameStart(host);
    std::string folder = host.substr(0, nameAt);
    if (folder.size() > 1) folder = os::findCase(folder.substr(0, folder.size() - 1)) + os::kSeparator;
    path_ = folder + "." + rt::upper(host.substr(nameAt)) + ".lck";
    if (held().count(path_)) return;  // this process already holds it further up
    auto file = os::File::create(path_, /*truncate=*/false);
    if (!file) return;
    file_ = std::move(file.value());
    if (!file_.lockWait(0, 1, /*exclusive=*/true)) {
      file_.close();
      return;
    }
    held().insert(path_);
    owner_ = true;
  }
  ~LogWriteLock() {
    if (!owner_) return;
    (void)file_.unlock(0, 1);
    file_.close();
    held().erase(path_);
  }
  LogWriteLock(const LogWriteLock&) = delete;
  LogWriteLock& operator=(const LogWriteLock&) = delete;

 private:
  static std::set<std::string>& held() {
    static std::set<std::string> paths;
    return paths;
  }
  std::string path_;
  os::File file_;
  bool owner_ = false;
};

// The whole content of an existing file; nothing when it does not exist or cannot be read.
std::optional<std::string> readWholeFile(const std::string& path) {
  auto file = os::File::open(path, os::Access::Read);
  if (!file) return std::nullopt;
  auto size = file->size();
  if (!size) return std::nullopt;
  std::string content(static_cast<std::size_t>(size.value()), '\0');
  auto read = file->readAt(0, content.data(), content.size());
  if (!read) return std::nullopt;
  content.resize(read.value());
  return content;
}

std::string versionPrefix() {
  if (auto version = rt::variables().getIf("c_Versao", 'C')) return version->text() + "  ";
  return "";
}

// The last OS code a write of `path` meets now (the code MEMOWRITE gave up on).
int writeFailureCode(const std::string& path) {
  auto probe = os::File::create(os::findCase(path), /*truncate=*/false);
  return probe ? 0 : probe.status().osCode();
}

}  // namespace

std::string logEntryText(const rt::Value& value, bool withLineBreak) {
  ::tables::ValueTextOptions options;
  options.separator = " ";
  std::string text = rt::replaceAll(::tables::valueToText(value, options), kLineBreakMark, kCrLf);
  if (withLineBreak) text += kCrLf;
  return text;
}

std::string logHeader() {
  std::string station = "Terminal/Usuário: "_cp850.str() + rt::alltrim(cfg::computerName()) + "/" +
                        cfg::varAmbiente("USERNAME");
  if (auto user = rt::variables().getIf("CUSERLOG", 'C'); user && !user->text().empty()) {
    station += "/" + user->text();
  }
  std::string when = versionPrefix() + "Data: " + rt::dateToText(rt::Date::today()) + " as " +
                     rt::timeText().substr(0, 5);
  return std::string(80, '_') + std::string(kCrLf) + station + std::string(kCrLf) + when + std::string(kCrLf);
}

std::string composeLog(std::string_view existing, std::string_view header, std::string_view entryText) {
  std::string_view kept = existing;
  if (existing.size() + entryText.size() >= kLogLimit) {
    std::size_t keep = entryText.size() >= kLogLimit ? 0 : kLogLimit - entryText.size();
    kept = existing.substr(existing.size() - std::min(keep, existing.size()));
  }
  std::string content;
  content.reserve(kept.size() + header.size() + entryText.size());
  content.append(kept).append(header).append(entryText);
  return content;
}

void writeLog(const std::string& file, const rt::Value& value, bool withHeader, bool withLineBreak) {
  RT_FRAME("LIBTAB", "GRAVALOG");
  std::string entry = logEntryText(value, withLineBreak);
  bool written;
  {
    LogWriteLock lock(file);
    std::string existing = readWholeFile(os::findCase(file)).value_or("");
    std::string header = withHeader ? logHeader() : "";
    written = cfg::memoWrite(file, composeLog(existing, header, entry));
  }
  if (!written) {
    ui::alertBox("Erro " + std::to_string(writeFailureCode(file)) + " ao gravar o arquivo " + file);
  }
}

// ---- _GRAVALOG ---------------------------------------------------------------------------

std::string operationsLogName() {
  std::string name = os::upperFileName(cfg::executablePath());
  std::size_t nameAt = os::fileNameStart(name);
  std::size_t exe = name.rfind(".EXE");
  if (exe != std::string::npos && exe >= nameAt && exe + 4 == name.size()) return name.substr(0, exe) + ".LOG";
  return name + ".LOG";
}

namespace {

// A value of the operations log: in double quotes, a quote inside doubled.
std::string quoted(std::string_view value) { return "\"" + rt::replaceAll(value, "\"", "\"\"") + "\""; }

}  // namespace

// The operations log, one record per line:
//   "ID";"Terminal";"Usuario";"Versao";"Data";"Hora";"Ocorrencia";
//   "<ID>";"<station>";"<user>";"<version>";"<date>";"hh:mm:ss";"<occurrence>";
//   "<ID>";...;"<occurrence>
// Every line's last column is opened with its quote and closed by the next record, which begins
// with the quote and ";" before its line break. Quotes inside the occurrence are doubled, so
// the file reads as semicolon-separated values with one empty trailing column.
void writeOperationsLog(const std::string& identifier, const std::string& text, bool newRecord) {
  RT_FRAME("LIBTAB", "_GRAVALOG");
  const std::string logName = operationsLogName();
  LogWriteLock lock(logName);
  std::string path = os::findCase(logName);
  bool isNew = !os::exists(path);
  if (!isNew) {
    auto size = os::fileSize(path);
    if (size && static_cast<long long>(size.value()) > kOperationsLogRotation &&
        renameFile(path, tempName("LOG") + ".LOG", /*ask=*/false)) {
      isNew = true;
    }
  }
  std::string id = rt::replaceAll(rt::upper(rt::alltrim(identifier)), ".LOG", "");
  if (!id.empty() && rt::upper(logName).find(rt::upper(rt::alltrim(identifier))) != std::string::npos) return;

  std::string out;
  if (isNew) out += R"("ID";"Terminal";"Usuario";"Versao";"Data";"Hora";"Ocorrencia)";
  std::string occurrence = rt::replaceAll(text, "\r", "");
  if (newRecord) {
    out += "\";" + std::string(kCrLf);
    out += quoted(id) + ";" + quoted(rt::alltrim(cfg::computerName())) + ";" + quoted(cfg::accountName()) + ";" +
           quoted(versionPrefix()) + ";" + quoted(rt::dateToText(rt::Date::today())) + ";" +
           quoted(rt::timeText()) + ";\"";
  } else {
    out += "\n";
  }
  out += rt::replaceAll(occurrence, "\"", "\"\"");

  auto file = isNew ? os::File::create(logName, /*truncate=*/true) : os::File::open(path, os::Access::ReadWrite);
  if (!file) return;
  auto size = file->size();
  if (!size) return;
  (void)file->writeAt(size.value(), out.data(), out.size());
}

// ---- TEMPOEST and TEMPOEXTENSO -------------------------------------------------------------

std::string estimateTimeLeft(double startSeconds, double done, double total) {
  return estimateTimeLeft(startSeconds, done, total, rt::secondsSinceMidnight());
}

std::string estimateTimeLeft(double startSeconds, double done, double total, double nowSeconds) {
  // A job that began before midnight: the clock went back to 0 meanwhile.
  double elapsed = nowSeconds - startSeconds;
  if (elapsed < 0) elapsed += 86400;
  elapsed = std::max(elapsed, 1.0);
  // Nothing done yet, or more than all: no estimate can be made.
  if (done <= 0 || done > total) return "";
  double projected = total / (done / elapsed);
  return durationInWords(projected - elapsed);
}

std::string durationInWords(double seconds) {
  long long whole = seconds > 0 ? static_cast<long long>(std::floor(seconds)) % 86400 : 0;
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  return durationInWords(rt::Value(std::string(clock)));
}

std::string durationInWords(const rt::Value& time) {
  if (time.isNumber()) return durationInWords(time.asDouble());
  std::string clock = time.textOr("");
  auto field = [&](std::size_t at) {
    return at < clock.size() ? static_cast<long long>(rt::readLeadingNumber(clock.substr(at, 2)).value) : 0LL;
  };
  struct Unit {
    long long value;
    const char* word;
    bool stopsWhenPlural;
  };
  const Unit units[] = {{field(0), "Hora", false}, {field(3), "Minuto", true}, {field(6), "Segundo", true}};
  const long long hundredths = field(9);

  std::string result;
  std::string separator = ", ";
  for (const Unit& u : units) {
    if (u.value <= 0) continue;
    if (!result.empty()) {
      result += separator;
      separator = " e ";
    }
    result += std::to_string(u.value) + " " + u.word + (u.value > 1 ? "s" : "");
    if (u.stopsWhenPlural && u.value > 1) break;
  }
  if (result.empty() && hundredths > 0) return "< 1 segundo";
  if (result.find(" e ") == std::string::npos) result = rt::replaceAll(result, ", ", " e ");
  return result;
}

namespace {

rt::Value gravaLogRoutine(std::span<rt::Value> args) {
  writeLog(rt::arg(args, 0).textOr(""), rt::arg(args, 1), rt::arg(args, 2).logicalOr(true),
           rt::arg(args, 3).logicalOr(true));
  return {};
}

rt::Value operationsLogRoutine(std::span<rt::Value> args) {
  writeOperationsLog(rt::arg(args, 0).textOr(""), rt::arg(args, 1).textOr(""), rt::arg(args, 2).logicalOr(true));
  return {};
}

rt::Value tempoEstRoutine(std::span<rt::Value> args) {
  return estimateTimeLeft(rt::arg(args, 0).numberOr(0), rt::arg(args, 1).numberOr(0), rt::arg(args, 2).numberOr(0));
}

rt::Value tempoExtensoRoutine(std::span<rt::Value> args) { return durationInWords(rt::arg(args, 0)); }

const rt::RoutineRegistration kRegistration{{"GRAVALOG", gravaLogRoutine},
                                            {"_GRAVALOG", operationsLogRoutine},
                                            {"TEMPOEST", tempoEstRoutine},
                                            {"TEMPOEXTENSO", tempoExtensoRoutine}};

}  // namespace
}  // namespace tables
