// The store: work-area slots, table creation and opening with the share-mode emulation,
// closing, selection and the network-error flag.
#include "platform/tablestore/table_store.h"

#include <array>
#include <cstring>
#include <filesystem>

#include "platform/os/files.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/date.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/tablestore/area_impl.h"
#include "platform/tablestore/dbt_memo.h"

namespace ts {

namespace fs = std::filesystem;

int& currentAreaSlot() {
  static int current = 1;
  return current;
}

struct TableStore::State {
  std::array<std::unique_ptr<WorkArea>, kMaxAreas + 1> areas;
  bool netErr = false;
  std::string defaultDriver = std::string(kDriverName);
  std::uint64_t generation = 0;
};

TableStore& store() {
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

bool hasExtension(std::string_view name) {
  std::size_t slash = name.find_last_of("/\\:");
  std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

std::string withTableExtension(std::string_view path) {
  std::string p = rt::alltrim(path);
  if (!hasExtension(p)) p += kTableExtension;
  return p;
}

// The memo file beside a table: same name, ".DBT" in the table extension's case.
std::string memoPathFor(const std::string& table) {
  std::size_t dot = table.rfind('.');
  std::string base = dot == std::string::npos ? table : table.substr(0, dot);
  bool lower = dot != std::string::npos && dot + 1 < table.size() && std::islower(static_cast<unsigned char>(table[dot + 1]));
  return base + (lower ? ".dbt" : std::string(kMemoExtension));
}

rt::ErrorRecord storeError(rt::ErrorCode code, int subCode, const rt::Status& s, std::string_view operation,
                           const std::string& file) {
  bool corrupt = s.kind() == rt::Status::Kind::Corruption;
  rt::ErrorRecord e = rt::ErrorRecord::make(corrupt ? rt::ErrorCode::Corruption : code, kSubsystem,
                                            corrupt ? subcode::kCorrupt : subCode, operation);
  e.osCode = s.osCode();
  e.fileName = file;
  e.canRetry = !corrupt;
  e.canDefault = true;
  if (!s.message().empty()) e.args.push_back(rt::Value(s.message()));
  return e;
}

void raiseDriver(std::string_view name) {
  rt::ErrorRecord e = rt::ErrorRecord::make(rt::ErrorCode::Argument, kSubsystem, subcode::kArgument,
                                            "driver " + std::string(name));
  e.canDefault = true;
  rt::raiseError(e);
}

bool validAlias(const std::string& a) {
  if (a.empty() || a.size() > 63) return false;
  if (!(std::isalpha(static_cast<unsigned char>(a[0])) || a[0] == '_')) return false;
  for (char c : a)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

std::string defaultAlias(const std::string& path) {
  std::string name = isMemPath(path) ? path.substr(kMemPrefix.size()) : path;
  std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name = name.substr(0, dot);
  return rt::upper(rt::alltrim(name));
}

}  // namespace

std::string TableStore::defaultDriver() const { return state_->defaultDriver; }

bool TableStore::providesDriver(std::string_view name) { return rt::upper(rt::alltrim(name)) == kDriverName; }

bool TableStore::setDefaultDriver(std::string_view name) {
  if (!providesDriver(name)) {
    raiseDriver(name);
    return false;
  }
  state_->defaultDriver = std::string(kDriverName);
  return true;
}

bool TableStore::netErr() const { return state_->netErr; }
void TableStore::setNetErr(bool value) { state_->netErr = value; }

std::string TableStore::findTable(std::string_view path) const {
  std::string p = withTableExtension(path);
  if (isMemPath(p)) return storeFileExists(p) ? p : std::string();
  auto look = [](const std::string& candidate) {
    std::string f = os::findIgnoringCase(candidate);
    return f.empty() || os::isFolder(f) ? std::string() : os::fullPath(f);
  };
  bool hasFolder = p.find('/') != std::string::npos || p.find('\\') != std::string::npos;
  if (hasFolder) return look(p);
  std::string dflt = rt::settings().defaultFolder();
  if (!dflt.empty())
    if (std::string f = look((fs::path(dflt) / p).string()); !f.empty()) return f;
  if (std::string f = look(p); !f.empty()) return f;
  std::string searchPath = rt::settings().path();
  std::size_t start = 0;
  while (start <= searchPath.size()) {
    std::size_t end = searchPath.find_first_of(";,", start);
    if (end == std::string::npos) end = searchPath.size();
    std::string folder = rt::alltrim(std::string_view(searchPath).substr(start, end - start));
    if (!folder.empty())
      if (std::string f = look((fs::path(folder) / p).string()); !f.empty()) return f;
    start = end + 1;
  }
  return {};
}

namespace {
std::function<void(const std::string&)>& openObserver() {
  static std::function<void(const std::string&)> o;
  return o;
}
}  // namespace

void observeOpenBeforeLock(std::function<void(const std::string& path)> observer) {
  openObserver() = std::move(observer);
}

bool TableStore::inUseElsewhere(std::string_view path) const {
  std::string p = findTable(path);
  if (p.empty()) return false;
  auto f = openStoreFile(p, false);
  if (!f) return f.status().kind() == rt::Status::Kind::SharingViolation;
  // A read lock is refused only by an exclusive holder, so probe with a write lock: refused by
  // any holder, shared or exclusive. The read-only handle cannot take a write lock; try again
  // read-write when we may.
  auto rw = openStoreFile(p, true);
  StoreFile& probe = rw ? *rw.value() : *f.value();
  rt::Status s = probe.tryLock(dbf::kShareModeOffset, 1, static_cast<bool>(rw));
  if (s) probe.unlock(dbf::kShareModeOffset, 1);
  if (!s) return s.kind() == rt::Status::Kind::LockViolation;
  auto locked = probe.lockedByOthers(dbf::kLockBase, dbf::kFileLockLength);
  return locked && locked.value();
}

bool TableStore::memExists(std::string_view name) const { return storeFileExists(withTableExtension(name)); }

bool TableStore::memErase(std::string_view name) {
  std::string p = withTableExtension(name);
  if (!isMemPath(p)) return false;
  bool ok = removeStoreFile(p).isOk();
  removeStoreFile(memoPathFor(p));
  return ok;
}

bool TableStore::create(std::string_view pathIn, const TableStructure& structureIn, std::string_view driver) {
  if (!driver.empty() && !providesDriver(driver)) {
    raiseDriver(driver);
    return false;
  }
  std::string path = withTableExtension(pathIn);
  if (!isMemPath(path)) path = os::fullPath(path);
  TableStructure structure = structureIn;
  for (FieldSpec& f : structure) {
    f.name = rt::upper(rt::alltrim(f.name));
    f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
    if (f.type != 'N') f.decimals = 0;
  }
  if (rt::Status v = dbf::validateStructure(structure); !v) {
    rt::ErrorRecord e = rt::ErrorRecord::make(rt::ErrorCode::Create, kSubsystem, subcode::kCreateTable, v.message());
    e.fileName = path;
    e.canDefault = true;
    rt::raiseError(e);
    return false;
  }
  rt::Date today = rt::Date::today();
  std::string header = dbf::encodeNewHeader(structure, today.year(), today.month(), today.day());
  header.push_back(dbf::kEofMark);
  bool memo = false;
  for (const FieldSpec& f : structure) memo = memo || f.type == 'M';
  rt::ErrorRecord e = rt::ErrorRecord::make(rt::ErrorCode::Create, kSubsystem, subcode::kCreateTable, path);
  e.fileName = path;
  e.canRetry = true;
  e.canDefault = true;
  return rt::raiseUntilDone(e, [&](rt::ErrorRecord& r) {
    auto f = createStoreFile(path);
    rt::Status s = f ? f.value()->writeAt(0, header.data(), header.size()) : f.status();
    if (s && memo) {
      std::string mp = memoPathFor(path);
      auto m = createStoreFile(mp);
      s = m ? m.value()->writeAt(0, dbt::newHeader().data(), dbt::kBlockSize) : m.status();
      if (!s) r.subCode = subcode::kCreateMemo;
    }
    if (s) return true;
    r.osCode = s.osCode();
    r.args = {rt::Value(s.message())};
    return false;
  });
}

bool TableStore::open(const OpenRequest& request) {
  State& st = *state_;
  if (!request.driver.empty() && !providesDriver(request.driver)) {
    raiseDriver(request.driver);
    return false;
  }
  // The file.
  std::string path;
  for (;;) {
    path = findTable(request.path);
    if (!path.empty()) break;
    std::string wanted = withTableExtension(request.path);
    rt::Status missing = rt::Status::error(rt::Status::Kind::NotFound, rt::oscode::kFileNotFound, wanted + ": not found");
    if (!isMemPath(wanted)) {
      fs::path parent = fs::path(wanted).parent_path();
      if (!parent.empty() && !os::isFolder(parent.string()))
        missing = rt::Status::error(rt::Status::Kind::PathNotFound, rt::oscode::kPathNotFound, wanted + ": folder not found");
      wanted = os::fullPath(wanted);
    }
    rt::ErrorRecord e = storeError(rt::ErrorCode::Open, subcode::kOpenTable, missing, wanted, wanted);
    if (rt::raiseError(e).kind == rt::HandlerAnswer::Retry) continue;
    st.netErr = false;
    return false;
  }
  // The alias.
  std::string alias = request.alias.empty() ? defaultAlias(path) : rt::alltrim(request.alias);
  if (!validAlias(alias)) {
    rt::ErrorRecord e = rt::ErrorRecord::make(rt::ErrorCode::AliasIllegal, kSubsystem, subcode::kAlias, alias);
    e.fileName = path;
    e.canDefault = true;
    rt::raiseError(e);
    return false;
  }
  int number = request.newArea ? freeArea() : current();
  if (!request.newArea && area(number)) close(number);
  if (int other = areaOf(alias); other != 0 && other != number) {
    rt::ErrorRecord e = rt::ErrorRecord::make(rt::ErrorCode::AliasDuplicate, kSubsystem, subcode::kAlias, alias);
    e.fileName = path;
    e.canDefault = true;
    rt::raiseError(e);
    return false;
  }
  if (number == 0) {
    rt::ErrorRecord e = rt::ErrorRecord::make(rt::ErrorCode::Limit, kSubsystem, subcode::kLimit, "USE");
    e.fileName = path;
    e.canDefault = true;
    rt::raiseError(e);
    return false;
  }
  auto impl = std::make_unique<WorkArea::Impl>();
  WorkArea::Impl& a = *impl;
  a.number = number;
  a.alias = alias;
  a.path = path;
  a.mode = request.mode;
  for (;;) {
    rt::Status s;
    int sub = subcode::kOpenTable;
    std::string failedFile = path;
    auto file = openStoreFile(path, a.writable());
    if (!file) s = file.status();
    if (s) {
      a.dbf = std::move(file.value());
      if (openObserver()) openObserver()(path);
      // The share mode: a read lock for shared opens, a write lock for exclusive ones.
      s = a.dbf->tryLock(dbf::kShareModeOffset, 1, request.mode == OpenMode::Exclusive);
      if (!s && s.kind() == rt::Status::Kind::LockViolation)
        s = rt::Status::error(rt::Status::Kind::SharingViolation, rt::oscode::kSharingViolation,
                              path + ": in use by another process");
      // The file may have been swapped away (renamed to TMP.DBF by a structure change) between
      // the open and the lock: the table is the file now under the name, so open that one.
      if (s && !a.dbf->stillAtPath()) {
        a.dbf.reset();
        continue;
      }
      // Held alone means no other program holds any lock of the table either: a workstation
      // that locks records or the file without our share-mode byte may be writing into it.
      if (s && request.mode == OpenMode::Exclusive) {
        auto locked = a.dbf->lockedByOthers(dbf::kLockBase, dbf::kFileLockLength);
        if (!locked) s = locked.status();
        else if (locked.value())
          s = rt::Status::error(rt::Status::Kind::SharingViolation, rt::oscode::kSharingViolation,
                                path + ": records or the file locked by another process");
      }
    }
    if (s) {
      auto size = a.dbf->size();
      std::string head(dbf::kHeaderSize, '\0');
      s = size ? a.dbf->readExact(0, head.data(), head.size()) : size.status();
      if (s) {
        std::uint16_t hl = dbf::getU16(head.data() + dbf::kOffHeaderLength);
        if (hl > dbf::kHeaderSize && hl <= size.value()) {
          head.resize(hl);
          s = a.dbf->readExact(0, head.data(), hl);
        }
      }
      if (s) {
        auto h = dbf::decodeHeader(head, size.value(), path);
        if (h) a.header = std::move(h.value());
        else s = h.status();
      }
    }
    if (s && a.header.hasMemo()) {
      std::string mp = isMemPath(path) ? memoPathFor(path) : os::findIgnoringCase(memoPathFor(path));
      if (mp.empty()) mp = memoPathFor(path);
      auto m = openStoreFile(mp, a.writable());
      if (m) {
        a.dbt = std::move(m.value());
      } else {
        s = m.status();
        sub = subcode::kOpenMemo;
        failedFile = mp;
      }
    }
    if (s) break;
    a.dbf.reset();
    a.dbt.reset();
    rt::ErrorRecord e = storeError(rt::ErrorCode::Open, sub, s, failedFile, failedFile);
    if (rt::raiseError(e).kind == rt::HandlerAnswer::Retry) continue;
    // The default: a soft failure; a sharing conflict sets NETERR().
    st.netErr = s.kind() == rt::Status::Kind::SharingViolation || e.osCode == rt::oscode::kSharingViolation;
    return false;
  }
  for (const dbf::Field& f : a.header.fields) a.structure.push_back(f.spec);
  a.generation = ++st.generation;
  a.record.assign(a.header.recordLength, ' ');
  st.areas[static_cast<std::size_t>(number)].reset(new WorkArea(std::move(impl)));
  currentAreaSlot() = number;
  st.netErr = false;
  st.areas[static_cast<std::size_t>(number)]->goTop();
  return true;
}

int TableStore::current() const { return currentAreaSlot(); }

bool TableStore::select(int number) {
  if (number < 1 || number > kMaxAreas) return false;
  currentAreaSlot() = number;
  return true;
}

int TableStore::select(std::string_view alias) {
  int n = areaOf(alias);
  if (n != 0) currentAreaSlot() = n;
  return n;
}

int TableStore::areaOf(std::string_view aliasIn) const {
  std::string alias = rt::upper(rt::alltrim(aliasIn));
  if (alias.empty()) return 0;
  bool digits = true;
  for (char c : alias) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (digits) {
    int n = std::atoi(alias.c_str());
    return n >= 1 && n <= kMaxAreas && state_->areas[static_cast<std::size_t>(n)] ? n : 0;
  }
  for (int n = 1; n <= kMaxAreas; ++n)
    if (state_->areas[static_cast<std::size_t>(n)] && rt::upper(state_->areas[static_cast<std::size_t>(n)]->alias()) == alias)
      return n;
  return 0;
}

int TableStore::freeArea() const {
  for (int n = 1; n <= kMaxAreas; ++n)
    if (!state_->areas[static_cast<std::size_t>(n)]) return n;
  return 0;
}

WorkArea* TableStore::area(int number) {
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
  for (;;) {
    rt::Status s = a.flushAll();
    if (s) break;
    if (a.raise(rt::ErrorCode::Write, subcode::kWrite, s, "CLOSE")) continue;
    break;
  }
  a.releaseLocks();
  ++state_->generation;
  slot.reset();  // closing the files drops the share-mode lock
}

void TableStore::closeAll() {
  for (int n = 1; n <= kMaxAreas; ++n) close(n);
  currentAreaSlot() = 1;
}

}  // namespace ts
