// GRAVALOG and _GRAVALOG.
//
// Several runs on several workstations append to the same MANUT.LOG and ERRO.LOG, in a data
// folder the installation's users share. A log is therefore changed where it lies, never
// replaced: it keeps its permissions and owner (a group-writable log stays writable by the
// group), and no file but the log itself is ever made. Writers are serialised by a write lock on
// the log's own write-lock byte (share_mode.h), held from before the size is read until the
// entry is in.
//
// What a process that dies mid-write leaves (nothing already in the log is ever lost):
//   - an entry that fits under the size limit is appended at the end: at worst the entry is cut;
//     a write that fails is taken back (the file cut to its old size);
//   - an entry that passes the limit is appended first, then the text to keep (old tail, new
//     entry) is copied forward to the start of the file in chunks, in file order, then the file is
//     cut to that length. At every moment each byte of the text to keep is at its new place
//     or still at its old one, so a death mid-way leaves the whole text, with part of it twice.
#include "lib/files/maintenance_log.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

#include "lib/config/program_run.h"
#include "lib/config/settings_file.h"
#include "lib/files/rename.h"
#include "lib/files/temp_names.h"
#include "lib/text/value_text.h"
#include "lib/ui/message_box.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/share_mode.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/date.h"
#include "platform/runtime/error.h"
#include "platform/runtime/number.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"

namespace files {
namespace {

using rt::kCrLf;
constexpr std::string_view kLineBreakMark = "#;#";

// Serialises the writers of one log between processes (see the top of the file): the write lock
// on the log's own write-lock byte. Re-entrant in one process: a log written while the same log
// is being written (an error raised inside the write that is itself logged) must not wait for
// itself; each attempt reads the size anew, so the inner entry is kept.
class LogWriteLock {
 public:
  LogWriteLock(os::File& log, const std::string& path) : path_(os::fullPath(path)) {
    if (held().count(path_)) return;  // this process already holds it further up
    status_ = log.lockWait(os::kWriteLockOffset, 1, /*exclusive=*/true);
    if (!status_) return;
    held().insert(path_);
    owner_ = true;
  }
  ~LogWriteLock() {
    if (owner_) held().erase(path_);  // the lock itself goes with the log's descriptor
  }
  LogWriteLock(const LogWriteLock&) = delete;
  LogWriteLock& operator=(const LogWriteLock&) = delete;
  const rt::Status& status() const { return status_; }

 private:
  static std::set<std::string>& held() {
    static std::set<std::string> paths;
    return paths;
  }
  std::string path_;
  rt::Status status_ = rt::Status::ok();
  bool owner_ = false;
};

struct LogFailure {
  cfg::WriteStep step;
  rt::Status status;
};

// The log, opened for writing and locked: created when missing (`created` tells), opened again
// when it was removed or replaced while this writer waited for the lock.
struct OpenLog {
  os::File file;
  bool created = false;
};

std::optional<LogFailure> openLocked(const std::string& path, OpenLog& log, std::optional<LogWriteLock>& lock) {
  for (;;) {
    rt::Result<os::File> f = os::File::open(path, os::Access::ReadWrite);
    log.created = false;
    if (!f && f.status().osCode() == rt::oscode::kFileNotFound) {
      f = os::File::createNew(path);
      log.created = true;
      if (!f && f.status().osCode() == rt::oscode::kFileExists) continue;  // made meanwhile
    }
    if (!f) return LogFailure{log.created ? cfg::WriteStep::Create : cfg::WriteStep::Open, f.status()};
    log.file = std::move(*f);
    lock.reset();
    lock.emplace(log.file, path);
    if (!lock->status()) return LogFailure{cfg::WriteStep::Write, lock->status()};
    if (log.file.isAt(path)) return std::nullopt;
    lock.reset();
  }
}

// Adds one entry (header made now, when asked for) to the log at `path`.
std::optional<LogFailure> appendEntry(const std::string& path, bool withHeader, std::string_view entry) {
  OpenLog log;
  std::optional<LogWriteLock> lock;
  if (auto failure = openLocked(path, log, lock)) return failure;
  auto size = log.file.size();
  if (!size) return LogFailure{cfg::WriteStep::Write, size.status()};
  const std::string added = (withHeader ? logHeader() : std::string()) + std::string(entry);
  if (rt::Status s = log.file.writeAt(*size, added.data(), added.size()); !s) {
    // Taken back whole: the log is as it was (a log made just now is removed again, while it
    // is still held, so that a failed write leaves no empty log behind).
    (void)log.file.truncate(*size);
    if (log.created && *size == 0) (void)os::remove(path);
    return LogFailure{cfg::WriteStep::Write, s};
  }
  if (*size + entry.size() >= kLogLimit) {
    // The same cut as composeLog: only the last kLogLimit - entry characters of the old text stay.
    std::uint64_t keep = entry.size() >= kLogLimit ? 0 : kLogLimit - entry.size();
    std::uint64_t from = *size - std::min<std::uint64_t>(keep, *size);
    if (rt::Status s = log.file.sync(); !s) return LogFailure{cfg::WriteStep::Write, s};
    if (rt::Status s = moveTailToFront(log.file, from, *size + added.size()); !s)
      return LogFailure{cfg::WriteStep::Write, s};
  }
  return std::nullopt;
}

std::string versionPrefix() {
  if (auto version = rt::variables().getIf("c_Versao", 'C')) return version->text() + "  ";
  return "";
}

}  // namespace

rt::Status moveTailToFront(os::File& log, std::uint64_t from, std::uint64_t end, std::size_t stopAfterChunks) {
  constexpr std::size_t kChunk = 16384;
  std::string chunk;
  std::size_t chunks = 0;
  for (std::uint64_t done = 0; from + done < end; ++chunks) {
    if (chunks == stopAfterChunks) return rt::Status::ok();
    chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, end - from - done)));
    auto got = log.readAt(from + done, chunk.data(), chunk.size());
    if (!got) return got.status();
    if (*got != chunk.size()) return rt::Status::error(rt::Status::Kind::IoError, 30, log.path() + ": shorter than read");
    if (rt::Status s = log.writeAt(done, chunk.data(), chunk.size()); !s) return s;
    done += chunk.size();
  }
  if (chunks == stopAfterChunks) return rt::Status::ok();
  if (rt::Status s = log.sync(); !s) return s;
  return log.truncate(end - from);
}

std::string logEntryText(const rt::Value& value, bool withLineBreak) {
  text::ValueTextOptions options;
  options.separator = " ";
  std::string text = rt::replaceAll(text::valueToText(value, options), kLineBreakMark, kCrLf);
  if (withLineBreak) text += kCrLf;
  return text;
}

std::string logHeader() {
  std::string station = "Terminal/Usuário: "_cp850.str() + rt::alltrim(cfg::computerName()) + "/" + cfg::userName();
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
  const std::string entry = logEntryText(value, withLineBreak);
  const std::string path = os::findCase(file);
  for (;;) {
    std::optional<LogFailure> failure = appendEntry(path, withHeader, entry);
    if (!failure) return;
    // MEMOWRITE's dialogs: retry, or give up and say so with the OS error and its text.
    if (cfg::retryAfterFailure(failure->step, file, failure->status)) continue;
    const int code = failure->status.osCode();
    std::string message = "Erro " + std::to_string(code) + " ao gravar o arquivo " + file;
    if (auto text = rt::registry().callIfRegistered("_DOSMSG", {rt::Value(code)}); text && !text->textOr("").empty())
      message += ";" + text->text();
    ui::alertBox(message);
    return;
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
  std::string path = os::findCase(logName);
  if (auto size = os::fileSize(path); size && static_cast<long long>(size.value()) > kOperationsLogRotation)
    renameFile(path, tempName("LOG") + ".LOG", /*ask=*/false);
  std::string id = rt::replaceAll(rt::upper(rt::alltrim(identifier)), ".LOG", "");
  if (!id.empty() && rt::upper(logName).find(rt::upper(rt::alltrim(identifier))) != std::string::npos) return;

  OpenLog log;
  std::optional<LogWriteLock> lock;
  if (openLocked(path, log, lock)) return;
  auto size = log.file.size();
  if (!size) return;
  const bool isNew = *size == 0;  // made now, or left empty (rotated away meanwhile)

  std::string out;
  if (isNew) out += R"("ID";"Terminal";"Usuario";"Versao";"Data";"Hora";"Ocorrencia)";
  std::string occurrence = rt::replaceAll(text, "\r", "");
  if (newRecord) {
    out += "\";" + std::string(kCrLf);
    out += quoted(id) + ";" + quoted(rt::alltrim(cfg::computerName())) + ";" + quoted(cfg::userName()) + ";" +
           quoted(versionPrefix()) + ";" + quoted(rt::dateToText(rt::Date::today())) + ";" +
           quoted(rt::timeText()) + ";\"";
  } else {
    out += "\n";
  }
  out += rt::replaceAll(occurrence, "\"", "\"\"");
  if (!log.file.writeAt(*size, out.data(), out.size())) (void)log.file.truncate(*size);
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

const rt::RoutineRegistration kRegistration{{"GRAVALOG", gravaLogRoutine},
                                            {"_GRAVALOG", operationsLogRoutine}};

}  // namespace
}  // namespace files
