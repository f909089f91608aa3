// Work areas: building, attaching and using NTX orders (seek, scopes, key values).
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <numeric>

#include "platform/os/files.h"
#include "platform/runtime/text.h"
#include "platform/tablestore/area_impl.h"

namespace ts {

namespace {

bool hasExtension(std::string_view name) {
  std::size_t slash = name.find_last_of("/\\:");
  std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

// An index name completed as the table's: ".NTX" when it has no extension; without a folder it
// lives beside the table (found ignoring case), or in memory beside a memory table.
std::string indexPath(const WorkArea::Impl& a, std::string_view name) {
  std::string n = rt::alltrim(name);
  if (!hasExtension(n)) n += kIndexExtension;
  if (isMemPath(n)) return n;
  if (isMemPath(a.path)) return std::string(kMemPrefix) + n;
  if (n.find('/') == std::string::npos && n.find('\\') == std::string::npos) {
    std::filesystem::path beside = std::filesystem::path(a.path).parent_path() / n;
    std::string found = os::findIgnoringCase(beside.string());
    if (!found.empty()) return os::fullPath(found);
    std::string here = os::findIgnoringCase(n);
    if (!here.empty()) return os::fullPath(here);
    return beside.string();
  }
  std::string found = os::findIgnoringCase(n);
  return os::fullPath(found.empty() ? n : found);
}

bool truthy(const rt::Value& v) { return v.isLogical() ? v.logical() : true; }

// Key size and decimals from a sample key value.
bool keyShape(const rt::Value& v, std::uint16_t& size, std::uint16_t& decimals) {
  decimals = 0;
  switch (v.kind()) {
    case rt::Kind::Text:
    case rt::Kind::Memo: size = static_cast<std::uint16_t>(std::min<std::size_t>(v.text().size(), ntx::kMaxKeySize)); break;
    case rt::Kind::Number: {
      const rt::Number& n = v.num();
      decimals = static_cast<std::uint16_t>(std::max(0, n.decimals));
      size = static_cast<std::uint16_t>(n.width > 0 ? n.width : 10 + (n.decimals > 0 ? n.decimals + 1 : 0));
      break;
    }
    case rt::Kind::Date: size = 8; break;
    case rt::Kind::Logical: size = 1; break;
    default: return false;
  }
  return size > 0;
}

}  // namespace

// Reads every record's key and writes the index file in one pass (sort, then pages).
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
  h.key = keyText;
  h.forCondition = forText;
  h.unique = unique;
  h.descending = descending;
  const std::size_t ks = h.keySize;
  std::vector<char> keys;
  std::vector<std::uint32_t> recNos;
  keys.reserve(static_cast<std::size_t>(count) * ks);
  recNos.reserve(count);
  const std::uint64_t step = std::max<std::uint64_t>(1, count / 100);
  for (std::uint32_t n = 1; n <= count; ++n) {
    if (auto s = a.loadRecord(n); !s) return s;
    if (progress && (n % step == 0 || n == count)) progress(n, count);
    if (cond && !truthy(cond())) continue;
    std::string k = ntx::encodeKey(key(), ks, h.keyDecimals);
    keys.insert(keys.end(), k.begin(), k.end());
    recNos.push_back(n);
  }
  if (progress && count == 0) progress(0, 0);
  std::vector<std::uint32_t> order(recNos.size());
  std::iota(order.begin(), order.end(), 0u);
  const char* kd = keys.data();
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
    return std::memcmp(kd + static_cast<std::size_t>(x) * ks, kd + static_cast<std::size_t>(y) * ks, ks) < 0;
  });
  if (unique) {
    std::vector<std::uint32_t> kept;
    kept.reserve(order.size());
    for (std::uint32_t ix : order)
      if (kept.empty() || std::memcmp(kd + static_cast<std::size_t>(kept.back()) * ks, kd + static_cast<std::size_t>(ix) * ks, ks) != 0)
        kept.push_back(ix);
    order.swap(kept);
  }
  auto file = createStoreFile(path);
  if (!file) return file.status();
  auto ix = ntx::Index::build(std::move(file.value()), h, keys, recNos, order, a.shared());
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
  for (;;) {
    Order o;
    rt::Status s = buildIndex(a, path, rt::alltrim(request.key), rt::alltrim(request.forCondition), request.unique,
                              request.descending, request.progress, o);
    if (s) {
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
    if (a.raise(rt::ErrorCode::Create, subcode::kCreateIndex, s, path, true, true, path)) continue;
    return false;
  }
}

bool WorkArea::attachIndex(std::string_view name) {
  Impl& a = *impl_;
  std::string path = indexPath(a, name);
  for (;;) {
    rt::Status failure;
    auto file = openStoreFile(path, a.writable());
    if (file) {
      auto ix = ntx::Index::open(std::move(file.value()), a.shared());
      if (ix) {
        Order o;
        o.index = std::move(ix.value());
        o.path = path;
        o.key = rt::compileExpression(o.index->header().key);
        if (!o.index->header().forCondition.empty()) o.forCondition = rt::compileExpression(o.index->header().forCondition);
        if (!o.key) return false;
        a.orders.push_back(std::move(o));
        if (a.activeOrder == 0 && a.orders.size() == 1) a.activeOrder = 1;
        return true;
      }
      failure = ix.status();
    } else {
      failure = file.status();
    }
    if (a.raise(rt::ErrorCode::Open, subcode::kOpenIndex, failure, path, true, true, path)) continue;
    return false;
  }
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
    for (;;) {
      rt::Status s = buildIndex(a, path, h.key, h.forCondition, h.unique, h.descending, progress, o);
      if (s) break;
      if (a.raise(rt::ErrorCode::Create, subcode::kCreateIndex, s, path, true, true, path)) continue;
      return false;
    }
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
  std::string name = std::filesystem::path(o->path.substr(isMemPath(o->path) ? kMemPrefix.size() : 0)).filename().string();
  std::size_t dot = name.rfind('.');
  return rt::upper(dot == std::string::npos ? name : name.substr(0, dot));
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
  for (;;) {
    auto r = o.index->keyPosition(*k, a.recNo);
    if (r) {
      // In a descending order the first key in order is the last in the file's key order.
      if (!o.index->header().descending || r.value() == 0) return r.value();
      auto n = o.index->keyCount();
      if (n) return n.value() + 1 - r.value();
      r = n;
    }
    if (!a.raise(rt::ErrorCode::Corruption, subcode::kCorrupt, r.status(), "ORDKEYNO", false, true, o.path)) return 0;
  }
}

std::uint64_t WorkArea::keyCount() {
  Impl& a = *impl_;
  if (a.activeOrder == 0) return recCount();
  Order& o = a.orders[static_cast<std::size_t>(a.activeOrder - 1)];
  if (auto s = a.flushAll(); !s) a.raise(rt::ErrorCode::Write, subcode::kWrite, s, "ORDKEYCOUNT");
  for (;;) {
    auto r = o.index->keyCount();
    if (r) return r.value();
    if (!a.raise(rt::ErrorCode::Corruption, subcode::kCorrupt, r.status(), "ORDKEYCOUNT", false, true, o.path)) return 0;
  }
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
  for (;;) {
    auto r = wantLastInKeys ? o.index->lastUpTo({k, ntx::Target::kAfterAll}, false)
                            : o.index->firstFrom({k, ntx::Target::kBeforeAll}, false);
    if (!r) {
      if (a.raise(rt::ErrorCode::Corruption, subcode::kCorrupt, r.status(), "DBSEEK", false, true, o.path)) continue;
      return false;
    }
    std::optional<ntx::Item> item = r.value();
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
