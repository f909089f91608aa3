// Work areas: record position, field get/put, appends, deletes, filters, locks and the
// orders kept right on every change.
#include <algorithm>
#include <cstring>

#include "platform/runtime/callframe.h"
#include "platform/runtime/date.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/tablestore/area_impl.h"
#include "platform/tablestore/dbt_memo.h"

namespace ts {

namespace {
// Reads in exclusive use fill a window of about this many bytes of consecutive records. For
// example, with 100-byte records a window holds 655 records (65536 / 100), fewer near the table's
// end.
constexpr std::size_t kReadWindowBytes = 64 * 1024;
// Exclusive appends collect up to about this many bytes of new records in the window before
// writing them together. For example, with 100-byte records that is 10485 records per write.
constexpr std::size_t kAppendWindowBytes = 1024 * 1024;

// Only a logical false counts as false. Nil, text or any other value passes, so a FOR or filter
// expression that yields no logical hides nothing.
bool truthy(const rt::Value& v) { return v.isLogical() ? v.logical() : true; }

// A Corruption status overrides the caller's code, so every raise site reports damaged files the
// same way whatever operation found them.
rt::ErrorCode codeFor(const rt::Status& s, rt::ErrorCode fallback) {
  return s.kind() == rt::Status::Kind::Corruption ? rt::ErrorCode::Corruption : fallback;
}
int subFor(const rt::Status& s, int fallback) {
  return s.kind() == rt::Status::Kind::Corruption ? subcode::kCorrupt : fallback;
}
}  // namespace

// ---------------------------------------------------------------- raising

bool WorkArea::Impl::raise(rt::ErrorCode code, int subCode, const rt::Status& s, std::string_view operation,
                           bool canRetry, bool canDefault, std::string file) {
  // Code and subcode both go through the Corruption check, so a damaged file shows Corruption with
  // kCorrupt even when the caller asked for a Read or Write error.
  rt::ErrorRecord e = rt::ErrorRecord::make(codeFor(s, code), kSubsystem, subFor(s, subCode), operation);
  e.osCode = s.osCode();
  // An empty file name means the table itself; memo and index failures pass their own path.
  e.fileName = file.empty() ? path : file;
  e.canRetry = canRetry;
  e.canDefault = canDefault;
  if (!s.message().empty()) e.args.push_back(rt::Value(s.message()));
  // True only when the handler answers Retry. A default or fall-back answer gives false, and the
  // caller gives up on the operation.
  return rt::raiseError(e).kind == rt::HandlerAnswer::Retry;
}

// Runs the attempt again for as long as the handler answers Retry after each failure. The result
// is true once an attempt succeeds, false when the handler stops retrying.
bool WorkArea::Impl::untilDone(const RaiseAs& how, const std::function<rt::Status()>& attempt) {
  return rt::retryUntilOk(attempt, [&](const rt::Status& s) {
    return raise(how.code, how.subCode, s, how.operation, how.canRetry, how.canDefault, how.fileName);
  });
}

// Raises an error that has no status behind it, such as a bad argument or a missing lock. The
// handler's answer is ignored, so no caller retries these.
void WorkArea::Impl::raiseSimple(rt::ErrorCode code, int subCode, std::string_view operation, bool canDefault) {
  rt::ErrorRecord e = rt::ErrorRecord::make(code, kSubsystem, subCode, operation);
  e.fileName = path;
  e.canDefault = canDefault;
  rt::raiseError(e);
}

// ---------------------------------------------------------------- records

rt::Status WorkArea::Impl::readCount() {
  // In exclusive use the count held in memory is the only truth, because no one else can append.
  // Only shared use reads the count again from disk.
  if (!shared()) return rt::Status::ok();
  char b[4];
  if (auto s = dbf->readExact(dbf::kOffCount, b, 4); !s) return s;
  std::uint32_t count = dbf::getU32(b);
  auto size = dbf->size();
  if (!size) return size.status();
  // The records that actually fit in the file bound the count. For example, size 1000, header 200
  // and record length 50 give room 16, so a stored count of 17 is reported as corruption and
  // header.count is left as it was.
  std::uint64_t room = size.value() > header.headerLength ? (size.value() - header.headerLength) / header.recordLength : 0;
  if (count > room)
    return rt::Status::error(rt::Status::Kind::Corruption, 0,
                             path + ": record count " + std::to_string(count) + " but the file holds " + std::to_string(room));
  header.count = count;
  return rt::Status::ok();
}

void WorkArea::Impl::loadPhantom() {
  // The phantom record is all blanks at count + 1, the position that eof means. Every field
  // therefore decodes as empty.
  record.assign(header.recordLength, ' ');
  recNo = header.count + 1;
  eof = true;
}

rt::Status WorkArea::Impl::loadRecord(std::uint32_t n) {
  // Position 0 and anything past the count load the phantom record instead of failing, so
  // goRecord(0) is the common way to land on eof.
  if (n < 1 || n > header.count) {
    loadPhantom();
    return rt::Status::ok();
  }
  const std::size_t rl = header.recordLength;
  record.resize(rl);
  if (!shared()) {
    // winFirst 0 means no window is held, because records are numbered from 1. A record outside
    // the window forces the old window, along with any appends it holds, to be written before it
    // is replaced.
    if (!(winFirst != 0 && n >= winFirst && n < winFirst + winCount)) {
      if (auto s = flushWindow(); !s) return s;
      // At least one record, even when one record is larger than the window size, and never past
      // the last record. For example, 655 per window with count 1000 and n 900 reads 101 records.
      std::uint32_t count = static_cast<std::uint32_t>(std::max<std::size_t>(1, kReadWindowBytes / rl));
      count = std::min(count, header.count - n + 1);
      win.resize(static_cast<std::size_t>(count) * rl);
      // The window is marked empty before the read, so a failed read never leaves stale bytes
      // looking valid.
      winFirst = 0;
      winCount = 0;
      if (auto s = dbf->readExact(recordOffset(n), win.data(), win.size()); !s) return s;
      winFirst = n;
      winCount = count;
    }
    std::memcpy(record.data(), win.data() + static_cast<std::size_t>(n - winFirst) * rl, rl);
  } else {
    // Shared use reads each record straight from the file, so changes made by others are seen on
    // every move.
    if (auto s = dbf->readExact(recordOffset(n), record.data(), rl); !s) return s;
  }
  recNo = n;
  eof = false;
  return rt::Status::ok();
}

rt::Status WorkArea::Impl::flushWindow() {
  if (!winDirty) return rt::Status::ok();
  // The memos held back go first: a record on disk never points at a memo that is not, even
  // if the program stops before the next flush.
  if (dbt)
    if (auto s = dbt::flushMemo(*dbt, memoCache); !s) return s;
  if (auto s = dbf->writeAt(recordOffset(winFirst), win.data(), static_cast<std::size_t>(winCount) * header.recordLength); !s)
    return s;
  winDirty = false;
  return rt::Status::ok();
}

rt::Status WorkArea::Impl::writeHeader() {
  // A read-only area never stamps the header, so a table opened read-only keeps its update date.
  if (!writable()) return rt::Status::ok();
  rt::Date today = rt::Date::today();
  header.year = today.year();
  header.month = today.month();
  header.day = today.day();
  if (shared()) {
    // Others append too: only the date is ours to write; the count is the appender's.
    char d[3] = {static_cast<char>(header.year - 1900), static_cast<char>(header.month), static_cast<char>(header.day)};
    return dbf->writeAt(dbf::kOffDate, d, 3);
  }
  // In exclusive use the whole fixed header is rewritten, with date and count. The end-of-file
  // mark then goes right after the last record, so a table with fewer records keeps a correct end.
  char h[dbf::kHeaderSize];
  dbf::encodeFixedHeader(header, h);
  if (auto s = dbf->writeAt(0, h, sizeof h); !s) return s;
  char eofMark = dbf::kEofMark;
  return dbf->writeAt(recordOffset(header.count + 1), &eofMark, 1);
}

std::optional<std::string> WorkArea::Impl::currentKey(std::size_t i) {
  Order& o = orders[i];
  // Key and FOR expressions read fields of the current area, so this area is made current while
  // they are evaluated. The previous area comes back when the swap goes out of scope.
  CurrentAreaSwap swap(number);
  // A record that fails the order's FOR condition has no key in that order. It is not indexed, and
  // an existing entry is removed when the record stops matching.
  if (o.forCondition && !truthy(o.forCondition())) return std::nullopt;
  if (!o.key) return std::nullopt;
  const ntx::Header& h = o.index->header();
  return ntx::encodeKey(o.key(), h.keySize, h.keyDecimals);
}

void WorkArea::Impl::beforeChange() {
  // Only the first change to a record captures its keys. Later puts before the write keep the keys
  // from before any change, which are the ones still in the indexes.
  if (recordDirty) return;
  oldKeys.assign(orders.size(), std::nullopt);
  for (std::size_t i = 0; i < orders.size(); ++i) oldKeys[i] = currentKey(i);
  recordDirty = true;
}

rt::Status WorkArea::Impl::writeRecord() {
  if (!recordDirty) return rt::Status::ok();
  recordDirty = false;
  // Nothing is written for the phantom record or for a position outside 1..count. The dirty flag
  // is still cleared.
  if (eof || recNo < 1 || recNo > header.count) return rt::Status::ok();
  const std::size_t rl = header.recordLength;
  // A record inside the exclusive window is changed only in memory. It reaches the file on the
  // next flushWindow.
  if (!shared() && winFirst != 0 && recNo >= winFirst && recNo < winFirst + winCount) {
    std::memcpy(win.data() + static_cast<std::size_t>(recNo - winFirst) * rl, record.data(), rl);
    winDirty = true;
  } else {
    if (dbt)  // held-back memos first, as for the window
      if (auto s = dbt::flushMemo(*dbt, memoCache); !s) return s;
    if (auto s = dbf->writeAt(recordOffset(recNo), record.data(), rl); !s) return s;
  }
  // Any written record asks for the header to be rewritten later, in flushAll, which updates the
  // date and count once rather than on every record.
  headerDirty = true;
  for (std::size_t i = 0; i < orders.size(); ++i) {
    std::optional<std::string> now = currentKey(i);
    const std::optional<std::string>& before = i < oldKeys.size() ? oldKeys[i] : std::nullopt;
    // When the key is unchanged, or absent both before and after, that index needs no work.
    if (now == before) continue;
    ntx::Index& ix = *orders[i].index;
    if (before)
      if (auto s = ix.remove(*before, recNo); !s) return s;
    if (now) {
      // A unique index keeps only the first record with a key. When the new key is already
      // present, the insert is skipped, so this record has no entry in that order.
      if (ix.header().unique) {
        auto has = ix.containsKey(*now);
        if (!has) return has.status();
        if (has.value()) continue;
      }
      if (auto s = ix.insert(*now, recNo); !s) return s;
    }
  }
  oldKeys.clear();
  return rt::Status::ok();
}

// Indexes a newly appended record in every order whose FOR condition it meets. Unique orders skip
// keys already present, the same way writeRecord does.
rt::Status WorkArea::Impl::addKeys(std::uint32_t n) {
  for (std::size_t i = 0; i < orders.size(); ++i) {
    std::optional<std::string> k = currentKey(i);
    if (!k) continue;
    ntx::Index& ix = *orders[i].index;
    if (ix.header().unique) {
      auto has = ix.containsKey(*k);
      if (!has) return has.status();
      if (has.value()) continue;
    }
    if (auto s = ix.insert(*k, n); !s) return s;
  }
  return rt::Status::ok();
}

rt::Status WorkArea::Impl::flushAll() {
  // Order matters here. writeRecord may put the record into the window, so the window is flushed
  // after it, then any remaining memos, then the header, which needs the final count.
  if (auto s = writeRecord(); !s) return s;
  if (auto s = flushWindow(); !s) return s;
  if (dbt)
    if (auto s = dbt::flushMemo(*dbt, memoCache); !s) return s;
  if (headerDirty) {
    if (auto s = writeHeader(); !s) return s;
    headerDirty = false;
  }
  return rt::Status::ok();
}

bool WorkArea::Impl::goRecord(std::uint32_t n) {
  // A pending change to the current record is written before moving. When that fails and the
  // handler does not retry, the area stays where it was and false is returned.
  if (!untilDone({rt::ErrorCode::Write, subcode::kWrite, "WRITE"}, [&] { return writeRecord(); })) return false;
  bool loaded = untilDone({rt::ErrorCode::Read, subcode::kRead, "READ"}, [&] {
    if (shared() && (n > header.count || n == 0)) readCount();
    return loadRecord(n);
  });
  // After a failed read the area sits on the phantom record, so the old record's bytes are never
  // left showing under a new position.
  if (!loaded) loadPhantom();
  return loaded;
}

bool WorkArea::Impl::naturalWalk(std::uint32_t from, bool forward) {
  bool countReread = false;
  // Walking backward ends when n falls to 0. Walking forward ends at the count, which is re-read
  // at most once per walk.
  for (std::uint32_t n = from; n >= 1; forward ? ++n : --n) {
    if (n > header.count) {
      // While the table is shared others may append, never remove (that takes an exclusive
      // open): the count on disk is read again only when the walk passes the last record
      // known, not on every step.
      if (!forward || !shared() || countReread) break;
      countReread = true;
      readCount();
      if (n > header.count) break;
    }
    if (!goRecord(n)) return false;
    if (visible()) return true;
  }
  return false;
}

bool WorkArea::Impl::visible() {
  if (eof) return true;
  // Deleted records are skipped only while the deleted-hidden setting is on; otherwise they stay
  // visible like any other.
  if (rt::settings().deletedHidden() && record[0] == dbf::kDeletedMark) return false;
  if (filter) {
    CurrentAreaSwap swap(number);
    if (!truthy(filter())) return false;
  }
  return true;
}

void WorkArea::Impl::releaseLocks() {
  if (fileLock) dbf->unlock(dbf::kLockBase, dbf::kFileLockLength);
  for (std::uint32_t n : locks) dbf->unlock(dbf::kLockBase + n, 1);
  locks.clear();
  fileLock = false;
}

// ---------------------------------------------------------------- orders

std::string WorkArea::Impl::scopeKey(const rt::Value& v) const {
  // activeOrder is 1-based, and 0 means natural order, so callers use this only while an order is
  // active.
  const ntx::Header& h = orders[activeOrder - 1].index->header();
  return ntx::encodeSeekKey(v, h.keySize, h.keyDecimals);
}

bool WorkArea::Impl::inScope(const std::string& key) const {
  const Order& o = orders[activeOrder - 1];
  if (!o.scopeTop.isNil()) {
    std::string t = scopeKey(o.scopeTop);
    // Only the shorter length is compared, so a scope acts as a prefix. For example, top "B"
    // against key "BA" compares one byte, finds them equal, and the key stays in scope.
    if (std::memcmp(key.data(), t.data(), std::min(key.size(), t.size())) < 0) return false;
  }
  if (!o.scopeBottom.isNil()) {
    std::string b = scopeKey(o.scopeBottom);
    if (std::memcmp(key.data(), b.data(), std::min(key.size(), b.size())) > 0) return false;
  }
  return true;
}

// Moves to the next (forward) or previous entry of the active order that is visible and in
// scope; false (and nothing loaded) when there is none.
bool WorkArea::Impl::orderNext(bool forward, bool /*fromPhantom*/) {
  Order& o = orders[activeOrder - 1];
  const ntx::Header& h = o.index->header();
  CurrentAreaSwap swap(number);
  // The search starts from the current record's key as its expression gives it now, paired with
  // its record number. Records with equal keys are then told apart by number.
  std::string key = ntx::encodeKey(o.key ? o.key() : rt::Value(), h.keySize, h.keyDecimals);
  std::uint32_t at = recNo;
  // The walk runs up the key order when it moves forward on an ascending index or backward on a
  // descending one. For example, forward on a descending index searches with lastUpTo.
  bool ascending = forward != h.descending;
  for (;;) {
    std::optional<ntx::Item> next;
    if (!untilDone({rt::ErrorCode::Corruption, subcode::kCorrupt, "SKIP", false, true, o.path}, [&] {
          auto r = ascending ? o.index->firstFrom({key, at}, true) : o.index->lastUpTo({key, at}, true);
          if (r) next = r.value();
          return r.status();
        }))
      return false;
    if (!next || !inScope(next->key)) return false;
    // A tree out of order could send us back where we were: report it instead of looping.
    int step = next->key.compare(key);
    // Equal keys are ordered by record number. A step of 0 therefore means the same entry came
    // back.
    if (step == 0) step = next->recNo < at ? -1 : (next->recNo > at ? 1 : 0);
    if (ascending ? step <= 0 : step >= 0) {
      raise(rt::ErrorCode::Corruption, subcode::kCorrupt,
            rt::Status::error(rt::Status::Kind::Corruption, 0, o.path + ": keys out of order"), "SKIP", false, true, o.path);
      return false;
    }
    key = next->key;
    at = next->recNo;
    if (!goRecord(at)) return false;
    // An index entry pointing past the table's records loads the phantom record, which ends the
    // walk rather than landing on it.
    if (eof) return false;  // an entry past the table's end
    if (visible()) return true;
  }
}

bool WorkArea::Impl::orderEdge(bool top) {
  Order& o = orders[activeOrder - 1];
  // The low end of the keys is wanted for top on an ascending index and for bottom on a descending
  // one.
  bool low = top != o.index->header().descending;
  std::optional<ntx::Item> edge;
  if (!untilDone({rt::ErrorCode::Corruption, subcode::kCorrupt, top ? "GOTOP" : "GOBOTTOM", false, true, o.path}, [&] {
        rt::Result<std::optional<ntx::Item>> r = rt::Status();
        if (low) {
          // Without a top scope the search starts before every key. With one it starts at the
          // scope's encoded key.
          std::string k = o.scopeTop.isNil() ? std::string() : scopeKey(o.scopeTop);
          r = o.index->firstFrom({k, ntx::Target::kBeforeAll}, false);
        } else {
          std::string k = o.scopeBottom.isNil() ? std::string() : scopeKey(o.scopeBottom);
          r = o.scopeBottom.isNil() ? o.index->last() : o.index->lastUpTo({k, ntx::Target::kAfterAll}, false);
        }
        if (r) edge = r.value();
        return r.status();
      }))
    return false;
  // The edge entry must itself be in scope. Another bound may exclude it, such as a top scope past
  // every key, and then there is no edge.
  if (!edge || !inScope(edge->key)) return false;
  if (!goRecord(edge->recNo) || eof) return false;
  if (visible()) return true;
  // When the edge record is deleted or filtered out, the walk continues inward: forward from the
  // top, backward from the bottom.
  return orderNext(top, false);
}

// ---------------------------------------------------------------- CurrentAreaSwap

CurrentAreaSwap::CurrentAreaSwap(int area) : previous_(currentAreaSlot()) { currentAreaSlot() = area; }
CurrentAreaSwap::~CurrentAreaSwap() { currentAreaSlot() = previous_; }

// ---------------------------------------------------------------- WorkArea: identity

WorkArea::WorkArea(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WorkArea::~WorkArea() = default;

int WorkArea::number() const { return impl_->number; }
const std::string& WorkArea::alias() const { return impl_->alias; }
std::string WorkArea::fullPath() const { return impl_->path; }
OpenMode WorkArea::mode() const { return impl_->mode; }
bool WorkArea::readOnly() const { return impl_->mode == OpenMode::ReadOnly; }
bool WorkArea::exclusive() const { return impl_->mode == OpenMode::Exclusive; }
std::uint64_t WorkArea::generation() const { return impl_->generation; }

const TableStructure& WorkArea::structure() const { return impl_->structure; }
int WorkArea::fieldCount() const { return static_cast<int>(impl_->structure.size()); }
std::uint16_t WorkArea::headerLength() const { return impl_->header.headerLength; }
std::uint16_t WorkArea::recordLength() const { return impl_->header.recordLength; }
std::uint8_t WorkArea::codePage() const { return impl_->header.codePage(); }
// Empty when the table has no memo file.
std::string WorkArea::memoPath() const { return impl_->dbt ? impl_->dbt->path() : std::string(); }

int WorkArea::fieldPos(std::string_view name) const {
  // The name is trimmed and upper-cased before comparing, because structure names are stored that
  // way. The result is 1-based, with 0 for no such field.
  std::string n = rt::upper(rt::alltrim(name));
  for (std::size_t i = 0; i < impl_->structure.size(); ++i)
    if (impl_->structure[i].name == n) return static_cast<int>(i) + 1;
  return 0;
}

// ---------------------------------------------------------------- fields

rt::Value WorkArea::fieldGet(int pos) {
  Impl& a = *impl_;
  if (pos < 1 || pos > fieldCount()) {
    a.raiseSimple(rt::ErrorCode::Argument, subcode::kArgument, "FIELDGET");
    return {};
  }
  const dbf::Field& f = a.header.fields[static_cast<std::size_t>(pos - 1)];
  // The bytes come from the buffered record, so puts not yet written are read back as they were
  // put.
  std::string_view raw(a.record.data() + f.offset, static_cast<std::size_t>(f.spec.length));
  if (f.spec.type != 'M') return dbf::decodeField(f.spec, raw);
  // Block 0 marks a memo that was never written, and it reads as empty text without touching the
  // memo file.
  std::uint32_t block = dbf::decodeMemoBlock(raw);
  if (block == 0) return rt::Value::memo("");
  if (!a.dbt) return rt::Value::memo("");
  std::string text;
  a.untilDone({rt::ErrorCode::Read, subcode::kRead, f.spec.name, true, true, a.dbt->path()}, [&] {
    auto read = dbt::readMemo(*a.dbt, block, a.memoCacheIfExclusive());
    if (read) text = std::move(read.value());
    return read.status();
  });
  // When reading fails and the handler does not retry, the memo comes back empty rather than
  // absent.
  return rt::Value::memo(std::move(text));
}

rt::Value WorkArea::fieldGet(std::string_view name) {
  int pos = fieldPos(name);
  if (pos == 0) {
    impl_->raiseSimple(rt::ErrorCode::Argument, subcode::kArgument, name);
    return {};
  }
  return fieldGet(pos);
}

namespace {
// The checks every change of the current record makes: writable, locked in shared use, not
// at the phantom record.
bool mayChange(WorkArea::Impl& a, std::string_view operation) {
  if (!a.writable()) {
    a.raiseSimple(rt::ErrorCode::ReadOnly, subcode::kReadOnly, operation);
    return false;
  }
  // At the phantom record a change is refused quietly, with no error raised.
  if (a.eof) return false;
  // Shared use needs the file lock or a lock on this record. Any other record locks do not count.
  if (a.shared() && !a.fileLock && a.locks.count(a.recNo) == 0) {
    a.raiseSimple(rt::ErrorCode::Unlocked, subcode::kUnlocked, operation);
    return false;
  }
  return true;
}
}  // namespace

bool WorkArea::fieldPut(int pos, const rt::Value& value) {
  Impl& a = *impl_;
  if (pos < 1 || pos > fieldCount()) {
    a.raiseSimple(rt::ErrorCode::Argument, subcode::kArgument, "FIELDPUT");
    return false;
  }
  const dbf::Field& f = a.header.fields[static_cast<std::size_t>(pos - 1)];
  if (!mayChange(a, f.spec.name)) return false;
  if (f.spec.type == 'M') {
    if (!value.isText()) {
      a.raiseSimple(rt::ErrorCode::DataType, subcode::kDataType, f.spec.name);
      return false;
    }
    if (!a.dbt) {
      a.raiseSimple(rt::ErrorCode::Write, subcode::kWrite, f.spec.name, true);
      return false;
    }
    // Memo fields hold a 10-byte block number. The record's current block goes to writeMemo
    // together with the new text.
    std::uint32_t old = dbf::decodeMemoBlock(std::string_view(a.record.data() + f.offset, 10));
    return a.untilDone({rt::ErrorCode::Write, subcode::kWrite, f.spec.name, true, true, a.dbt->path()}, [&] {
      auto block = dbt::writeMemo(*a.dbt, old, value.text(), a.shared(), a.memoCacheIfExclusive());
      if (!block) return block.status();
      // The old keys are captured only after the memo is written and before the block number
      // changes in the record. A failed write therefore leaves the record untouched.
      a.beforeChange();
      dbf::encodeMemoBlock(block.value(), a.record.data() + f.offset);
      return rt::Status::ok();
    });
  }
  // The value is encoded into a blank buffer first, so a value of the wrong type or width leaves
  // the record unchanged.
  std::string bytes(static_cast<std::size_t>(f.spec.length), ' ');
  rt::Status s = dbf::encodeField(f.spec, value, bytes.data());
  if (!s) {
    a.raiseSimple(rt::ErrorCode::DataType, subcode::kDataType, f.spec.name);
    return false;
  }
  a.beforeChange();
  std::memcpy(a.record.data() + f.offset, bytes.data(), bytes.size());
  return true;
}

bool WorkArea::fieldPut(std::string_view name, const rt::Value& value) {
  int pos = fieldPos(name);
  if (pos == 0) {
    impl_->raiseSimple(rt::ErrorCode::Argument, subcode::kArgument, name);
    return false;
  }
  return fieldPut(pos, value);
}

std::string_view WorkArea::rawField(int pos) {
  Impl& a = *impl_;
  // Unlike fieldGet, an out-of-range position gives an empty view and raises nothing.
  if (pos < 1 || pos > fieldCount()) return {};
  const dbf::Field& f = a.header.fields[static_cast<std::size_t>(pos - 1)];
  return std::string_view(a.record.data() + f.offset, static_cast<std::size_t>(f.spec.length));
}

bool WorkArea::putRawField(int pos, std::string_view bytes) {
  Impl& a = *impl_;
  if (pos < 1 || pos > fieldCount()) {
    a.raiseSimple(rt::ErrorCode::Argument, subcode::kArgument, "FIELDPUT");
    return false;
  }
  const dbf::Field& f = a.header.fields[static_cast<std::size_t>(pos - 1)];
  if (!mayChange(a, f.spec.name)) return false;
  a.beforeChange();
  char* out = a.record.data() + f.offset;
  std::size_t w = static_cast<std::size_t>(f.spec.length);
  // Longer input is cut to the field width. For example, width 5 with "1234567" stores "34567" in
  // an N field and "12345" in a C field, while "12" in an N field becomes "   12".
  std::size_t n = std::min(bytes.size(), w);
  if (f.spec.type == 'N' || f.spec.type == 'M') {
    // Right-aligned forms: keep the right end, blanks on the left.
    std::memset(out, ' ', w - n);
    std::memcpy(out + (w - n), bytes.data() + (bytes.size() - n), n);
  } else {
    std::memcpy(out, bytes.data(), n);
    std::memset(out + n, ' ', w - n);
  }
  return true;
}

// ---------------------------------------------------------------- position

std::uint32_t WorkArea::recCount() {
  Impl& a = *impl_;
  // Shared use re-reads the count so records appended by others are counted. A failed read still
  // returns the count held in memory.
  if (a.shared()) {
    rt::Status s = a.readCount();
    if (!s) a.raise(rt::ErrorCode::Read, subcode::kRead, s, "RECCOUNT", false, true);
  }
  return a.header.count;
}

std::uint32_t WorkArea::recNo() const { return impl_->recNo; }
bool WorkArea::bof() const { return impl_->bof; }
bool WorkArea::eof() const { return impl_->eof; }
bool WorkArea::found() const { return impl_->found; }

bool WorkArea::goTo(std::uint32_t n) {
  Impl& a = *impl_;
  a.found = false;
  a.bof = false;
  // A position past the known count is checked against the count on disk, so records others
  // appended can be reached.
  if (a.shared() && n > a.header.count) a.readCount();
  bool ok = a.goRecord(n);
  return ok;
}

namespace {
// The first (top) or last visible record in the current order; the phantom record with bof
// set when there is none.
void goEdge(WorkArea::Impl& a, bool top) {
  // A pending change reaches the indexes first: the edge is looked up in them, and a record
  // appended and filled but not yet written still has its blank key there.
  a.untilDone({rt::ErrorCode::Write, subcode::kWrite, "WRITE"}, [&] { return a.writeRecord(); });
  a.found = false;
  a.bof = a.eof = false;
  bool any;
  if (a.activeOrder > 0) {
    any = a.orderEdge(top);
  } else {
    if (a.shared()) a.readCount();
    any = a.naturalWalk(top ? 1 : a.header.count, top);
  }
  if (!any) {
    // goRecord(0) writes nothing further and lands on the phantom record. bof is set as well as
    // eof, which the phantom load already set.
    a.goRecord(0);
    a.loadPhantom();
    a.bof = true;
  }
}
}  // namespace

bool WorkArea::goTop() {
  goEdge(*impl_, true);
  return true;
}

bool WorkArea::goBottom() {
  goEdge(*impl_, false);
  return true;
}

bool WorkArea::skip(long long count) {
  Impl& a = *impl_;
  a.found = false;
  // skip(0) only writes the pending change and, in shared use, reads the record again.
  if (count == 0) return refresh();
  a.bof = false;
  if (count > 0) {
    for (long long i = 0; i < count; ++i) {
      if (a.eof) break;
      bool moved = false;
      if (a.activeOrder > 0) {
        moved = a.orderNext(true, false);
      } else {
        moved = a.naturalWalk(a.recNo + 1, true);
      }
      // No further visible record leaves the area at the phantom record with eof set.
      if (!moved) {
        a.goRecord(0);
        a.loadPhantom();
        a.eof = true;
        break;
      }
    }
    return true;
  }
  for (long long i = 0; i < -count; ++i) {
    // Stepping back from eof lands on the last visible record and counts as one step. For example,
    // skip(-1) at eof goes to the bottom. An empty or fully hidden table sets bof as well.
    if (a.eof) {
      goBottom();
      if (a.eof) {
        a.bof = true;
        break;
      }
      continue;
    }
    bool moved = false;
    std::uint32_t from = a.recNo;
    if (a.activeOrder > 0) {
      moved = a.orderNext(false, false);
    } else {
      moved = a.naturalWalk(from - 1, false);
    }
    // Running off the start leaves the area on the first visible record, or the phantom when there
    // is none, with bof set.
    if (!moved) {
      goTop();
      a.bof = true;
      break;
    }
  }
  return true;
}

bool WorkArea::refresh() {
  Impl& a = *impl_;
  std::uint32_t n = a.recNo;
  // At eof only a pending change is written, by goRecord, and the phantom record is loaded again.
  if (a.eof) {
    a.goRecord(0);
    a.loadPhantom();
    return true;
  }
  if (auto s = a.flushAll(); !s) a.raise(rt::ErrorCode::Write, subcode::kWrite, s, "REFRESH");
  // In exclusive use nothing else can have changed the file, so there is no re-read.
  if (!a.shared()) return true;
  a.readCount();
  rt::Status s = a.loadRecord(n);
  if (!s) a.raise(rt::ErrorCode::Read, subcode::kRead, s, "REFRESH", false, true);
  return s.isOk();
}

// ---------------------------------------------------------------- records

bool WorkArea::deleted() { return !impl_->eof && impl_->record[0] == dbf::kDeletedMark; }

bool WorkArea::deleteRecord() {
  Impl& a = *impl_;
  if (!mayChange(a, "DELETE")) return false;
  a.beforeChange();
  // The first byte of a record is its deleted mark. The change reaches the file on the next write,
  // like any field change.
  a.record[0] = dbf::kDeletedMark;
  return true;
}

bool WorkArea::recall() {
  Impl& a = *impl_;
  if (!mayChange(a, "RECALL")) return false;
  a.beforeChange();
  a.record[0] = dbf::kLive;
  return true;
}

namespace {
// Exclusive use: the new record joins the append window (up to a megabyte of records written
// together), or starts a new window once the one held is written. Nothing reaches the file yet.
bool appendExclusive(WorkArea::Impl& a) {
  const std::size_t rl = a.header.recordLength;
  std::uint32_t n = a.header.count + 1;
  // When the count is already the largest 32-bit value, n wraps to 0, and the append is refused as
  // a limit error.
  if (n == 0) {
    a.raiseSimple(rt::ErrorCode::Limit, subcode::kLimit, "APPEND", false);
    return false;
  }
  std::size_t maxRecords = std::max<std::size_t>(1, kAppendWindowBytes / rl);
  // The window grows only when it ends right before the new record and still has room. Otherwise
  // it is written and a new one starts at n.
  if (a.winFirst != 0 && a.winFirst + a.winCount == n && a.winCount < maxRecords) {
    a.win.resize(a.win.size() + rl, ' ');
    ++a.winCount;
  } else {
    if (auto s = a.flushWindow(); !s) {
      a.raise(rt::ErrorCode::Write, subcode::kWrite, s, "APPEND", false, true);
      return false;
    }
    a.win.reserve(maxRecords * rl);
    a.win.assign(rl, ' ');
    a.winFirst = n;
    a.winCount = 1;
  }
  a.winDirty = true;
  a.header.count = n;
  a.headerDirty = true;
  // The new record starts blank. The count and header reach the file only on the next flushAll.
  a.record.assign(rl, ' ');
  a.recNo = n;
  return true;
}

// Shared use, one attempt: under the append lock, re-read the count, lock the new record, write
// it blank (with the end-of-file mark after it), then the new count. The append lock goes at
// once; the new record stays locked for its appender.
rt::Status appendSharedOnce(WorkArea::Impl& a) {
  // The append lock is the first byte of the lock range. Holding it keeps two appenders from
  // taking the same count.
  if (auto s = a.dbf->tryLock(dbf::kLockBase, 1, true); !s) return s;
  rt::Status s = a.readCount();
  const std::uint32_t n = a.header.count + 1;
  // The new record's lock is skipped when the file lock or an existing record lock already covers
  // it.
  rt::Status lock = !s ? s : (a.fileLock || a.locks.count(n) ? rt::Status::ok() : a.dbf->tryLock(dbf::kLockBase + n, 1, true));
  if (!s || !lock) {
    a.dbf->unlock(dbf::kLockBase, 1);
    // A failed count read is returned in preference to a refused record lock.
    return s ? lock : s;
  }
  const std::size_t rl = a.header.recordLength;
  std::string bytes(rl, ' ');
  bytes.push_back(dbf::kEofMark);
  s = a.dbf->writeAt(a.recordOffset(n), bytes.data(), bytes.size());
  if (s) {
    char c[4];
    dbf::putU32(c, n);
    // The count is written only after the record and end mark are on disk, so a reader never gets
    // a count that covers a record not yet written.
    s = a.dbf->writeAt(dbf::kOffCount, c, 4);
  }
  a.dbf->unlock(dbf::kLockBase, 1);
  if (!s) {
    if (!a.fileLock) a.dbf->unlock(dbf::kLockBase + n, 1);
    return s;
  }
  a.header.count = n;
  // The appender keeps the new record locked, so it can fill the record without a separate lock.
  a.locks.insert(n);
  a.record.assign(rl, ' ');
  a.recNo = n;
  a.headerDirty = true;
  return rt::Status::ok();
}

// Shared use: a refused append lock is raised as such (no retry: the caller waits and tries
// again), any other failure as a write error; "default" sets NETERR().
bool appendShared(WorkArea::Impl& a) {
  bool appended = rt::retryUntilOk([&] { return appendSharedOnce(a); }, [&](const rt::Status& failure) {
    bool lockRefused = failure.kind() == rt::Status::Kind::LockViolation;
    rt::ErrorRecord e = rt::ErrorRecord::make(lockRefused ? rt::ErrorCode::AppendLock : rt::ErrorCode::Write, kSubsystem,
                                              lockRefused ? subcode::kAppendLock : subcode::kWrite, "APPEND");
    // A refused lock has no operating-system code to report, and it is raised as not retryable.
    e.osCode = lockRefused ? 0 : failure.osCode();
    e.fileName = a.path;
    e.canDefault = true;
    e.canRetry = !lockRefused;
    return rt::raiseError(e).kind == rt::HandlerAnswer::Retry;
  });
  if (!appended) store().setNetErr(true);  // the default: a soft failure callers see in NETERR()
  return appended;
}
}  // namespace

bool WorkArea::appendBlank() {
  Impl& a = *impl_;
  a.found = false;
  if (!a.writable()) {
    a.raiseSimple(rt::ErrorCode::ReadOnly, subcode::kReadOnly, "APPEND");
    return false;
  }
  // The previous record's pending change and its keys are written first. The append then starts
  // from a clean record.
  if (!a.untilDone({rt::ErrorCode::Write, subcode::kWrite, "APPEND"}, [&] { return a.writeRecord(); })) return false;
  if (!(a.shared() ? appendShared(a) : appendExclusive(a))) return false;
  store().setNetErr(false);
  a.eof = a.bof = false;
  // The new record has no old keys. addKeys then inserts the keys of its blank fields, and a later
  // fieldPut moves them through writeRecord.
  a.oldKeys.clear();
  a.recordDirty = false;
  if (auto s = a.addKeys(a.recNo); !s) {
    a.raise(rt::ErrorCode::Corruption, subcode::kCorrupt, s, "APPEND", false, true);
    return false;
  }
  return true;
}

bool WorkArea::flush() {
  Impl& a = *impl_;
  return a.untilDone({rt::ErrorCode::Write, subcode::kWrite, "COMMIT"}, [&] { return a.flushAll(); });
}

bool WorkArea::commit() {
  if (!flush()) return false;
  Impl& a = *impl_;
  // After the flush, the table, the memo file and every order's index file are each asked to reach
  // the disk.
  a.dbf->sync();
  if (a.dbt) a.dbt->sync();
  for (Order& o : a.orders) o.index->file().sync();
  return true;
}

bool WorkArea::setFilter(std::string_view expression) {
  Impl& a = *impl_;
  // An empty expression clears the filter and succeeds. A compile failure clears both the text and
  // the filter, so the area ends up unfiltered.
  a.filterText = rt::alltrim(expression);
  a.filter = nullptr;
  if (a.filterText.empty()) return true;
  a.filter = rt::compileExpression(a.filterText);
  if (!a.filter) {
    a.filterText.clear();
    return false;
  }
  return true;
}

const std::string& WorkArea::filterText() const { return impl_->filterText; }

// ---------------------------------------------------------------- locks

bool WorkArea::lockRecord(std::uint32_t n) {
  Impl& a = *impl_;
  // 0 means the current record.
  if (n == 0) n = a.recNo;
  // Exclusive use and a held file lock need no record locks, so both report success without
  // locking anything.
  if (!a.shared() || a.fileLock) return true;
  if (a.locks.count(n)) return true;
  if (n < 1) return false;
  rt::Status s = a.dbf->tryLock(dbf::kLockBase + n, 1, a.writable());
  if (!s) return false;
  a.locks.insert(n);
  // What others wrote before we held the lock.
  if (n == a.recNo && !a.recordDirty && !a.eof) a.loadRecord(n);
  return true;
}

bool WorkArea::lockFile() {
  Impl& a = *impl_;
  if (!a.shared() || a.fileLock) return true;
  // Pending changes are written before the file lock is taken.
  a.flushAll();
  // Our own record locks do not stand in the way (same open file); on success the file lock
  // covers them, on failure they stay as they were.
  rt::Status s = a.dbf->tryLock(dbf::kLockBase, dbf::kFileLockLength, a.writable());
  if (!s) return false;
  a.locks.clear();
  a.fileLock = true;
  // The current record is read again, so changes others made before the lock are seen.
  if (!a.recordDirty && !a.eof) a.loadRecord(a.recNo);
  return true;
}

void WorkArea::unlockRecord(std::uint32_t n) {
  Impl& a = *impl_;
  // Only record locks held in the set are released. A record covered by the file lock is left
  // alone.
  if (!a.locks.count(n)) return;
  // A change to the current record is written before its lock goes, so the next holder reads it.
  if (n == a.recNo) a.flushAll();
  a.dbf->unlock(dbf::kLockBase + n, 1);
  a.locks.erase(n);
}

void WorkArea::unlockAll() {
  Impl& a = *impl_;
  // Flushing before release puts the changes on disk while the locks are still held.
  a.flushAll();  // others must see our changes before the locks go
  a.releaseLocks();
}

std::vector<std::uint32_t> WorkArea::lockedRecords() const {
  // A copy of the held record locks. A held file lock appears in fileLocked(), not here.
  return std::vector<std::uint32_t>(impl_->locks.begin(), impl_->locks.end());
}
bool WorkArea::fileLocked() const { return impl_->fileLock; }

}  // namespace ts
