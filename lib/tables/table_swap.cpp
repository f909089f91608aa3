#include "lib/tables/table_swap.h"

#include <optional>
#include <vector>

#include "lib/tables/maintenance_log.h"
#include "lib/tables/rename.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/date.h"

namespace tables {

namespace {

constexpr const char* kLog = "MANUT.LOG";
constexpr const char* kJournalNew = "TMP.SWN";
constexpr const char* kJournalMagic = "AMPLIAR TROCA 1";

void log(const std::string& line) { writeLog(kLog, rt::Value(line), false); }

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

std::string journalText(const Journal& j) {
  std::string t = std::string(kJournalMagic) + "\r\n";
  auto line = [&](const char* key, const std::string& v) { t += std::string(key) + "=" + v + "\r\n"; };
  line("TABELA", j.files.tableFile);
  line("NOME", j.files.fullName);
  line("MEMO", j.files.memoFile);
  line("NOMEMEMO", j.files.memoName);
  line("NOVA", j.files.newName);
  line("NOVAMEMO", j.files.newHasMemo ? "S" : "N");
  line("RESERVA", j.asideTable);
  line("RESERVAMEMO", j.asideMemo);
  line("PASSOS", std::to_string(j.completed));
  return t;
}

std::optional<Journal> parseJournal(const std::string& text) {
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
  if (lines.empty() || lines[0] != kJournalMagic) return std::nullopt;
  Journal j;
  int seen = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::size_t eq = lines[i].find('=');
    if (eq == std::string::npos) continue;
    std::string key = lines[i].substr(0, eq), v = lines[i].substr(eq + 1);
    ++seen;
    if (key == "TABELA") j.files.tableFile = v;
    else if (key == "NOME") j.files.fullName = v;
    else if (key == "MEMO") j.files.memoFile = v;
    else if (key == "NOMEMEMO") j.files.memoName = v;
    else if (key == "NOVA") j.files.newName = v;
    else if (key == "NOVAMEMO") j.files.newHasMemo = v == "S";
    else if (key == "RESERVA") j.asideTable = v;
    else if (key == "RESERVAMEMO") j.asideMemo = v;
    else if (key == "PASSOS") j.completed = std::atoi(v.c_str());
    else --seen;
  }
  if (seen != 9 || j.files.tableFile.empty() || j.files.fullName.empty() || j.files.newName.empty() ||
      j.asideTable.empty() || j.completed < 0)
    return std::nullopt;
  return j;
}

// Writes the journal so that a crash leaves either the previous or the new one, never a part.
bool saveJournal(const Journal& j) {
  std::string text = journalText(j);
  auto file = os::File::create(kJournalNew, true);
  if (!file) return false;
  if (!file->writeAt(0, text.data(), text.size()) || !file->sync()) return false;
  file->close();
  if (!os::rename(kJournalNew, kSwapJournal)) return false;
  os::syncFolder(".");
  return true;
}

void dropJournal() {
  os::remove(kSwapJournal);
  os::syncFolder(".");
}

std::optional<Journal> loadJournal() {
  auto file = os::File::open(kSwapJournal, os::Access::Read);
  if (!file) return std::nullopt;
  auto size = file->size();
  if (!size || size.value() > 64 * 1024) return std::nullopt;
  std::string text(size.value(), '\0');
  auto got = file->readAt(0, text.data(), text.size());
  if (!got) return std::nullopt;
  text.resize(got.value());
  return parseJournal(text);
}

// ---- running and undoing steps ----

// Renames one step forward with RENFILE's dialog. The target is never a file holding data of
// this swap: a is aimed at the previous change's set-aside file, c and d at names emptied by a
// and b.
bool runStep(const Step& s) {
  log(s.before);
  if (!renameHostFile(s.from, s.to, true)) {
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
  if (os::exists(s.from) || !renameHostFile(s.to, s.from, true)) {
    log("Erro ao renomear " + s.to + " para " + s.from);
    return false;
  }
  syncFoldersOf(s);
  log("Renomeado de " + s.to + " para " + s.from);
  return true;
}

bool stepDone(const Step& s) { return !os::exists(s.from) && os::exists(s.to); }

// Undoes steps [0, completed) in reverse order, keeping the journal current.
bool undoSteps(Journal& j, const std::vector<Step>& steps) {
  while (j.completed > 0) {
    if (!undoStep(steps[static_cast<std::size_t>(j.completed - 1)])) {
      log("Alteração interrompida: os arquivos de "_cp850.str() + j.files.fullName + " estão descritos em " +
          kSwapJournal);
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
bool runSteps(Journal& j) {
  std::vector<Step> steps = stepsOf(j.files, j.asideTable, j.asideMemo);
  while (j.completed < static_cast<int>(steps.size())) {
    if (!runStep(steps[static_cast<std::size_t>(j.completed)])) {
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

}  // namespace

bool swapTableFiles(const SwapFiles& files) {
  RT_FRAME("TABSWAP", "SWAPTABLEFILES");
  Journal j;
  j.files = files;
  j.asideTable = os::fullPath(kAsideTable);
  j.asideMemo = os::fullPath(kAsideMemo);
  if (!saveJournal(j)) {
    log("Erro ao gravar "_cp850.str() + kSwapJournal + "; " + files.fullName + " não foi alterado"_cp850.str());
    os::remove(kJournalNew);
    return false;
  }
  notify('0');
  return runSteps(j);
}

void observeSwap(SwapObserver o) { observer() = std::move(o); }

bool interruptedSwapPending() { return os::exists(kSwapJournal); }

bool recoverInterruptedSwap() {
  RT_FRAME("TABSWAP", "RECOVERINTERRUPTEDSWAP");
  if (!interruptedSwapPending()) return true;
  std::optional<Journal> j = loadJournal();
  if (!j) {
    writeLog(kLog, rt::Value(std::string("Arquivo ") + kSwapJournal +
                             " ilegível: troca interrompida não pode ser retomada"_cp850.str()));
    return false;
  }
  std::vector<Step> steps = stepsOf(j->files, j->asideTable, j->asideMemo);
  if (j->completed > static_cast<int>(steps.size())) j->completed = static_cast<int>(steps.size());
  // The step after the last one recorded may have been done just before the interruption.
  while (j->completed < static_cast<int>(steps.size()) && stepDone(steps[static_cast<std::size_t>(j->completed)]))
    ++j->completed;
  writeLog(kLog, rt::Value("Retomando a alteração de estrutura interrompida do "_cp850.str() + j->files.fullName));
  saveJournal(*j);
  if (!runSteps(*j)) return !interruptedSwapPending();
  log("Concluido as " + rt::timeText());
  return true;
}

}  // namespace tables
