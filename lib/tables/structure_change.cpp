#include "lib/tables/structure_change.h"

#include <optional>

#include "lib/tables/area_snapshot.h"
#include "lib/tables/copy_progress.h"
#include "lib/files/file_info.h"
#include "lib/tables/in_use.h"
#include "lib/files/maintenance_log.h"
#include "lib/files/path_names.h"
#include "lib/tables/record_copy.h"
#include "lib/tables/structure_plan.h"
#include "lib/config/table_driver.h"
#include "lib/tables/table_exists.h"
#include "lib/tables/table_open.h"
#include "lib/tables/table_swap.h"
#include "lib/files/temp_names.h"
#include "lib/text/value_text.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace tables {

namespace {

constexpr const char* kLog = "MANUT.LOG";
constexpr const char* kSourceAlias = "ArqOrig";

void log(const std::string& line, bool header = false) { files::writeLog(kLog, rt::Value(line), header); }

void setCounter(const char* name, std::uint64_t v) {
  rt::variables().set(name, rt::Value(static_cast<long long>(v)));
}

// The output device, the printer channel and its target, put back as the caller had them.
class OutputSettings {
 public:
  void sendToScreen() {
    scr::Screen& s = scr::screen();
    device_ = s.setDevice("SCREEN");
    printer_ = s.setPrinter(false);
    target_ = s.printerTarget();
    s.setPrinterTarget("");
    changed_ = true;
  }
  // The printer target is left alone when it was "PRN" (the default printer stays attached).
  void restore(bool keepPrn) {
    if (!changed_) return;
    scr::Screen& s = scr::screen();
    s.setDevice(device_);
    s.setPrinter(printer_);
    if (!(keepPrn && rt::upper(target_) == "PRN")) s.setPrinterTarget(target_, true);
    changed_ = false;
  }

 private:
  bool changed_ = false;
  std::string device_;
  bool printer_ = false;
  std::string target_;
};

// What every way out of the engine puts back (the caller's area, search path, deleted-records
// visibility, output settings, and the caller's own area on the table, reopened).
struct CallerState {
  int selectedArea = 0;
  rt::Value path;
  rt::Value deleted;
  OutputSettings output;
  std::optional<AreaSnapshot> snapshot;

  void restore() {
    output.restore(false);
    restoreArea(snapshot);
    ts::store().select(selectedArea);
    rt::settings().set(rt::SetId::Deleted, deleted);
    rt::settings().set(rt::SetId::Path, path);
  }
};

std::string sizeText(long long bytes) { return std::to_string(bytes); }

// The SQL driver's branch: the structure goes to the server's change routine (a compatibility
// stub that refuses), so the result is that refusal.
bool changeOnSqlServer(std::string_view table, const ts::TableStructure& structure, const std::string& driver) {
  OpenOptions open;
  open.driver = driver;
  bool openedHere = openIfClosed(table, open);
  rt::Array fields;
  for (const auto& f : structure)
    fields.push_back(rt::list(f.name, std::string(1, f.type), f.length, f.decimals));
  if (!fields.empty()) {
    rt::Array& first = fields[0].arr();
    first.resize(10);
    first[4] = false;
    first[9] = 1;
  }
  std::vector<rt::Value> args{rt::Value(std::string(table)), rt::Value::array(std::move(fields))};
  rt::Value refused = rt::registry().call("SR_CHANGESTRUCT", args);
  if (openedHere) closeTable();
  return refused.isLogical() && refused.logical();
}

struct Located {
  bool exists = false;
  // Something is there that must be neither changed nor replaced by a new table: a file that
  // cannot be opened (the error handler has heard of it), a listed file that is gone.
  bool leaveAlone = false;
  std::optional<std::string> refusal;  // why it is left alone, for MANUT.LOG
  std::string tableFile;  // as the store reports it
};

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// Twins that differ only in case (RIITEM.DBF and riitem.dbf in one folder, or their memo
// files) are two tables on this file system. The table meant is the one whose name is exactly
// the name asked for, or the one a listing gave; otherwise nobody can say which is meant, and
// both are left alone. Returns the line for MANUT.LOG when the table must be left alone.
std::optional<std::string> twinsInTheWay(std::string_view table, const StructureChangeOptions& options,
                                         const std::string& tableFile) {
  const std::vector<std::string> twins = os::namesIgnoringCase(tableFile);
  const std::string asked = os::upperFileName(files::fileNamePart(table, true)) + ".DBF";
  const bool exact = !options.tableFile.empty() || files::fileNamePart(tableFile, true) == asked;
  auto refusal = [&](const std::vector<std::string>& names) {
    return "Tabela "_cp850.str() + std::string(table) +
           " não alterada: arquivos cujos nomes diferem só em "
           "maiúsculas/minúsculas ("_cp850.str() +
           joined(names) + ")";
  };
  if (twins.size() > 1 && !exact) return refusal(twins);
  bool memoTwins = false;
  ts::findMemoFile(tableFile, &memoTwins);
  if (memoTwins) {
    std::vector<std::string> memos;
    const std::string memoGuess =
        tableFile.substr(0, tableFile.size() >= 4 ? tableFile.size() - 4 : 0) + ".DBT";
    for (const std::string& m : os::namesIgnoringCase(memoGuess))
      if (os::isRegularFile(m)) memos.push_back(m);
    return refusal(memos);
  }
  return std::nullopt;
}

// Step 3: the table open in this program under its name, or its file, or nothing.
Located locate(std::string_view table, const StructureChangeOptions& options, CallerState& caller) {
  Located where;
  ts::TableStore& store = ts::store();
  if (int area = store.areaOf(table)) {
    caller.snapshot = saveArea(table, false);
    where.tableFile = store.area(area)->fullPath();
    store.close(area);
    where.exists = true;
    return where;
  }
  if (!options.tableFile.empty()) {
    where.exists = os::isRegularFile(options.tableFile);
    where.leaveAlone = !where.exists;
    if (where.exists) where.tableFile = os::fullPath(options.tableFile);
    if (where.exists && (where.refusal = twinsInTheWay(table, options, where.tableFile)))
      where.leaveAlone = true;
    return where;
  }
  if (tableExists(std::string(table) + ".DBF", true)) {
    // The file the open below finds, looked at first for twins it could not tell apart.
    if ((where.refusal =
             twinsInTheWay(table, options, os::fullPath(os::findCase(std::string(table) + ".DBF"))))) {
      where.leaveAlone = true;
      return where;
    }
    OpenOptions shared;
    RT_LINE();
    int area = openTable(table, shared);
    int own = store.areaOf(files::fileNamePart(table, false));
    if (own == 0) own = area;
    if (own && store.area(own)) {
      where.tableFile = store.area(own)->fullPath();
      store.close(own);
      where.exists = true;
    } else {
      where.leaveAlone = true;  // there, but it could not be opened: never created over
    }
  }
  return where;
}

// The file a missing table is created as: the name as the system writes it, in the host's form.
std::string newTableFile(std::string_view table) {
  if (rt::upper(rt::alltrim(table).substr(0, 4)) == ts::kMemPrefix) return rt::alltrim(table);  // no folder
  std::string path = os::newFilePath(rt::alltrim(table));
  if (path.find('.', os::fileNameStart(path)) == std::string::npos) path += ".DBF";
  return os::fullPath(path);
}

// Step 3.3 with what a listing cannot show: a table is created only where nothing is. A link
// (even one that leads nowhere) would have it written wherever it points; a folder or a hidden
// file is not a table to replace. Returns the line for MANUT.LOG when nothing may be created.
std::optional<std::string> creationRefused(std::string_view table, const std::string& file) {
  const std::string literal = std::string(rt::alltrim(table)) + ".DBF";
  for (const std::string& path : {file, literal}) {
    if (os::isLink(path))
      return "Tabela "_cp850.str() + std::string(table) + " não criada: "_cp850.str() + path +
             " é um link simbólico"_cp850.str();
    if (os::exists(path))
      return "Tabela "_cp850.str() + std::string(table) + " não criada: já existe "_cp850.str() + path;
  }
  return std::nullopt;
}

// _FILESIZE of a path that is already the host's own (listed or reported by the store).
long long hostFileSize(const std::string& path) {
  auto size = os::fileSize(path);
  return size ? static_cast<long long>(size.value()) : 0;
}

bool changeStructureSteps(std::string_view table, rt::Value& fields, const StructureChangeOptions& options,
                          CallerState& caller) {
  ts::TableStore& store = ts::store();
  const std::string driver = options.driver.empty() ? cfg::associateDriver(table) : options.driver;
  const double start = rt::secondsSinceMidnight();

  // 1. Every record visited, file tests looking only at the names given.
  rt::settings().set(rt::SetId::Path, cfg::isLetoDriver(driver) ? caller.path : rt::Value(""));
  rt::settings().set(rt::SetId::Deleted, false);
  setCounter(kCopiedCounter, 0);
  setCounter(kTotalCounter, 0);

  // 2.
  const std::vector<RequestedField> request = normaliseRequest(fields);

  // 3.
  Located where = locate(table, options, caller);
  if (where.refusal) {
    log(*where.refusal, true);
    return false;
  }
  if (!where.exists) {
    if (options.onlyExisting || where.leaveAlone || !options.tableFile.empty()) return false;
    const std::string file = newTableFile(table);
    if (std::optional<std::string> refused = creationRefused(table, file)) {
      log(*refused, true);
      return false;
    }
    return store.create(file, requestedStructure(request), driver);
  }
  const std::string fullName = os::upperFileName(where.tableFile);
  const std::string memoName = fullName.substr(0, fullName.size() >= 4 ? fullName.size() - 4 : 0) + ".DBT";

  // 4-6.
  ts::OpenRequest original;
  original.path = where.tableFile;
  original.alias = kSourceAlias;
  if (!store.open(original)) return false;
  ts::WorkArea* source = store.area(store.areaOf(kSourceAlias));
  const std::uint64_t total = source->recCount();
  // The rebuilt table keeps the code-page mark, so that readers that go by it decode its
  // texts as before.
  const std::uint8_t codePage = source->codePage();
  setCounter(kTotalCounter, total);
  StructurePlan plan = planStructure(source->structure(), request, options.allowWiden);
  store.close(store.areaOf(kSourceAlias));
  if (!plan.changed) return true;

  // 7-8.
  caller.output.sendToScreen();
  const bool sql = cfg::isSqlDriver(driver);
  const std::string memoFile = sql ? "" : ts::findMemoFile(where.tableFile);
  std::string heading = "Alteração de estrutura do "_cp850.str() + fullName + " de " +
                        sizeText(sql ? 0 : hostFileSize(where.tableFile)) + " kb";
  if (!memoFile.empty()) heading += "e " + memoName + " de " + sizeText(hostFileSize(memoFile));
  log(heading, true);

  // 9-10.
  tableInUse(where.tableFile, true, true, driver);
  if (sql) return changeOnSqlServer(table, plan.structure, driver);

  // 11-13.
  OpenOptions exclusive;
  exclusive.mode = kOpenExclusive;
  exclusive.alias = kSourceAlias;
  exclusive.driver = driver;
  RT_LINE();
  openTable(where.tableFile, exclusive);
  source = store.area(store.areaOf(kSourceAlias));
  if (!source) return false;
  // A memo file that cannot hold the blocks the records point at has lost texts: a rebuild
  // would carry the pointers into a fresh memo file, where the next memo written lands on a
  // block a record already points at. The error handler hears of it and nothing is rebuilt or
  // renamed, so the files stay as they are for a backup's memo file to be put back beside them.
  if (!source->verifyMemoPointers()) {
    store.close(store.areaOf(kSourceAlias));
    log("Arquivo "_cp850.str() + memoName +
        " danificado: não guarda os memos apontados pelos registros; "_cp850.str() + fullName +
        " não foi alterado"_cp850.str());
    return false;
  }
  log("Criando novo(s) campo(s) em (" + text::valueToText(plan.newFields) + ")");
  // The new table's name is claimed before its file is written, so that no other run takes
  // its files for what a dead run left behind.
  RebuildClaim claim;
  if (!claim.take()) {
    store.close(store.areaOf(kSourceAlias));
    return false;
  }
  const std::string newName = claim.name();
  RT_LINE();
  if (!store.create(newName, plan.structure, {}, codePage)) {
    store.close(store.areaOf(kSourceAlias));
    return false;
  }
  // Nobody else knows the new table yet: an exclusive open lets its appends stay buffered
  // instead of taking the append lock and re-reading the header for every record.
  OpenOptions privateTable;
  privateTable.mode = kOpenExclusive;
  RT_LINE();
  int targetArea = openTable(newName, privateTable);
  ts::WorkArea* target = store.area(targetArea);
  if (!target) {
    store.close(store.areaOf(kSourceAlias));
    return false;
  }

  // 14-15.
  log("Lendo dados de " + fullName);
  // Whole records past the header's count: the count is the authority and they are not copied,
  // but the user hears of them; they stay in the previous file, set aside as TMP.DBF.
  {
    const long long size = hostFileSize(where.tableFile);
    const std::uint64_t records = source->recCount();
    const std::uint64_t holds =
        size > source->headerLength()
            ? (static_cast<std::uint64_t>(size) - source->headerLength()) / source->recordLength()
            : 0;
    if (holds > records) {
      const std::string line = "Registros além do total do cabeçalho deixados de fora: "_cp850.str() +
                               std::to_string(holds - records) + " (" + fullName + ")";
      log(line);
      scr::screen().qout(line);
    }
  }
  scr::Screen& screen = scr::screen();
  const std::string bottomRow = screen.saveRegion(screen.maxRow(), 0, screen.maxRow(), screen.maxCol());
  BottomRowProgress bottom{std::string(table), start};
  CopyPlan copyPlan{plan.fills};
  // The counter is updated in place for every record: no name look-up per record.
  rt::Value* copiedCounter = rt::variables().find(kCopiedCounter);
  RT_LINE();
  std::uint64_t copied = copyRecords(*source, *target, copyPlan, total, [&](std::uint64_t done, std::uint64_t all) {
    *copiedCounter = rt::Value(static_cast<long long>(done));
    if (options.progress)
      options.progress();
    else
      bottom.show(done, all);
  });
  screen.restoreRegion(screen.maxRow(), 0, screen.maxRow(), screen.maxCol(), bottomRow);

  // What the rebuilt table must occupy with every record: its header and `total` records.
  const std::uint64_t requiredSize =
      target->headerLength() + total * static_cast<std::uint64_t>(target->recordLength());

  // 16. The rebuilt table reaches the disk before anything points at it. Both tables stay
  // open exclusively until the swap is done: a workstation that opened the table between the
  // copy and the renames would write into the file about to be set aside, and one that opened
  // the new table under the name before its memo file is there would find it incomplete. (The
  // files are renamed while open; the Windows build opens them with delete sharing for that.)
  target->commit();
  source->commit();
  const int sourceArea = store.areaOf(kSourceAlias);
  auto closeBoth = [&] {
    store.close(targetArea);
    store.close(sourceArea);
  };
  caller.output.restore(true);

  // 17.
  const std::string newFile = os::fullPath(newName + ".DBF");
  // The check is against the size the new structure needs, not the old table's size: a change of
  // decimals can make records shorter (N(10,2) to N(8,3)), and such a table is smaller than the
  // old one without anything missing, while a copy short of records can still outgrow the old
  // table when a field widens.
  if (files::listedFileSize(newFile) < static_cast<long long>(requiredSize) || copied < total) {
    closeBoth();
    log("Tamanho incompativel " + newName + " x " + fullName);
    return false;
  }

  // 18-20. No wait for the table here: it has been held since before the copy.
  SwapFiles files;
  files.tableFile = where.tableFile;
  files.fullName = fullName;
  files.memoFile = memoFile;
  files.memoName = memoName;
  files.newName = newName;
  files.newHasMemo = os::exists(newName + ".DBT");
  const bool swapped = swapTableFiles(files);
  closeBoth();
  if (!swapped) return false;
  log("Concluido as " + rt::timeText());
  return true;
}

}  // namespace

bool changeStructure(std::string_view table, rt::Value& fields, const StructureChangeOptions& options) {
  RT_FRAME("CRIACAMPO", "CRIACAMPO");
  // A swap that a crash interrupted is put right first: until then TMP.DBF may hold the only
  // copy of a table, and the table's name may hold nothing (which must not lead to creating
  // an empty table over it).
  if (!recoverInterruptedSwap()) return false;
  removeAbandonedRebuildFiles();

  CallerState caller;
  caller.selectedArea = ts::store().current();
  caller.path = rt::settings().get(rt::SetId::Path);
  caller.deleted = rt::settings().get(rt::SetId::Deleted);
  bool result = false;
  try {
    result = changeStructureSteps(table, fields, options, caller);
  } catch (...) {
    caller.restore();
    throw;
  }
  caller.restore();
  return result;
}

namespace {

rt::Value criacampoRoutine(std::span<rt::Value> args) {
  std::string table = rt::arg(args, 0).textOr("");
  rt::Value localFields;
  rt::Value& fields = args.size() > 1 ? args[1] : localFields;
  StructureChangeOptions options;
  const rt::Value& progress = rt::arg(args, 2);
  if (progress.isBlock()) {
    rt::BlockRef block = progress.blockRef();
    options.progress = [block] { block->body({}); };
  }
  options.allowWiden = rt::arg(args, 3).logicalOr(false);
  options.driver = rt::arg(args, 4).textOr("");
  options.onlyExisting = rt::arg(args, 5).logicalOr(false);
  return rt::Value(changeStructure(table, fields, options));
}

const rt::RoutineRegistration kRoutines{{"CRIACAMPO", criacampoRoutine}};

}  // namespace

}  // namespace tables
