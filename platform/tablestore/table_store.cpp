// The store: work-area slots, table creation and opening with the share-mode emulation,
// closing, selection and the network-error flag.
#include "platform/tablestore/table_store.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/date.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/tablestore/area_impl.h"
#include "platform/tablestore/dbt_memo.h"

namespace ts {

int& currentAreaSlot() {
  // Function-local static holding the selected area number; it starts at area 1 before any
  // selection.
  static int current = 1;
  return current;
}

struct TableStore::State {
  // Indexed by area number 1..kMaxAreas; index 0 stays empty, so a number maps directly to its
  // slot.
  std::array<std::unique_ptr<WorkArea>, kMaxAreas + 1> areas;
  bool netErr = false;
  std::string defaultDriver = std::string(kDriverName);
  // Advanced on every open and close; each open copies the new value into its area.
  std::uint64_t generation = 0;
};

TableStore& store() {
  // One store per process, built on first use and destroyed at exit, which runs the flushing
  // destructor.
  static TableStore s;
  return s;
}

WorkArea::Impl* areaImpl(int number) {
  WorkArea* w = store().area(number);
  return w ? &w->impl() : nullptr;
}

TableStore::TableStore() : state_(std::make_unique<State>()) {}
TableStore::~TableStore() {
  // The process is ending: write what is pending; nobody is left to answer errors.
  for (auto& a : state_->areas)
    if (a) a->impl().flushAll();
}

namespace {

std::string withTableExtension(std::string_view path) {
  // Trims, then adds the table extension only when none is present: "orders" gets kTableExtension
  // appended, while "orders.txt" stays as it is.
  std::string p = rt::alltrim(path);
  if (!os::hasExtension(p)) p += kTableExtension;
  return p;
}

rt::ErrorRecord storeError(rt::ErrorCode code, int subCode, const rt::Status& s, std::string_view operation,
                           const std::string& file) {
  bool corrupt = s.kind() == rt::Status::Kind::Corruption;
  // A Corruption status turns any error into the corruption error and subcode, and such an error
  // is offered without retry.
  rt::ErrorRecord e = rt::ErrorRecord::make(corrupt ? rt::ErrorCode::Corruption : code, kSubsystem,
                                            corrupt ? subcode::kCorrupt : subCode, operation);
  e.osCode = s.osCode();
  e.fileName = file;
  e.canRetry = !corrupt;
  e.canDefault = true;
  // The status message, when there is one, travels as the error's argument.
  if (!s.message().empty()) e.args.push_back(rt::Value(s.message()));
  return e;
}

// `canDefault`: whether the operation may go on failing softly (an open or a create does; the
// choice of the default driver does not: the run would go on with a driver nobody asked for).
void raiseDriver(std::string_view name, bool canDefault = true) {
  rt::ErrorRecord e = rt::ErrorRecord::make(rt::ErrorCode::Argument, kSubsystem, subcode::kArgument,
                                            "driver " + std::string(name));
  e.canDefault = canDefault;
  rt::raiseError(e);
}

bool validAlias(const std::string& a) {
  // An alias is 1 to 63 characters, starting with a letter or underscore and continuing with
  // letters, digits or underscores. "_T1" passes; "1T" and "A-B" do not.
  if (a.empty() || a.size() > 63) return false;
  if (!(std::isalpha(static_cast<unsigned char>(a[0])) || a[0] == '_')) return false;
  for (char c : a)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// The file name without folder (or "MEM:") and extension, upper case.
std::string defaultAlias(const std::string& path) { return rt::upper(rt::alltrim(os::splitPath(path).name)); }

}  // namespace

std::string TableStore::defaultDriver() const { return state_->defaultDriver; }

// The name is compared after trimming and upper-casing, so padding and case do not matter.
bool TableStore::providesDriver(std::string_view name) { return rt::upper(rt::alltrim(name)) == kDriverName; }

bool TableStore::setDefaultDriver(std::string_view name) {
  if (!providesDriver(name)) {
    raiseDriver(name, /*canDefault=*/false);
    return false;
  }
  // Stores the canonical name rather than the caller's spelling.
  state_->defaultDriver = std::string(kDriverName);
  return true;
}

bool TableStore::netErr() const { return state_->netErr; }
void TableStore::setNetErr(bool value) { state_->netErr = value; }

std::string TableStore::findTable(std::string_view path) const {
  std::string p = withTableExtension(path);
  // A memory table is found only under its exact name; no search path applies.
  if (isMemPath(p)) return storeFileExists(p) ? p : std::string();
  auto look = [](const std::string& candidate) {
    std::string f = os::findIgnoringCase(candidate);
    // Names are matched ignoring case, a folder is never taken as a table, and a match is returned
    // as a full path.
    return f.empty() || os::isFolder(f) ? std::string() : os::fullPath(f);
  };
  bool hasFolder = p.find('/') != std::string::npos || p.find('\\') != std::string::npos;
  // A name with a folder part, in either separator, is looked up only where it says.
  if (hasFolder) return look(p);
  // Bare names are searched in order: the default folder, then the name as given, then each folder
  // of the PATH setting.
  std::string dflt = rt::settings().defaultFolder();
  if (!dflt.empty())
    if (std::string f = look(os::joinPath(dflt, p)); !f.empty()) return f;
  if (std::string f = look(p); !f.empty()) return f;
  std::string searchPath = rt::settings().path();
  std::size_t start = 0;
  while (start <= searchPath.size()) {
    // Entries are split on ';' or ','. Empty ones, as in "a;;b" or after a trailing ';', are
    // skipped, and start moving past the end stops the loop.
    std::size_t end = searchPath.find_first_of(";,", start);
    if (end == std::string::npos) end = searchPath.size();
    std::string folder = rt::alltrim(std::string_view(searchPath).substr(start, end - start));
    if (!folder.empty())
      if (std::string f = look(os::joinPath(folder, p)); !f.empty()) return f;
    start = end + 1;
  }
  return {};
}

namespace {
std::function<void(const std::string&)>& openObserver() {
  // Called after each open of a table file and before its share-mode lock is taken; empty until
  // observeOpenBeforeLock sets it.
  static std::function<void(const std::string&)> o;
  return o;
}
}  // namespace

void observeOpenBeforeLock(std::function<void(const std::string& path)> observer) {
  // Replaces any earlier observer; an empty function turns the hook off.
  openObserver() = std::move(observer);
}

bool TableStore::inUseElsewhere(std::string_view path) const {
  std::string p = findTable(path);
  // A table that cannot be found is not in use anywhere.
  if (p.empty()) return false;
  auto f = openStoreFile(p, false);
  // An open refused outright counts as in use only when the refusal is a sharing violation; other
  // failures answer false.
  if (!f) return f.status().kind() == rt::Status::Kind::SharingViolation;
  // A read lock is refused only by an exclusive holder, so probe with a write lock: refused by
  // any holder, shared or exclusive. The read-only handle cannot take a write lock; try again
  // read-write when we may.
  auto rw = openStoreFile(p, true);
  StoreFile& probe = rw ? *rw.value() : *f.value();
  // The probe lock is exclusive only when the read-write open succeeded.
  rt::Status s = probe.tryLock(dbf::kShareModeOffset, 1, static_cast<bool>(rw));
  // A successful probe is released at once, so the check leaves no lock behind.
  if (s) probe.unlock(dbf::kShareModeOffset, 1);
  // Only a lock conflict means the table is in use; any other lock failure answers false.
  if (!s) return s.kind() == rt::Status::Kind::LockViolation;
  // Even with the share-mode byte free, another open's lock anywhere in the record and file lock
  // range counts as use; a failed query answers false.
  auto locked = probe.lockedByOthers(dbf::kLockBase, dbf::kFileLockLength);
  return locked && locked.value();
}

bool TableStore::memExists(std::string_view name) const { return storeFileExists(withTableExtension(name)); }

bool TableStore::memErase(std::string_view name) {
  std::string p = withTableExtension(name);
  // Only memory tables are erased here; a disk name returns false with nothing removed.
  if (!isMemPath(p)) return false;
  bool ok = removeStoreFile(p).isOk();
  // The memo beside the table is removed as well, whether or not it exists; its outcome does not
  // change the result.
  removeStoreFile(memoFileBeside(p));
  return ok;
}

std::string memoFileBeside(std::string_view tableFile) {
  const os::PathParts parts = os::splitPath(tableFile);
  // The memo extension follows the case of the table's. A lower-case letter right after the dot
  // ("t.dbf") gives the lower-case memo extension; anything else gives the extension as declared.
  const bool lower = parts.extension.size() > 1 && parts.extension[1] >= 'a' && parts.extension[1] <= 'z';
  return parts.withoutExtension() + (lower ? rt::lower(kMemoExtension) : std::string(kMemoExtension));
}

std::string findMemoFile(std::string_view tableFile, bool* ambiguous) {
  if (ambiguous) *ambiguous = false;
  const std::string table(tableFile);
  const std::string own = memoFileBeside(table);
  // First choice: the memo named exactly as memoFileBeside gives.
  if (os::isRegularFile(own)) return own;
  // own always ends with the memo extension in one case or the other, so dot is where that
  // extension starts.
  const std::size_t dot = own.size() - kMemoExtension.size();
  // The second try flips the extension's case: the declared form becomes lower case, and the
  // lower-case form becomes the declared one.
  const std::string other = own.substr(0, dot) + (own.compare(dot, std::string::npos, kMemoExtension) == 0
                                                      ? rt::lower(kMemoExtension)
                                                      : std::string(kMemoExtension));
  if (os::isRegularFile(other)) return other;
  std::vector<std::string> found;
  // Last, any name equal to own ignoring case is considered. A single regular file is taken;
  // several are reported through ambiguous, and none is chosen.
  for (const std::string& candidate : os::namesIgnoringCase(own))
    if (os::isRegularFile(candidate)) found.push_back(candidate);
  if (found.size() == 1) return found.front();
  if (found.size() > 1 && ambiguous) *ambiguous = true;
  return {};
}

bool TableStore::create(std::string_view pathIn, const TableStructure& structureIn, std::string_view driver,
                        std::uint8_t codePage) {
  if (!driver.empty() && !providesDriver(driver)) {
    raiseDriver(driver);
    return false;
  }
  std::string path = withTableExtension(pathIn);
  // Disk tables are created under their full path; memory names stay as given.
  if (!isMemPath(path)) path = os::fullPath(path);
  TableStructure structure = structureIn;
  for (FieldSpec& f : structure) {
    f.name = rt::upper(rt::alltrim(f.name));
    f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
    // Before validation, names are trimmed and upper-cased, types are upper-cased, and decimals
    // are kept only for 'N' fields.
    if (f.type != 'N') f.decimals = 0;
  }
  // An invalid structure raises a create error carrying the validation message, and nothing is
  // written.
  if (rt::Status v = dbf::validateStructure(structure); !v) {
    rt::ErrorRecord e = rt::ErrorRecord::make(rt::ErrorCode::Create, kSubsystem, subcode::kCreateTable, v.message());
    e.fileName = path;
    e.canDefault = true;
    rt::raiseError(e);
    return false;
  }
  rt::Date today = rt::Date::today();
  // The new header carries today's date and the code page; the end-of-file mark right after it
  // makes an empty table.
  std::string header = dbf::encodeNewHeader(structure, today.year(), today.month(), today.day(), codePage);
  header.push_back(dbf::kEofMark);
  bool memo = false;
  // A memo file is needed when any field has type 'M'.
  for (const FieldSpec& f : structure) memo = memo || f.type == 'M';
  rt::ErrorRecord e = rt::ErrorRecord::make(rt::ErrorCode::Create, kSubsystem, subcode::kCreateTable, path);
  e.fileName = path;
  e.canRetry = true;
  e.canDefault = true;
  // Each failed attempt fills r with the OS code and message before returning false; create
  // returns the final result of raiseUntilDone.
  return rt::raiseUntilDone(e, [&](rt::ErrorRecord& r) {
    // createStoreFile truncates an existing file, so each attempt starts from an empty table file.
    auto f = createStoreFile(path);
    rt::Status s = f ? f.value()->writeAt(0, header.data(), header.size()) : f.status();
    if (s && memo) {
      std::string mp = memoFileBeside(path);
      auto m = createStoreFile(mp);
      s = m ? m.value()->writeAt(0, dbt::newHeader().data(), dbt::kBlockSize) : m.status();
      // A memo failure is reported with the memo subcode; the table file already written stays.
      if (!s) r.subCode = subcode::kCreateMemo;
    }
    if (s) return true;
    r.osCode = s.osCode();
    r.args = {rt::Value(s.message())};
    return false;
  });
}

namespace {

// Raises an open failure (code 21) naming `file`; true when the handler asked to retry.
bool raiseOpenFailure(int subCode, const rt::Status& s, const std::string& file) {
  // The file name serves both as the operation text and as the error's file name.
  rt::ErrorRecord e = storeError(rt::ErrorCode::Open, subCode, s, file, file);
  return rt::raiseError(e).kind == rt::HandlerAnswer::Retry;
}

// Why no file answers to `wanted`: a missing folder, or a missing file; `named` receives the
// name to report (in full on disk).
rt::Status missingTable(std::string_view wantedIn, std::string& named) {
  std::string wanted = withTableExtension(wantedIn);
  rt::Status missing =
      rt::Status::error(rt::Status::Kind::NotFound, rt::oscode::kFileNotFound, wanted + ": not found");
  if (!isMemPath(wanted)) {
    std::string_view parent = os::splitPath(wanted).folder;
    // A folder part that does not exist makes the error PathNotFound instead of NotFound, as for
    // "nodir/t" when nodir is absent.
    if (!parent.empty() && !os::isFolder(parent))
      missing = rt::Status::error(rt::Status::Kind::PathNotFound, rt::oscode::kPathNotFound, wanted + ": folder not found");
    // Disk names are reported in full; memory names are reported as given.
    wanted = os::fullPath(wanted);
  }
  named = wanted;
  return missing;
}

// Opens the table file, takes its share mode (a read lock for shared opens, a write lock for
// exclusive ones) and, for an exclusive open, makes sure no other program holds any lock of it.
rt::Status openTableFile(WorkArea::Impl& a) {
  for (;;) {
    // Each turn opens the file afresh. a.dbf then holds the handle even when a later step fails,
    // and the caller clears it.
    auto file = openStoreFile(a.path, a.writable());
    if (!file) return file.status();
    a.dbf = std::move(file.value());
    if (openObserver()) openObserver()(a.path);
    // The share-mode byte is locked exclusively for exclusive opens and shared otherwise. A shared
    // open is therefore refused only by an exclusive holder, and an exclusive open by any holder.
    rt::Status s = a.dbf->tryLock(dbf::kShareModeOffset, 1, a.mode == OpenMode::Exclusive);
    // A lock refusal is reported as a sharing violation, which is what lets a defaulted open set
    // NETERR().
    if (!s && s.kind() == rt::Status::Kind::LockViolation)
      s = rt::Status::error(rt::Status::Kind::SharingViolation, rt::oscode::kSharingViolation,
                            a.path + ": in use by another process");
    if (!s) return s;
    // The file may have been swapped away (renamed to TMP.DBF by a structure change) between
    // the open and the lock: the table is the file now under the name, so open that one.
    if (!a.dbf->stillAtPath()) {
      // Dropping the handle also drops the lock just taken, before the name is tried again.
      a.dbf.reset();
      continue;
    }
    // A shared open is done once the byte is held.
    if (a.mode != OpenMode::Exclusive) return s;
    // Held alone means no other program holds any lock of the table either: a workstation
    // that locks records or the file without our share-mode byte may be writing into it.
    auto locked = a.dbf->lockedByOthers(dbf::kLockBase, dbf::kFileLockLength);
    // A failing lock query fails the open.
    if (!locked) return locked.status();
    if (locked.value())
      return rt::Status::error(rt::Status::Kind::SharingViolation, rt::oscode::kSharingViolation,
                               a.path + ": records or the file locked by another process");
    return s;
  }
}

// Reads and decodes the table's header (the fixed part, then the field descriptors).
rt::Status readTableHeader(WorkArea::Impl& a) {
  auto size = a.dbf->size();
  if (!size) return size.status();
  // The fixed part is read first to learn the full header length.
  std::string head(dbf::kHeaderSize, '\0');
  if (auto s = a.dbf->readExact(0, head.data(), head.size()); !s) return s;
  std::uint16_t hl = dbf::getU16(head.data() + dbf::kOffHeaderLength);
  // The header is read in full only when its length lies beyond the fixed part and within the
  // file. Otherwise head keeps just the fixed part, and decodeHeader receives it together with the
  // file size.
  if (hl > dbf::kHeaderSize && hl <= size.value()) {
    head.resize(hl);
    if (auto s = a.dbf->readExact(0, head.data(), hl); !s) return s;
  }
  auto h = dbf::decodeHeader(head, size.value(), a.path);
  if (!h) return h.status();
  a.header = std::move(h.value());
  return rt::Status::ok();
}

// Opens the memo file of a table with memo fields; `memoPath` receives the file tried.
rt::Status openTableMemo(WorkArea::Impl& a, std::string& memoPath) {
  bool twins = false;
  // Memory tables take the memo name beside them; disk tables search for it, case variants
  // included.
  memoPath = isMemPath(a.path) ? memoFileBeside(a.path) : findMemoFile(a.path, &twins);
  // When nothing was found, the expected name is tried, so the failure names it.
  if (memoPath.empty()) memoPath = memoFileBeside(a.path);
  // Several case variants are reported as corruption, which storeError offers without retry.
  if (twins)
    return rt::Status::error(rt::Status::Kind::Corruption, 0, memoPath + ": several memo files differ only in case");
  auto m = openStoreFile(memoPath, a.writable());
  if (!m) return m.status();
  a.dbt = std::move(m.value());
  return rt::Status::ok();
}

// Opens the files of the area `a` describes, asking the handler on each failure (a retry starts
// over). False when it chose the default; a sharing conflict then sets `netErr`.
bool openAreaFiles(WorkArea::Impl& a, bool& netErr) {
  int sub = subcode::kOpenTable;
  std::string failedFile;
  auto attempt = [&] {
    // Reset at each attempt, so the report names the file and subcode of that attempt's own
    // failure.
    sub = subcode::kOpenTable;
    failedFile = a.path;
    rt::Status s = openTableFile(a);
    if (s) s = readTableHeader(a);
    if (s && a.header.hasMemo()) {
      s = openTableMemo(a, failedFile);
      if (!s) sub = subcode::kOpenMemo;
      else failedFile = a.path;
    }
    if (!s) {
      // A failed attempt leaves neither handle open, so nothing stays locked while the handler is
      // asked.
      a.dbf.reset();
      a.dbt.reset();
    }
    return s;
  };
  rt::Status last;
  // A true answer from raiseOpenFailure (the handler asked to retry) runs attempt again; last
  // keeps the most recent failure.
  bool opened = rt::retryUntilOk(attempt, [&](const rt::Status& s) {
    last = s;
    return raiseOpenFailure(sub, s, failedFile);
  });
  // The default: a soft failure; a sharing conflict sets NETERR().
  if (!opened)
    netErr = last.kind() == rt::Status::Kind::SharingViolation || last.osCode() == rt::oscode::kSharingViolation;
  return opened;
}

}  // namespace

std::string TableStore::locateForOpen(std::string_view wanted) {
  std::string path;
  std::string named;
  bool found = rt::retryUntilOk(
      [&] {
        // The search is repeated on each retry, so a file created meanwhile is found.
        path = findTable(wanted);
        return path.empty() ? missingTable(wanted, named) : rt::Status::ok();
      },
      [&](const rt::Status& missing) { return raiseOpenFailure(subcode::kOpenTable, missing, named); });
  // Empty when the handler gave up.
  return found ? path : std::string();
}

int TableStore::claimArea(const OpenRequest& request, const std::string& alias, const std::string& path) {
  auto refuse = [&](rt::ErrorCode code, int subCode, std::string_view operation) {
    rt::ErrorRecord e = rt::ErrorRecord::make(code, kSubsystem, subCode, operation);
    e.fileName = path;
    e.canDefault = true;
    rt::raiseError(e);
    return 0;
  };
  if (!validAlias(alias)) return refuse(rt::ErrorCode::AliasIllegal, subcode::kAlias, alias);
  // A new area takes the lowest free slot. Otherwise the current slot is reused, and whatever is
  // open there is closed first.
  int number = request.newArea ? freeArea() : current();
  if (!request.newArea && area(number)) close(number);
  // The duplicate check runs after that close, so reopening the same alias in the current area
  // passes, while an alias open in another area is refused.
  if (int other = areaOf(alias); other != 0 && other != number)
    return refuse(rt::ErrorCode::AliasDuplicate, subcode::kAlias, alias);
  // Zero comes from freeArea when every slot is taken.
  if (number == 0) return refuse(rt::ErrorCode::Limit, subcode::kLimit, "USE");
  return number;
}

bool TableStore::open(const OpenRequest& request) {
  State& st = *state_;
  if (!request.driver.empty() && !providesDriver(request.driver)) {
    raiseDriver(request.driver);
    return false;
  }
  std::string path = locateForOpen(request.path);
  if (path.empty()) {
    // A table that was not found clears NETERR(), since that failure is no sharing conflict.
    st.netErr = false;
    return false;
  }
  // Without an alias, the file name supplies one: "/data/orders.dbf" opens as ORDERS.
  std::string alias = request.alias.empty() ? defaultAlias(path) : rt::alltrim(request.alias);
  int number = claimArea(request, alias, path);
  // claimArea has already raised the error.
  if (number == 0) return false;
  auto impl = std::make_unique<WorkArea::Impl>();
  WorkArea::Impl& a = *impl;
  a.number = number;
  a.alias = alias;
  a.path = path;
  a.mode = request.mode;
  // On failure impl is discarded, and the slot stays as claimArea left it; it is empty when the
  // current area was closed there.
  if (!openAreaFiles(a, st.netErr)) return false;
  for (const dbf::Field& f : a.header.fields) a.structure.push_back(f.spec);
  // A new generation per open lets field access tell this table from an earlier one in the same
  // slot.
  a.generation = ++st.generation;
  // The record buffer starts as blanks, one per byte of the record length.
  a.record.assign(a.header.recordLength, ' ');
  st.areas[static_cast<std::size_t>(number)].reset(new WorkArea(std::move(impl)));
  // The opened area becomes the current one.
  currentAreaSlot() = number;
  st.netErr = false;
  // The area moves to its first record only after it is installed and selected.
  st.areas[static_cast<std::size_t>(number)]->goTop();
  return true;
}

int TableStore::current() const { return currentAreaSlot(); }

bool TableStore::select(int number) {
  // Any number in range may be selected, open or not; numbers out of range change nothing.
  if (number < 1 || number > kMaxAreas) return false;
  currentAreaSlot() = number;
  return true;
}

int TableStore::select(std::string_view alias) {
  int n = areaOf(alias);
  // An unknown alias leaves the selection as it was and returns 0.
  if (n != 0) currentAreaSlot() = n;
  return n;
}

std::optional<int> areaNumberIn(std::string_view aliasIn) {
  const std::string alias = rt::alltrim(aliasIn);
  if (alias.empty()) return std::nullopt;
  int n = 0;
  for (char c : alias) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    // Capped at kMaxAreas + 1 so long digit strings cannot overflow and still read as out of
    // range: "007" gives 7, and "99999999999" gives kMaxAreas + 1.
    n = std::min(n * 10 + (c - '0'), kMaxAreas + 1);
  }
  return n;
}

int TableStore::areaOf(std::string_view aliasIn) const {
  std::string alias = rt::upper(rt::alltrim(aliasIn));
  if (alias.empty()) return 0;
  // Numeric text names an area only when it is in range and open. Valid aliases never start with a
  // digit, so no alias is hidden by this rule.
  if (std::optional<int> n = areaNumberIn(alias))
    return *n >= 1 && *n <= kMaxAreas && state_->areas[static_cast<std::size_t>(*n)] ? *n : 0;
  // Otherwise the lowest area whose alias matches, ignoring case, wins.
  for (int n = 1; n <= kMaxAreas; ++n)
    if (state_->areas[static_cast<std::size_t>(n)] && rt::upper(state_->areas[static_cast<std::size_t>(n)]->alias()) == alias)
      return n;
  return 0;
}

int TableStore::freeArea() const {
  // Gives 0 when every area is in use.
  for (int n = 1; n <= kMaxAreas; ++n)
    if (!state_->areas[static_cast<std::size_t>(n)]) return n;
  return 0;
}

WorkArea* TableStore::area(int number) {
  // Here, as in alias and close, 0 stands for the current area.
  if (number == 0) number = currentAreaSlot();
  if (number < 1 || number > kMaxAreas) return nullptr;
  return state_->areas[static_cast<std::size_t>(number)].get();
}

std::string TableStore::alias(int number) const {
  if (number == 0) number = currentAreaSlot();
  if (number < 1 || number > kMaxAreas || !state_->areas[static_cast<std::size_t>(number)]) return {};
  return state_->areas[static_cast<std::size_t>(number)]->alias();
}

void TableStore::close(int number) {
  if (number == 0) number = currentAreaSlot();
  if (number < 1 || number > kMaxAreas) return;
  auto& slot = state_->areas[static_cast<std::size_t>(number)];
  if (!slot) return;
  WorkArea::Impl& a = slot->impl();
  // Pending writes are flushed under the handler's retry loop before the locks are released.
  a.untilDone({rt::ErrorCode::Write, subcode::kWrite, "CLOSE"}, [&] { return a.flushAll(); });
  a.releaseLocks();
  // The generation counter advances on close as well as on open.
  ++state_->generation;
  slot.reset();  // closing the files drops the share-mode lock
}

void TableStore::closeAll() {
  for (int n = 1; n <= kMaxAreas; ++n) close(n);
  // After closing everything, the selection returns to area 1.
  currentAreaSlot() = 1;
}

}  // namespace ts
