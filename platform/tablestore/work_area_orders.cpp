// Work areas: building, attaching and using NTX orders (seek, scopes, key values).
// An index is built in one pass over the table (ntx_bulk_build.h) and renamed into place; an
// index whose key length the table no longer gives is refused when attached.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/date.h"
#include "platform/runtime/text.h"
#include "platform/tablestore/area_impl.h"
#include "platform/tablestore/ntx_bulk_build.h"

namespace ts {

namespace {

// An index name completed as the table's: ".NTX" when it has no extension; without a folder it
// lives beside the table (found ignoring case), or in memory beside a memory table.
std::string indexPath(const WorkArea::Impl& a, std::string_view name) {
  std::string n = rt::alltrim(name);
  if (!os::hasExtension(n)) n += kIndexExtension;
  if (isMemPath(n)) return n;
  if (isMemPath(a.path)) return std::string(kMemPrefix) + n;
  if (n.find('/') == std::string::npos && n.find('\\') == std::string::npos) {
    std::string beside = os::joinPath(os::splitPath(a.path).folder, n);
    std::string found = os::findIgnoringCase(beside);
    if (!found.empty()) return os::fullPath(found);
    std::string here = os::findIgnoringCase(n);
    if (!here.empty()) return os::fullPath(here);
    return beside;
  }
  std::string found = os::findIgnoringCase(n);
  return os::fullPath(found.empty() ? n : found);
}

bool truthy(const rt::Value& v) { return v.isLogical() ? v.logical() : true; }

// Key size and decimals from a sample key value. The size is not capped: a key wider than an
// index key may be is refused by the caller.
bool keyShape(const rt::Value& v, std::uint16_t& size, std::uint16_t& decimals) {
  decimals = 0;
  std::size_t n = 0;
  switch (v.kind()) {
    case rt::Kind::Text:
    case rt::Kind::Memo: n = v.text().size(); break;
    case rt::Kind::Number: {
      const rt::Number& num = v.num();
      decimals = static_cast<std::uint16_t>(std::max(0, num.decimals));
      n = static_cast<std::size_t>(num.width > 0 ? num.width : 10 + (num.decimals > 0 ? num.decimals + 1 : 0));
      break;
    }
    case rt::Kind::Date: n = 8; break;
    case rt::Kind::Logical: n = 1; break;
    default: return false;
  }
  size = static_cast<std::uint16_t>(std::min<std::size_t>(n, 0xFFFF));
  return n > 0;
}

// The key's shape on the table as it is now, from its first record (the blank phantom record
// when there is none), as a build takes it; and from the blank record. The current record is
// left as it was.
struct KeyShapes {
  bool fromFirst = false, fromBlank = false;
  std::uint16_t firstSize = 0, firstDecimals = 0, blankSize = 0, blankDecimals = 0;
};
rt::Result<KeyShapes> keyShapes(WorkArea::Impl& a, rt::CompiledExpression& key) {
  if (auto s = a.flushAll(); !s) return s;
  const std::uint32_t savedRec = a.recNo;
  const bool savedEof = a.eof;
  if (a.shared()) a.readCount();
  KeyShapes k;
  {
    CurrentAreaSwap swap(a.number);
    if (auto s = a.loadRecord(a.header.count > 0 ? 1 : 0); !s) return s;
    k.fromFirst = keyShape(key(), k.firstSize, k.firstDecimals);
    a.loadPhantom();
    k.fromBlank = keyShape(key(), k.blankSize, k.blankDecimals);
  }
  if (savedEof) a.loadPhantom();
  else if (auto s = a.loadRecord(savedRec); !s) return s;
  return k;
}

// A key expression made only of fields joined by "+" (C fields, DTOS() of D fields, or one D
// field alone) has as key the stored bytes of those fields: its keys are cut from the records as
// they are read, without evaluating the expression. Nothing for any other expression.
struct KeySlice {
  std::uint32_t offset = 0, length = 0;
  const dbf::Field* date = nullptr;  // a date field: its key is DTOS() of its value
};
std::optional<std::vector<KeySlice>> keySlices(const WorkArea::Impl& a, std::string_view text) {
  auto isName = [](std::string_view t) {
    if (t.empty() || !(std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_')) return false;
    return std::all_of(t.begin(), t.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
  };
  auto fieldAt = [&](std::string_view name) -> const dbf::Field* {
    for (const dbf::Field& f : a.header.fields)
      if (rt::upper(f.spec.name) == rt::upper(name)) return &f;
    return nullptr;
  };
  std::vector<KeySlice> slices;
  std::vector<std::string_view> terms;
  for (std::size_t from = 0;;) {
    std::size_t plus = text.find('+', from);
    terms.push_back(text.substr(from, plus == std::string_view::npos ? std::string_view::npos : plus - from));
    if (plus == std::string_view::npos) break;
    from = plus + 1;
  }
  for (std::string_view raw : terms) {
    std::string term;
    for (char c : raw)
      if (c != ' ') term += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool dtos = term.size() > 6 && term.compare(0, 5, "DTOS(") == 0 && term.back() == ')';
    std::string name = dtos ? term.substr(5, term.size() - 6) : term;
    if (!isName(name)) return std::nullopt;
    const dbf::Field* f = fieldAt(name);
    if (!f) return std::nullopt;
    if (dtos ? f->spec.type != 'D' : !(f->spec.type == 'C' || (f->spec.type == 'D' && terms.size() == 1)))
      return std::nullopt;
    slices.push_back({f->offset, static_cast<std::uint32_t>(f->spec.length), f->spec.type == 'D' ? f : nullptr});
  }
  return slices;
}

// The key bytes of a stored date, as DTOS() of the field's value gives them: the date is read
// as the field is read (an empty or unreadable date gives blanks). Dates repeat from record to
// record: the last one read is kept.
class DateKeys {
 public:
  void key(const dbf::Field& f, const char* stored, char* out) {
    if (std::memcmp(stored, last_, 8) != 0 || !valid_) {
      std::memcpy(last_, stored, 8);
      rt::Value v = dbf::decodeField(f.spec, std::string_view(stored, 8));
      std::string t = v.isDate() ? v.date().toDtos() : std::string(8, ' ');
      t.resize(8, ' ');
      std::memcpy(key_, t.data(), 8);
      valid_ = true;
    }
    std::memcpy(out, key_, 8);
  }

 private:
  char last_[8] = {}, key_[8] = {};
  bool valid_ = false;
};

std::string folderOfPath(const std::string& path) {
  std::string folder(os::splitPath(path).folder);
  return folder.empty() ? "." : folder;
}

}  // namespace

// Reads every record's key and writes the index file: sorted runs, merged into pages written in
// one pass (ntx_bulk_build.h). On disk the file is written under a temporary name beside the
// index, synced and renamed over it, so the index's name never holds a half-written file: a
// crash leaves the previous index (or none) there, and a failed build leaves it untouched.
static rt::Status buildIndex(WorkArea::Impl& a, const std::string& path, const std::string& keyText,
                             const std::string& forText, bool unique, bool descending,
                             const std::function<void(std::uint64_t, std::uint64_t)>& progress, Order& out) {
  if (auto s = a.flushAll(); !s) return s;
  rt::CompiledExpression key = rt::compileExpression(keyText);
  if (!key) return rt::Status::error(rt::Status::Kind::InvalidArgument, 0, "key expression " + keyText);
  rt::CompiledExpression cond;
  if (!forText.empty()) {
    cond = rt::compileExpression(forText);
    if (!cond) return rt::Status::error(rt::Status::Kind::InvalidArgument, 0, "FOR condition " + forText);
  }
  std::uint32_t savedRec = a.recNo;
  bool savedEof = a.eof;
  if (a.shared()) a.readCount();
  const std::uint32_t count = a.header.count;
  CurrentAreaSwap swap(a.number);
  // The key's shape from the first record (the blank phantom record when there is none).
  if (auto s = a.loadRecord(count > 0 ? 1 : 0); !s) return s;
  ntx::Header h;
  if (!keyShape(key(), h.keySize, h.keyDecimals))
    return rt::Status::error(rt::Status::Kind::InvalidArgument, 0, "key expression " + keyText + " gives no key value");
  if (h.keySize > ntx::kMaxKeySize)
    return rt::Status::error(rt::Status::Kind::InvalidArgument, 0,
                             "key expression " + keyText + " gives a key of " + std::to_string(h.keySize) +
                                 " bytes; an index key holds at most " + std::to_string(ntx::kMaxKeySize));
  h.key = keyText;
  h.forCondition = forText;
  h.unique = unique;
  h.descending = descending;
  const std::size_t ks = h.keySize;
  const bool mem = isMemPath(path);
  const std::string building = mem ? path : path + ".tmp";
  ntx::BulkBuilder builder(h, path + ".run");
  const std::uint64_t step = std::max<std::uint64_t>(1, count / 100);

  std::optional<std::vector<KeySlice>> slices;
  if (!cond && !a.header.encrypted) slices = keySlices(a, keyText);
  std::size_t sliced = 0;
  if (slices)
    for (const KeySlice& sl : *slices) sliced += sl.length;
  if (slices && sliced == ks) {
    const std::size_t rl = a.header.recordLength;
    const std::uint32_t perChunk = static_cast<std::uint32_t>(std::max<std::size_t>(1, (1u << 20) / rl));
    std::vector<char> buf;
    std::string k(ks, ' ');
    DateKeys dates;
    for (std::uint32_t first = 1; first <= count;) {
      const std::uint32_t n = std::min(perChunk, count - first + 1);
      buf.resize(static_cast<std::size_t>(n) * rl);
      if (auto s = a.dbf->readExact(a.recordOffset(first), buf.data(), buf.size()); !s) return s;
      for (std::uint32_t i = 0; i < n; ++i) {
        const char* r = buf.data() + static_cast<std::size_t>(i) * rl;
        char* o = k.data();
        for (const KeySlice& sl : *slices) {
          if (sl.date) dates.key(*sl.date, r + sl.offset, o);
          else std::memcpy(o, r + sl.offset, sl.length);
          o += sl.length;
        }
        if (auto s = builder.add(k.data(), first + i); !s) return s;
        const std::uint32_t done = first + i;
        if (progress && (done % step == 0 || done == count)) progress(done, count);
      }
      first += n;
    }
  } else {
    for (std::uint32_t n = 1; n <= count; ++n) {
      if (auto s = a.loadRecord(n); !s) return s;
      if (progress && (n % step == 0 || n == count)) progress(n, count);
      if (cond && !truthy(cond())) continue;
      std::string k = ntx::encodeKey(key(), ks, h.keyDecimals);
      if (auto s = builder.add(k.data(), n); !s) return s;
    }
  }
  if (progress && count == 0) progress(0, 0);

  auto file = createStoreFile(building);
  if (!file) return file.status();
  rt::Status written = builder.finish(*file.value());
  if (written && !mem) written = file.value()->sync();
  file.value().reset();
  if (written && !mem) {
    written = os::rename(building, path);
    if (written) os::syncFolder(folderOfPath(path));
  }
  if (!written) {
    if (!mem) removeStoreFile(building);
    return written;
  }
  auto reopened = openStoreFile(path, a.writable());
  if (!reopened) return reopened.status();
  auto ix = ntx::Index::open(std::move(reopened.value()), a.shared());
  if (!ix) return ix.status();
  out.index = std::move(ix.value());
  out.path = path;
  out.key = key;
  out.forCondition = cond;
  if (savedEof) a.loadPhantom();
  else if (auto s = a.loadRecord(savedRec); !s) return s;
  return rt::Status::ok();
}

bool WorkArea::createIndex(const IndexRequest& request) {
  Impl& a = *impl_;
  std::string path = indexPath(a, request.file);
  Order o;
  if (!a.untilDone({rt::ErrorCode::Create, subcode::kCreateIndex, path, true, true, path}, [&] {
        o = Order{};
        return buildIndex(a, path, rt::alltrim(request.key), rt::alltrim(request.forCondition), request.unique,
                          request.descending, request.progress, o);
      }))
    return false;
  // An order already attached from the same file is replaced.
  for (std::size_t i = 0; i < a.orders.size(); ++i)
    if (a.orders[i].path == path) {
      a.orders.erase(a.orders.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  a.orders.push_back(std::move(o));
  a.activeOrder = static_cast<int>(a.orders.size());
  goTop();
  return true;
}

namespace {
// Opens the index file at `path` as order `o` and measures the key its expression gives on the
// table now. A key expression that does not compile leaves `o.key` empty (its error was raised).
rt::Status openOrder(WorkArea::Impl& a, const std::string& path, Order& o, KeyShapes& shapes) {
  auto file = openStoreFile(path, a.writable());
  if (!file) return file.status();
  auto ix = ntx::Index::open(std::move(file.value()), a.shared());
  if (!ix) return ix.status();
  o = Order{};
  o.index = std::move(ix.value());
  o.path = path;
  o.key = rt::compileExpression(o.index->header().key);
  if (!o.index->header().forCondition.empty()) o.forCondition = rt::compileExpression(o.index->header().forCondition);
  if (!o.key) return rt::Status::ok();
  auto measured = keyShapes(a, o.key);
  if (!measured) return measured.status();
  shapes = measured.value();
  return rt::Status::ok();
}

// An index built when a field of its key was narrower (before a structure change widened it)
// holds keys of the old length: seeks with today's keys would silently miss. Such an index is
// damaged; it must be rebuilt, not used.
rt::Status keysFitTable(const Order& o, const KeyShapes& shapes) {
  const ntx::Header& h = o.index->header();
  if (shapes.fromFirst && shapes.fromBlank && (shapes.firstSize != h.keySize || shapes.firstDecimals != h.keyDecimals) &&
      (shapes.blankSize != h.keySize || shapes.blankDecimals != h.keyDecimals))
    return rt::Status::error(rt::Status::Kind::Corruption, 0,
                             o.path + ": keys of " + std::to_string(h.keySize) + " bytes, but " + h.key + " gives " +
                                 std::to_string(shapes.firstSize) + " on this table");
  return rt::Status::ok();
}
}  // namespace

bool WorkArea::attachIndex(std::string_view name) {
  Impl& a = *impl_;
  std::string path = indexPath(a, name);
  Order o;
  KeyShapes shapes;
  if (!a.untilDone({rt::ErrorCode::Open, subcode::kOpenIndex, path, true, true, path},
                   [&] { return openOrder(a, path, o, shapes); }))
    return false;
  if (!o.key) return false;
  if (rt::Status fit = keysFitTable(o, shapes); !fit) {
    a.raise(rt::ErrorCode::Corruption, subcode::kCorrupt, fit, "DBSETINDEX", false, true, path);
    return false;
  }
  a.orders.push_back(std::move(o));
  if (a.activeOrder == 0 && a.orders.size() == 1) a.activeOrder = 1;
  return true;
}

void WorkArea::closeIndexes() {
  Impl& a = *impl_;
  a.flushAll();
  a.orders.clear();
  a.activeOrder = 0;
}

bool WorkArea::reindex(const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
  Impl& a = *impl_;
  for (Order& o : a.orders) {
    const ntx::Header h = o.index->header();
    std::string path = o.path;
    o.index.reset();
    if (!a.untilDone({rt::ErrorCode::Create, subcode::kCreateIndex, path, true, true, path},
                     [&] { return buildIndex(a, path, h.key, h.forCondition, h.unique, h.descending, progress, o); }))
      return false;
  }
  goTop();
  return true;
}

int WorkArea::orderCount() const { return static_cast<int>(impl_->orders.size()); }
int WorkArea::order() const { return impl_->activeOrder; }

bool WorkArea::setOrder(int order) {
  Impl& a = *impl_;
  if (order < 0 || order > static_cast<int>(a.orders.size())) return false;
  a.flushAll();
  a.activeOrder = order;
  return true;
}

namespace {
const Order* orderAt(const WorkArea::Impl& a, int order) {
  int i = order == 0 ? a.activeOrder : order;
  if (i < 1 || i > static_cast<int>(a.orders.size())) return nullptr;
  return &a.orders[static_cast<std::size_t>(i - 1)];
}
}  // namespace

std::string WorkArea::orderKey(int order) const {
  const Order* o = orderAt(*impl_, order);
  return o ? o->index->header().key : std::string();
}
std::string WorkArea::orderFor(int order) const {
  const Order* o = orderAt(*impl_, order);
  return o ? o->index->header().forCondition : std::string();
}
std::string WorkArea::orderFile(int order) const {
  const Order* o = orderAt(*impl_, order);
  return o ? o->path : std::string();
}
std::string WorkArea::orderName(int order) const {
  const Order* o = orderAt(*impl_, order);
  if (!o) return {};
  return rt::upper(os::splitPath(o->path).name);
}
bool WorkArea::orderUnique(int order) const {
  const Order* o = orderAt(*impl_, order);
  return o && o->index->header().unique;
}
bool WorkArea::orderDescending(int order) const {
  const Order* o = orderAt(*impl_, order);
  return o && o->index->header().descending;
}

rt::Value WorkArea::keyValue() {
  Impl& a = *impl_;
  if (a.activeOrder == 0) return {};
  Order& o = a.orders[static_cast<std::size_t>(a.activeOrder - 1)];
  CurrentAreaSwap swap(a.number);
  return o.key ? o.key() : rt::Value();
}

std::uint64_t WorkArea::keyNo() {
  Impl& a = *impl_;
  if (a.activeOrder == 0) return a.eof ? 0 : a.recNo;
  if (a.eof || a.recNo == 0) return 0;
  if (auto s = a.flushAll(); !s) a.raise(rt::ErrorCode::Write, subcode::kWrite, s, "ORDKEYNO");
  Order& o = a.orders[static_cast<std::size_t>(a.activeOrder - 1)];
  std::optional<std::string> k = a.currentKey(static_cast<std::size_t>(a.activeOrder - 1));
  if (!k) return 0;
  std::uint64_t position = 0;
  if (!a.untilDone({rt::ErrorCode::Corruption, subcode::kCorrupt, "ORDKEYNO", false, true, o.path}, [&] {
        auto r = o.index->keyPosition(*k, a.recNo);
        if (!r) return r.status();
        position = r.value();
        // In a descending order the first key in order is the last in the file's key order.
        if (!o.index->header().descending || position == 0) return rt::Status::ok();
        auto n = o.index->keyCount();
        if (!n) return n.status();
        position = n.value() + 1 - position;
        return rt::Status::ok();
      }))
    return 0;
  return position;
}

std::uint64_t WorkArea::keyCount() {
  Impl& a = *impl_;
  if (a.activeOrder == 0) return recCount();
  Order& o = a.orders[static_cast<std::size_t>(a.activeOrder - 1)];
  if (auto s = a.flushAll(); !s) a.raise(rt::ErrorCode::Write, subcode::kWrite, s, "ORDKEYCOUNT");
  std::uint64_t count = 0;
  if (!a.untilDone({rt::ErrorCode::Corruption, subcode::kCorrupt, "ORDKEYCOUNT", false, true, o.path}, [&] {
        auto r = o.index->keyCount();
        if (r) count = r.value();
        return r.status();
      }))
    return 0;
  return count;
}

bool WorkArea::seek(const rt::Value& value, bool soft, bool last) {
  Impl& a = *impl_;
  a.found = false;
  a.bof = false;
  if (a.activeOrder == 0) {
    a.raiseSimple(rt::ErrorCode::NotIndexed, subcode::kNotIndexed, "DBSEEK", false);
    return false;
  }
  if (auto s = a.flushAll(); !s) a.raise(rt::ErrorCode::Write, subcode::kWrite, s, "DBSEEK");
  Order& o = a.orders[static_cast<std::size_t>(a.activeOrder - 1)];
  std::string k = a.scopeKey(value);
  bool desc = o.index->header().descending;
  // In a descending order the first match in order is the last in key order, and the next
  // greater in order is the next smaller key.
  bool wantLastInKeys = last != desc;
  std::optional<ntx::Item> item;
  if (!a.untilDone({rt::ErrorCode::Corruption, subcode::kCorrupt, "DBSEEK", false, true, o.path}, [&] {
        auto r = wantLastInKeys ? o.index->lastUpTo({k, ntx::Target::kAfterAll}, false)
                                : o.index->firstFrom({k, ntx::Target::kBeforeAll}, false);
        if (r) item = r.value();
        return r.status();
      }))
    return false;
  bool match = item && item->key.compare(0, k.size(), k) == 0;
  if (!match && last) {
    // The soft position is the entry just after the key in the order's direction.
    auto n = desc ? o.index->lastUpTo({k, ntx::Target::kBeforeAll}, false)
                  : o.index->firstFrom({k, ntx::Target::kAfterAll}, false);
    item = n ? n.value() : std::nullopt;
  }
  bool positioned = false;
  if (item && a.inScope(item->key) && a.goRecord(item->recNo) && !a.eof)
    positioned = a.visible() || a.orderNext(!last, false);
  if (positioned && match) {
    std::optional<std::string> now = a.currentKey(static_cast<std::size_t>(a.activeOrder - 1));
    match = now && now->compare(0, k.size(), k) == 0;
  } else {
    match = false;
  }
  a.found = match;
  if (!positioned || (!match && !soft)) {
    a.goRecord(0);
    a.loadPhantom();
  }
  return a.found;
}

void WorkArea::setScopeTop(const rt::Value& value) {
  if (impl_->activeOrder > 0) impl_->orders[static_cast<std::size_t>(impl_->activeOrder - 1)].scopeTop = value;
}
void WorkArea::setScopeBottom(const rt::Value& value) {
  if (impl_->activeOrder > 0) impl_->orders[static_cast<std::size_t>(impl_->activeOrder - 1)].scopeBottom = value;
}
rt::Value WorkArea::scopeTop() const {
  return impl_->activeOrder > 0 ? impl_->orders[static_cast<std::size_t>(impl_->activeOrder - 1)].scopeTop : rt::Value();
}
rt::Value WorkArea::scopeBottom() const {
  return impl_->activeOrder > 0 ? impl_->orders[static_cast<std::size_t>(impl_->activeOrder - 1)].scopeBottom : rt::Value();
}

}  // namespace ts
