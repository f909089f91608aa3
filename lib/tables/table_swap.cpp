#include "lib/tables/table_swap.h"

#include <chrono>
#include <map>
#include <thread>
#include <optional>
#include <vector>

#include "lib/files/maintenance_log.h"
#include "lib/files/rename.h"
#include "lib/files/temp_names.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/share_mode.h"
#include "platform/os/system_info.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/date.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/dbf_format.h"

namespace tables {

namespace {

constexpr const char* kLog = "MANUT.LOG";
// The first journals named every file by its absolute path; they are still read (see
// readPaths()).
constexpr const char* kJournalMagicAbsolute = "AMPLIAR TROCA 1";
constexpr const char* kJournalMagic = "AMPLIAR TROCA 2";
// A rebuilt table's file is claimed by a lock of this byte, next to the share-mode byte and
// outside the region of record and file locks.
constexpr std::uint64_t kClaimOffset = os::kShareLockOffset - 1;
constexpr int kFreshNameAttempts = 100;
constexpr auto kLiveSwapPoll = std::chrono::milliseconds(250);

void log(const std::string& line) { files::writeLog(kLog, rt::Value(line), false); }

SwapObserver& observer() {
  static SwapObserver o;
  return o;
}
void notify(char step) {
  if (observer()) observer()(step);
}

// One rename of the swap with its three log lines.
struct Step {
  char id;
  std::string from, to;          // on disk
  std::string before, failed, done;  // MANUT.LOG lines
};

// Where the rebuilt memo goes: the name the table's memo file had; a table that had none gets
// its file name with ".DBT" in the case of the table's extension ("riitem.dbf": "riitem.dbt").
std::string memoTarget(const SwapFiles& f) {
  if (!f.memoFile.empty()) return f.memoFile;
  const std::size_t dot = f.tableFile.rfind('.');
  const std::string base = dot == std::string::npos ? f.tableFile : f.tableFile.substr(0, dot);
  const bool lower = dot != std::string::npos && dot + 1 < f.tableFile.size() &&
                     f.tableFile[dot + 1] >= 'a' && f.tableFile[dot + 1] <= 'z';
  return base + (lower ? ".dbt" : ".DBT");
}

// The rebuilt files take exactly the names the table's files have on disk (c and d aim at
// tableFile and the memo's own name), so every program that opens them by those names finds
// them; fullName and memoName are the names the log shows.
std::vector<Step> stepsOf(const SwapFiles& f, const std::string& asideTable, const std::string& asideMemo) {
  std::vector<Step> steps;
  steps.push_back({'a', f.tableFile, asideTable, "Renomeando " + f.fullName + " para " + kAsideTable,
                   "Erro ao renomear " + f.fullName + " para " + kAsideTable,
                   "Renomeado de " + f.fullName + " para " + kAsideTable});
  if (!f.memoFile.empty())
    steps.push_back({'b', f.memoFile, asideMemo, "Renomeando " + f.memoName + " para " + kAsideMemo,
                     "Erro ao renomear " + f.memoName + " para " + kAsideMemo,
                     "Renomeado " + f.memoName + " para " + kAsideMemo});
  steps.push_back({'c', os::fullPath(f.newName + ".DBF"), f.tableFile,
                   "Renomeando " + f.newName + ".DBF para " + f.fullName,
                   "Erro ao renomear " + f.newName + ".DBF",
                   "Renomeado " + f.newName + ".DBF para " + f.fullName});
  if (f.newHasMemo)
    steps.push_back({'d', os::fullPath(f.newName + ".DBT"), memoTarget(f),
                     "Renomeando " + f.newName + ".DBT para " + f.memoName,
                     "Erro ao renomear " + f.newName + ".DBT",
                     "Renomeado de " + f.newName + ".DBT para " + f.memoName});
  return steps;
}

std::string folderOf(const std::string& path) {
  const std::size_t start = os::fileNameStart(path);
  return start == 0 ? "." : path.substr(0, start);
}

// A rename is on disk once the folders on both sides are: each is synced before the journal
// records the step, so a crash can never leave a journal that is ahead of the files.
void syncFoldersOf(const Step& s) {
  os::syncFolder(folderOf(s.from));
  if (folderOf(s.to) != folderOf(s.from)) os::syncFolder(folderOf(s.to));
}

// ---- the journal ----

struct Journal {
  SwapFiles files;
  std::string asideTable, asideMemo;  // absolute, fixed when the swap began
  int completed = 0;                  // steps done, in the order of stepsOf()
};

// The working folder (where the journal sits), absolute, without a trailing separator.
std::string journalFolder() {
  std::string folder = os::fullPath(".");
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

// A path as the journal names it: relative to the journal's folder when the file is inside
// it, in full otherwise.
std::string journalPath(const std::string& path, const std::string& folder) {
  if (path.empty()) return path;
  const std::string full = os::fullPath(path);
  if (full.size() > folder.size() + 1 && full.compare(0, folder.size(), folder) == 0 &&
      (full[folder.size()] == '/' || full[folder.size()] == '\\'))
    return full.substr(folder.size() + 1);
  return full;
}

bool isAbsolute(const std::string& path) {
  return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

// A relative name that climbs out of the journal's folder is not one this program wrote.
bool climbsOut(const std::string& path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

std::string journalText(const Journal& j) {
  const std::string folder = journalFolder();
  std::string t = std::string(kJournalMagic) + "\r\n";
  auto line = [&](const char* key, const std::string& v) { t += std::string(key) + "=" + v + "\r\n"; };
  line("PASTA", folder);
  line("TABELA", journalPath(j.files.tableFile, folder));
  line("NOME", journalPath(j.files.fullName, folder));
  line("MEMO", journalPath(j.files.memoFile, folder));
  line("NOMEMEMO", journalPath(j.files.memoName, folder));
  line("NOVA", j.files.newName);
  line("NOVAMEMO", j.files.newHasMemo ? "S" : "N");
  line("RESERVA", journalPath(j.asideTable, folder));
  line("RESERVAMEMO", journalPath(j.asideMemo, folder));
  line("PASSOS", std::to_string(j.completed));
  return t;
}

// Why a journal cannot be followed ("" when it can).
struct Parsed {
  std::optional<Journal> journal;
  std::string problem;
};

std::string unreadable() {
  return std::string("Arquivo ") + kSwapJournal + " ilegível: troca interrompida não pode ser retomada"_cp850.str();
}

// Reads a journal. Relative names are taken in the working folder (where the journal sits);
// names in full only when the journal sits in the folder it names: a journal carried to another
// folder with a copy must not rename files of the folder it came from.
Parsed parseJournal(const std::string& text) {
  Parsed out;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(start, end - start);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
    start = end + 1;
  }
  out.problem = unreadable();
  if (lines.empty() || (lines[0] != kJournalMagic && lines[0] != kJournalMagicAbsolute)) return out;
  const bool absolute = lines[0] == kJournalMagicAbsolute;
  std::map<std::string, std::string> values;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::size_t eq = lines[i].find('=');
    if (eq == std::string::npos) continue;
    values[lines[i].substr(0, eq)] = lines[i].substr(eq + 1);
  }
  static const char* const kKeys[] = {"TABELA", "NOME", "MEMO", "NOMEMEMO", "NOVA",
                                      "NOVAMEMO", "RESERVA", "RESERVAMEMO", "PASSOS"};
  for (const char* k : kKeys)
    if (!values.count(k)) return out;
  if (!absolute && !values.count("PASTA")) return out;
  Journal j;
  j.files.newName = values["NOVA"];
  j.files.newHasMemo = values["NOVAMEMO"] == "S";
  const std::string& steps = values["PASSOS"];
  if (steps.empty() || steps.size() > 2 || steps.find_first_not_of("0123456789") != std::string::npos) return out;
  j.completed = std::stoi(steps);
  if (j.files.newName.empty() || j.files.newName.find_first_of("/\\:") != std::string::npos) return out;
  // The folder the journal was written in: named by the new journals, that of the set-aside
  // file in the first ones.
  std::string named = absolute ? folderOf(values["RESERVA"]) : values["PASTA"];
  while (named.size() > 1 && (named.back() == '/' || named.back() == '\\')) named.pop_back();
  bool needsItsFolder = false;
  for (const char* k : {"TABELA", "NOME", "MEMO", "NOMEMEMO", "RESERVA", "RESERVAMEMO"}) {
    const std::string& v = values[k];
    if (isAbsolute(v)) needsItsFolder = true;
    else if (absolute && !v.empty()) return out;
    if (climbsOut(v)) return out;
  }
  if (values["TABELA"].empty() || values["NOME"].empty() || values["RESERVA"].empty()) return out;
  if (needsItsFolder && !os::sameFile(named, ".")) {
    out.problem = std::string("Arquivo ") + kSwapJournal + " descreve arquivos da pasta " + named +
                  ", não desta: nada foi alterado"_cp850.str();
    return out;
  }
  auto local = [](const std::string& v) { return v.empty() ? v : os::fullPath(v); };
  j.files.tableFile = local(values["TABELA"]);
  j.files.fullName = local(values["NOME"]);
  j.files.memoFile = local(values["MEMO"]);
  j.files.memoName = local(values["NOMEMEMO"]);
  j.asideTable = local(values["RESERVA"]);
  j.asideMemo = local(values["RESERVAMEMO"]);
  out.journal = j;
  out.problem.clear();
  return out;
}

// The file now named TMP.SWP while this run owns it: its share-mode write lock tells every
// other run that the swap it describes is alive.
std::optional<os::File>& heldJournal() {
  static std::optional<os::File> held;
  return held;
}

// A fresh file under a name of its own (prefix + digits + extension), created here and locked
// at `lockOffset` before anything is written: a lock taken by someone else first, or a file
// removed before the lock, means the name was not ours and another is drawn.
rt::Result<os::File> claimFreshFile(const std::function<std::string()>& nextName, std::uint64_t lockOffset) {
  rt::Status last = rt::Status::error(rt::Status::Kind::Exists, rt::oscode::kFileExists, "no free name");
  for (int attempt = 0; attempt < kFreshNameAttempts; ++attempt) {
    const std::string name = nextName();
    auto f = os::File::createNew(name);
    if (!f) {
      last = f.status();
      if (last.kind() == rt::Status::Kind::Exists) continue;
      return last;
    }
    if (!f->tryLock(lockOffset, 1, true) || !f->isAt(name)) continue;
    return f;
  }
  return last;
}

// The journal's text in a new locked file, synced. It becomes TMP.SWP by a rename.
rt::Result<os::File> writeJournalFile(const Journal& j) {
  const std::string text = journalText(j);
  auto f = claimFreshFile([] { return "TMP" + std::to_string(os::randomInt(1, 99999)) + ".SWN"; },
                          os::kShareLockOffset);
  if (!f) return f;
  rt::Status s = f->writeAt(0, text.data(), text.size());
  if (s) s = f->sync();
  if (!s) {
    os::remove(f->path());
    return s;
  }
  return f;
}

enum class Start { Started, Busy, Failed };

// Puts the first journal of a swap in place, only where no journal is.
Start startJournal(const Journal& j) {
  auto f = writeJournalFile(j);
  if (!f) return Start::Failed;
  rt::Status s = os::renameNoReplace(f->path(), kSwapJournal);
  if (!s) {
    os::remove(f->path());
    return s.kind() == rt::Status::Kind::Exists ? Start::Busy : Start::Failed;
  }
  os::syncFolder(".");
  heldJournal() = std::move(f.value());
  return Start::Started;
}

// Rewrites the owned journal so that a crash leaves either the previous or the new one, never
// a part; the new one is locked before it replaces the previous.
bool saveJournal(const Journal& j) {
  auto f = writeJournalFile(j);
  if (!f) return false;
  if (!os::rename(f->path(), kSwapJournal)) {
    os::remove(f->path());
    return false;
  }
  os::syncFolder(".");
  heldJournal() = std::move(f.value());
  return true;
}

void dropJournal() {
  os::remove(kSwapJournal);
  os::syncFolder(".");
  heldJournal().reset();
}

// Leaves the journal for the next run (or a person) and lets go of it.
void releaseJournal() { heldJournal().reset(); }

enum class Owner { None, Alive, Taken, Unopenable };

// Takes the journal over when its run is gone.
Owner takeOverJournal() {
  for (;;) {
    auto f = os::openExclusive(kSwapJournal, os::Access::Read);
    if (!f) {
      if (f.status().kind() == rt::Status::Kind::SharingViolation) return Owner::Alive;
      return os::exists(kSwapJournal) ? Owner::Unopenable : Owner::None;
    }
    // Replaced or removed by its owner between the open and the lock: look again.
    if (!f->isAt(kSwapJournal)) continue;
    heldJournal() = std::move(f.value());
    return Owner::Taken;
  }
}

Parsed loadHeldJournal() {
  Parsed out;
  out.problem = unreadable();
  os::File& file = *heldJournal();
  auto size = file.size();
  if (!size || size.value() > 64 * 1024) return out;
  std::string text(size.value(), '\0');
  auto got = file.readAt(0, text.data(), text.size());
  if (!got) return out;
  text.resize(got.value());
  return parseJournal(text);
}

// While another run swaps a table in this folder: a line on the bottom row, a pause.
class LiveSwapWait {
 public:
  ~LiveSwapWait() {
    if (waiting_) {
      scr::Screen& screen = scr::screen();
      screen.restoreRegion(screen.maxRow(), 0, screen.maxRow(), screen.maxCol(), saved_);
    }
  }
  void pause() {
    scr::Screen& screen = scr::screen();
    if (!waiting_) {
      waiting_ = true;
      saved_ = screen.saveRegion(screen.maxRow(), 0, screen.maxRow(), screen.maxCol());
      const std::string text = "Aguardando outra alteração de estrutura nesta pasta ("_cp850.str() +
                               kSwapJournal + ")...";
      screen.write(screen.maxRow(), 0, rt::padRight(text, static_cast<std::size_t>(screen.maxCol() + 1)));
      log(text);
      notify('w');
    }
    // A plain pause, not a keyboard wait: keys typed ahead (the answers to the questions that
    // follow) stay for what reads them.
    screen.refresh();
    std::this_thread::sleep_for(kLiveSwapPoll);
  }

 private:
  bool waiting_ = false;
  std::string saved_;
};

// ---- running and undoing steps ----

// Renames one step forward, with RENFILE's dialog when `ask`. The target is never a file
// holding data of this swap: a is aimed at the previous change's set-aside file, c and d at
// names emptied by a and b.
bool runStep(const Step& s, bool ask) {
  log(s.before);
  if (!files::renameHostFile(s.from, s.to, ask)) {
    log(s.failed);
    return false;
  }
  syncFoldersOf(s);
  log(s.done);
  return true;
}

// Moves one step back. Refuses to overwrite: a file found at the original name would mean the
// file system changed under us, and the journal then stays for a person to look at.
bool undoStep(const Step& s) {
  log("Desfazendo: renomeando "_cp850.str() + s.to + " para " + s.from);
  if (os::exists(s.from) || !os::exists(s.to) || !files::renameHostFile(s.to, s.from, false)) {
    log("Erro ao renomear " + s.to + " para " + s.from);
    return false;
  }
  syncFoldersOf(s);
  log("Renomeado de " + s.to + " para " + s.from);
  return true;
}

bool stepDone(const Step& s) { return !os::exists(s.from) && os::exists(s.to); }

std::string interruptedText(const Journal& j) {
  return "Alteração interrompida: os arquivos de "_cp850.str() + j.files.fullName + " estão descritos em "_cp850.str() +
         kSwapJournal;
}

// Undoes steps [0, completed) in reverse order, keeping the journal current.
bool undoSteps(Journal& j, const std::vector<Step>& steps) {
  while (j.completed > 0) {
    if (!undoStep(steps[static_cast<std::size_t>(j.completed - 1)])) {
      log(interruptedText(j));
      releaseJournal();
      return false;
    }
    --j.completed;
    if (j.completed > 0) saveJournal(j);
  }
  dropJournal();
  log("Alteração desfeita: "_cp850.str() + j.files.fullName + " está como antes"_cp850.str());
  return true;
}

// Runs the remaining steps; on a failure undoes the done ones. True when complete.
bool runSteps(Journal& j, bool ask) {
  std::vector<Step> steps = stepsOf(j.files, j.asideTable, j.asideMemo);
  while (j.completed < static_cast<int>(steps.size())) {
    if (!runStep(steps[static_cast<std::size_t>(j.completed)], ask)) {
      undoSteps(j, steps);
      return false;
    }
    notify(steps[static_cast<std::size_t>(j.completed)].id);
    ++j.completed;
    saveJournal(j);
  }
  dropJournal();
  return true;
}

// Whether the files are where the journal says, "" when they are: every done step's file at
// its target, every step to do with its file at its source, and each name a step to do will
// fill empty unless an earlier step to do empties it.
std::string filesNotAsDescribed(const std::vector<Step>& steps, std::size_t completed) {
  const std::string missing = " não encontrado"_cp850.str();
  for (std::size_t i = 0; i < completed && i < steps.size(); ++i)
    if (!os::exists(steps[i].to)) return steps[i].to + missing;
  for (std::size_t i = completed; i < steps.size(); ++i) {
    if (!os::exists(steps[i].from)) return steps[i].from + missing;
    if (steps[i].id != 'c' && steps[i].id != 'd') continue;  // a and b replace the set-aside files
    bool emptiedBefore = false;
    for (std::size_t k = completed; k < i; ++k) emptiedBefore = emptiedBefore || steps[k].from == steps[i].to;
    if (!emptiedBefore && os::exists(steps[i].to)) return steps[i].to + " já existe"_cp850.str();
  }
  return "";
}

// Recovery of the journal this run holds now (taken over from a run that is gone).
bool recoverHeldJournal(std::string* problem) {
  auto fail = [&](const std::string& why) {
    files::writeLog(kLog, rt::Value(why));
    if (problem) *problem = why;
    releaseJournal();
    return false;
  };
  Parsed parsed = loadHeldJournal();
  if (!parsed.journal) return fail(parsed.problem);
  Journal& j = *parsed.journal;
  std::vector<Step> steps = stepsOf(j.files, j.asideTable, j.asideMemo);
  if (j.completed > static_cast<int>(steps.size())) j.completed = static_cast<int>(steps.size());
  // The step after the last one recorded may have been done just before the interruption.
  while (j.completed < static_cast<int>(steps.size()) && stepDone(steps[static_cast<std::size_t>(j.completed)]))
    ++j.completed;
  if (std::string wrong = filesNotAsDescribed(steps, static_cast<std::size_t>(j.completed)); !wrong.empty())
    return fail(std::string("Arquivo ") + kSwapJournal + ": os arquivos de " + j.files.fullName +
                " não estão como ele descreve ("_cp850.str() + wrong + "): nada foi alterado"_cp850.str());
  files::writeLog(kLog, rt::Value("Retomando a alteração de estrutura interrompida do "_cp850.str() + j.files.fullName));
  saveJournal(j);
  // No dialog here: a rename that keeps failing undoes the swap instead of asking forever.
  if (!runSteps(j, false)) {
    if (!os::exists(kSwapJournal)) return true;
    if (problem) *problem = interruptedText(j);
    return false;
  }
  log("Concluido as " + rt::timeText());
  return true;
}

bool matchesNumbered(const std::string& upperName, const std::string& prefix, const std::string& extension) {
  if (upperName.size() <= prefix.size() + extension.size()) return false;
  if (upperName.compare(0, prefix.size(), prefix) != 0) return false;
  if (upperName.compare(upperName.size() - extension.size(), extension.size(), extension) != 0) return false;
  const std::string digits = upperName.substr(prefix.size(), upperName.size() - prefix.size() - extension.size());
  return digits.size() <= 5 && digits.find_first_not_of("0123456789") == std::string::npos;
}

// Takes a file for removal: locks its claim byte (a live owner holds it), checks that the lock
// is on the file under the name and that nobody has the file open as a table.
std::optional<os::File> takeUnclaimed(const std::string& name, std::uint64_t claimOffset) {
  auto f = os::File::open(name, os::Access::ReadWrite);
  if (!f || !f->tryLock(claimOffset, 1, true) || !f->isAt(name)) return std::nullopt;
  for (auto [offset, length] : {std::pair<std::uint64_t, std::uint64_t>{os::kShareLockOffset, 1},
                                {ts::dbf::kLockBase, ts::dbf::kFileLockLength}}) {
    auto held = f->lockedByOthers(offset, length);
    if (!held || held.value()) return std::nullopt;
  }
  return std::move(f.value());
}

}  // namespace

bool swapTableFiles(const SwapFiles& files) {
  RT_FRAME("TABSWAP", "SWAPTABLEFILES");
  Journal j;
  j.files = files;
  j.asideTable = os::fullPath(kAsideTable);
  j.asideMemo = os::fullPath(kAsideMemo);
  for (;;) {
    const Start started = startJournal(j);
    if (started == Start::Started) break;
    if (started == Start::Failed) {
      log("Erro ao gravar "_cp850.str() + kSwapJournal + "; " + files.fullName + " não foi alterado"_cp850.str());
      return false;
    }
    // Another journal is there: wait while its run lives, put it right when that run is gone.
    if (!recoverInterruptedSwap()) {
      log(files.fullName + " não foi alterado"_cp850.str());
      return false;
    }
  }
  notify('0');
  return runSteps(j, true);
}

void observeSwap(SwapObserver o) { observer() = std::move(o); }

bool interruptedSwapPending() { return os::exists(kSwapJournal); }

bool swapUnderWay() { return !heldJournal() && os::heldElsewhere(kSwapJournal); }

bool recoverInterruptedSwap(std::string* problem) {
  RT_FRAME("TABSWAP", "RECOVERINTERRUPTEDSWAP");
  LiveSwapWait wait;
  for (;;) {
    switch (takeOverJournal()) {
      case Owner::None: return true;
      case Owner::Taken: return recoverHeldJournal(problem);
      case Owner::Alive: wait.pause(); break;
      case Owner::Unopenable: {
        const std::string why = unreadable();
        files::writeLog(kLog, rt::Value(why));
        if (problem) *problem = why;
        return false;
      }
    }
  }
}

struct RebuildClaim::Held {
  os::File file;
};

RebuildClaim::RebuildClaim() = default;
RebuildClaim::~RebuildClaim() = default;

bool RebuildClaim::take() {
  RT_FRAME("TABSWAP", "REBUILDCLAIM");
  std::string name;
  auto f = claimFreshFile(
      [&] {
        name = files::tempName("TM");
        return name + ".DBF";
      },
      kClaimOffset);
  if (!f) return false;
  held_ = std::make_unique<Held>(Held{std::move(f.value())});
  name_ = name;
  return true;
}

void removeAbandonedRebuildFiles() {
  RT_FRAME("TABSWAP", "REMOVEABANDONED");
  // The new table of a journal's swap is the table's only new copy until the swap is done.
  std::string named;
  if (os::exists(kSwapJournal)) {
    auto file = os::File::open(kSwapJournal, os::Access::Read);
    if (!file) return;
    auto size = file->size();
    if (!size || size.value() > 64 * 1024) return;
    std::string text(size.value(), '\0');
    auto got = file->readAt(0, text.data(), text.size());
    if (!got) return;
    text.resize(got.value());
    Parsed parsed = parseJournal(text);
    if (!parsed.journal) return;
    named = rt::upper(parsed.journal->files.newName);
  }
  auto listing = os::listFolder(".");
  if (!listing) return;
  for (const os::DirEntry& e : listing.value()) {
    if (e.isFolder) continue;
    const std::string upper = rt::upper(e.name);
    if (matchesNumbered(upper, "TMP", ".SWN") || upper == "TMP.SWN") {
      // A journal a run was writing when it died (a live run holds its own).
      if (auto f = takeUnclaimed(e.name, os::kShareLockOffset)) os::remove(e.name);
      continue;
    }
    if (!matchesNumbered(upper, "TM", ".DBF")) continue;
    const std::string base = e.name.substr(0, e.name.size() - 4);
    if (rt::upper(base) == named) continue;
    auto held = takeUnclaimed(e.name, kClaimOffset);
    if (!held) continue;
    std::vector<std::string> removed;
    if (os::remove(e.name)) removed.push_back(e.name);
    const std::string memo = os::findIgnoringCase(base + ".DBT");
    if (!memo.empty() && os::remove(memo)) removed.push_back(memo);
    for (const std::string& r : removed)
      log("Removido " + r + ", arquivo incompleto de uma alteração de estrutura interrompida"_cp850.str());
  }
}

}  // namespace tables
