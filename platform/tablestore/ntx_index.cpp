// NTX B-tree operations.
#include "platform/tablestore/ntx_index.h"

#include <algorithm>
#include <cstring>

namespace ts::ntx {

namespace {
// Any descent that goes deeper than this is reported as a cycle of page pointers.
constexpr int kMaxDepth = 64;          // deeper than any real tree: a cycle of page pointers
// At this size the page cache is emptied all at once. That is why callers copy pages, or collect
// children, before reading further pages.
constexpr std::size_t kMaxCachedPages = 8192;

rt::Status corrupt(StoreFile& f, const std::string& what) {
  return rt::Status::error(rt::Status::Kind::Corruption, 0, f.path() + ": " + what);
}
// Slot i < N is the child left of entry i, and slot N is lastChild. The result is returned by
// reference so a caller can read or change it in place.
std::uint32_t& childAt(Page& p, std::size_t slot) {
  return slot < p.entries.size() ? p.entries[slot].child : p.lastChild;
}
}  // namespace

// Runs one read Operation on the new index before handing it out; if that Operation's status
// fails, open returns the failure instead of the index.
rt::Result<std::unique_ptr<Index>> Index::open(std::unique_ptr<StoreFile> file, bool shared) {
  std::unique_ptr<Index> ix(new Index(std::move(file), shared));
  {
    Operation op(*ix, false);
    if (!op.status()) return op.status();
  }
  return ix;
}

// A shared index takes the lock byte at kLockOffset once per operation, exclusive for writes. A
// shared index then re-reads the size and header on every begin; an unshared one only on the
// first, while keySize is still 0. When the stored version or root differs from the one held, the
// cached pages and subtree sizes are dropped because the tree changed on disk.
rt::Status Index::begin(bool write) {
  if (shared_ && !locked_) {
    // Readers share the index lock and writers hold it alone: a reader must not need write
    // access (an index opened read-only cannot take a write lock).
    if (auto s = file_->lockWait(kLockOffset, 1, write); !s) return s;
    locked_ = true;
  }
  if (shared_ || header_.keySize == 0) {
    auto size = file_->size();
    if (!size) return size.status();
    fileSize_ = size.value();
    char buf[kPageSize];
    if (fileSize_ < kPageSize) return corrupt(*file_, "shorter than an index header");
    if (auto s = file_->readExact(0, buf, kPageSize); !s) return s;
    auto h = decodeHeader(buf, fileSize_, file_->path());
    if (!h) return h.status();
    if (h->version != header_.version || h->root != header_.root) cache_.clear(), sizes_.clear();
    header_ = std::move(h.value());
  }
  return rt::Status::ok();
}

// Releases the lock only when begin took it.
void Index::end() {
  if (locked_) file_->unlock(kLockOffset, 1);
  locked_ = false;
}

// Serves pages from the cache. Otherwise it checks that the offset is a nonzero aligned page
// wholly inside the file, then reads and decodes it. The cache is emptied when it reaches
// kMaxCachedPages, so a pointer returned earlier does not outlive a later page() call.
rt::Result<const Page*> Index::page(std::uint32_t offset) {
  auto it = cache_.find(offset);
  if (it != cache_.end()) return &it->second;
  if (offset == 0 || offset % kPageSize != 0 || offset + kPageSize > fileSize_)
    return corrupt(*file_, "page offset " + std::to_string(offset) + " out of range");
  char buf[kPageSize];
  if (auto s = file_->readExact(offset, buf, kPageSize); !s) return s;
  auto p = decodePage(buf, header_, fileSize_, offset, file_->path());
  if (!p) return p.status();
  if (cache_.size() >= kMaxCachedPages) cache_.clear();
  return &cache_.emplace(offset, std::move(p.value())).first->second;
}

// Clears the subtree-size memo because counts may change. It refuses a page holding more than
// maxItems entries. It extends fileSize_ when the write goes past the known end and stores the new
// contents in the cache, so later reads see them without a disk read.
rt::Status Index::writePage(std::uint32_t offset, const Page& p) {
  sizes_.clear();
  if (p.entries.size() > header_.maxItems) return corrupt(*file_, "page overflow while writing");
  char buf[kPageSize];
  encodePage(p, header_, buf);
  if (auto s = file_->writeAt(offset, buf, kPageSize); !s) return s;
  if (offset + kPageSize > fileSize_) fileSize_ = offset + kPageSize;
  cache_[offset] = p;
  return rt::Status::ok();
}

// Reuses the head of the free chain first: its first 4 bytes, little endian, give the next free
// page, which must be aligned and inside the file. Otherwise it appends at fileSize_ rounded up to
// a page; for example 2500 gives 3072 and fileSize_ becomes 4096. Offsets must fit 32 bits, or
// DiskFull is returned. The caller writes the page.
rt::Result<std::uint32_t> Index::allocPage() {
  if (header_.freePage != 0) {
    std::uint32_t off = header_.freePage;
    char b[4];
    if (auto s = file_->readExact(off, b, 4); !s) return s;
    std::uint32_t next = (static_cast<std::uint32_t>(static_cast<unsigned char>(b[0]))) |
                         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[1])) << 8) |
                         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[2])) << 16) |
                         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[3])) << 24);
    if (next % kPageSize != 0 || (next != 0 && next + kPageSize > fileSize_))
      return corrupt(*file_, "free page chain points to " + std::to_string(next));
    header_.freePage = next;
    cache_.erase(off);
    return off;
  }
  std::uint64_t off = (fileSize_ + kPageSize - 1) / kPageSize * kPageSize;
  if (off + kPageSize > 0xFFFFFFFFULL) return rt::Status::error(rt::Status::Kind::DiskFull, 0, file_->path() + ": index full");
  fileSize_ = off + kPageSize;
  return static_cast<std::uint32_t>(off);
}

// Writes a zeroed page whose first 4 bytes, little endian, hold the old chain head, and makes this
// page the new head. The new head reaches disk only when writeHeader runs.
void Index::freePage(std::uint32_t offset) {
  char buf[kPageSize] = {};
  buf[0] = static_cast<char>(header_.freePage);
  buf[1] = static_cast<char>(header_.freePage >> 8);
  buf[2] = static_cast<char>(header_.freePage >> 16);
  buf[3] = static_cast<char>(header_.freePage >> 24);
  file_->writeAt(offset, buf, kPageSize);
  header_.freePage = offset;
  cache_.erase(offset);
}

// Persists header_ as it stands, including the root, the version and the free chain head.
rt::Status Index::writeHeader() {
  char buf[kPageSize];
  encodeHeader(header_, buf);
  return file_->writeAt(0, buf, kPageSize);
}

rt::Status Index::flush() { return rt::Status::ok(); }

// Compares only the shorter key's length of bytes, so a short target equals every entry it
// prefixes; ties then go by record number. Example: entry "ABC" with record 5 against target "AB"
// with record 3 gives 1.
int Index::compare(const Entry& e, const Target& t) const {
  std::size_t n = std::min<std::size_t>(t.key.size(), e.key.size());
  int c = std::memcmp(e.key.data(), t.key.data(), n);
  if (c != 0) return c < 0 ? -1 : 1;
  std::int64_t r = e.recNo;
  return r < t.recNo ? -1 : (r > t.recNo ? 1 : 0);
}

// Binary search finds the first entry >= t (> t when strict) as the candidate. Smaller matches can
// only lie in the child left of that entry, or in lastChild when there is none. So that subtree is
// searched first, and its result or error wins; otherwise the candidate is returned. Only one
// child is visited per level.
rt::Result<std::optional<Item>> Index::firstFromAt(std::uint32_t offset, const Target& t, bool strict, int depth) {
  if (depth > kMaxDepth) return corrupt(*file_, "index pages form a cycle");
  auto pr = page(offset);
  if (!pr) return pr.status();
  const Page& p = *pr.value();
  std::size_t lo = 0, hi = p.entries.size();
  while (lo < hi) {  // first i with e[i] >= t (or > t when strict)
    std::size_t mid = (lo + hi) / 2;
    int c = compare(p.entries[mid], t);
    if (strict ? c > 0 : c >= 0) hi = mid;
    else lo = mid + 1;
  }
  std::optional<Item> here;
  if (lo < p.entries.size()) here = Item{p.entries[lo].key, p.entries[lo].recNo};
  std::uint32_t child = lo < p.entries.size() ? p.entries[lo].child : p.lastChild;
  if (child != 0) {
    auto r = firstFromAt(child, t, strict, depth + 1);
    if (!r || r.value()) return r;
  }
  return here;
}

// Mirror of firstFromAt. lo counts the entries < t (<= t when not strict), and entry lo-1 is the
// candidate. Larger matches can only lie between entries lo-1 and lo, in the child of entry lo or
// in lastChild, so that subtree is tried first.
rt::Result<std::optional<Item>> Index::lastUpToAt(std::uint32_t offset, const Target& t, bool strict, int depth) {
  if (depth > kMaxDepth) return corrupt(*file_, "index pages form a cycle");
  auto pr = page(offset);
  if (!pr) return pr.status();
  const Page& p = *pr.value();
  std::size_t lo = 0, hi = p.entries.size();
  while (lo < hi) {  // count of entries < t (or <= t)
    std::size_t mid = (lo + hi) / 2;
    int c = compare(p.entries[mid], t);
    if (strict ? c < 0 : c <= 0) lo = mid + 1;
    else hi = mid;
  }
  std::optional<Item> here;
  if (lo > 0) here = Item{p.entries[lo - 1].key, p.entries[lo - 1].recNo};
  std::uint32_t child = lo < p.entries.size() ? p.entries[lo].child : p.lastChild;
  if (child != 0) {
    auto r = lastUpToAt(child, t, strict, depth + 1);
    if (!r || r.value()) return r;
  }
  return here;
}

// Runs the search from the root inside a read Operation, returning its status if it fails.
rt::Result<std::optional<Item>> Index::firstFrom(const Target& t, bool strict) {
  Operation op(*this, false);
  if (!op.status()) return op.status();
  return firstFromAt(header_.root, t, strict, 0);
}

rt::Result<std::optional<Item>> Index::lastUpTo(const Target& t, bool strict) {
  Operation op(*this, false);
  if (!op.status()) return op.status();
  return lastUpToAt(header_.root, t, strict, 0);
}

// Searches with Target::kBeforeAll as the record number and without strictness. It then requires
// the found entry's whole key to equal key, so key must already be padded to keySize to match.
rt::Result<bool> Index::containsKey(const std::string& key) {
  auto r = firstFrom({key, Target::kBeforeAll}, false);
  if (!r) return r.status();
  return r.value().has_value() && r.value()->key == key;
}

// A subtree holds the N keys of its page plus the sizes of its N+1 children. Results are memoised
// per page in sizes_, which writePage clears and begin clears when the header changes. total
// starts at N.
rt::Result<std::uint64_t> Index::subtreeSize(std::uint32_t offset, int depth) {
  if (offset == 0) return std::uint64_t{0};
  if (auto it = sizes_.find(offset); it != sizes_.end()) return it->second;
  if (depth > kMaxDepth) return corrupt(*file_, "index pages form a cycle");
  auto pr = page(offset);
  if (!pr) return pr.status();
  // The page may leave the cache while its children are read: keep what is needed.
  std::vector<std::uint32_t> children;
  for (const Entry& e : pr.value()->entries) children.push_back(e.child);
  children.push_back(pr.value()->lastChild);
  std::uint64_t total = children.size() - 1;
  for (std::uint32_t c : children) {
    auto n = subtreeSize(c, depth + 1);
    if (!n) return n.status();
    total += n.value();
  }
  sizes_[offset] = total;
  return total;
}

rt::Result<std::uint64_t> Index::keyCount() {
  Operation op(*this, false);
  if (!op.status()) return op.status();
  return subtreeSize(header_.root, 0);
}

// Returns the 1-based position of (key, recNo) in key order, or 0 when absent. Example: a root
// with entries A, B, C over leaves of 2 keys each, searching for C: lo = 2, before = 3 + 3 = 6,
// and C matches, giving 6 + 2 + 1 = 9. The length check means key must be padded to keySize.
rt::Result<std::uint64_t> Index::keyPosition(const std::string& key, std::uint32_t recNo) {
  Operation op(*this, false);
  if (!op.status()) return op.status();
  Target t{key, recNo};
  std::uint64_t before = 0;
  std::uint32_t offset = header_.root;
  for (int depth = 0; offset != 0; ++depth) {
    if (depth > kMaxDepth) return corrupt(*file_, "index pages form a cycle");
    auto pr = page(offset);
    if (!pr) return pr.status();
    Page p = *pr.value();  // a copy: counting below may drop the cached page
    std::size_t lo = 0, hi = p.entries.size();
    while (lo < hi) {  // entries before the target
      std::size_t mid = (lo + hi) / 2;
      if (compare(p.entries[mid], t) < 0) lo = mid + 1;
      else hi = mid;
    }
    // Each entry below the target comes after its whole left subtree, so both count toward the
    // position.
    for (std::size_t j = 0; j < lo; ++j) {
      auto n = subtreeSize(p.entries[j].child, depth + 1);
      if (!n) return n.status();
      before += n.value() + 1;
    }
    if (lo < p.entries.size() && compare(p.entries[lo], t) == 0 && p.entries[lo].key.size() == key.size()) {
      auto n = subtreeSize(p.entries[lo].child, depth + 1);
      if (!n) return n.status();
      return before + n.value() + 1;
    }
    offset = lo < p.entries.size() ? p.entries[lo].child : p.lastChild;
  }
  return std::uint64_t{0};
}

// Scans each page linearly for the first entry >= t and records the (page, slot) of every interior
// page it passes in path. It stops at a leaf, or at an equal entry when stopAtEqual is set, and
// reports the page, the slot and whether that entry is equal.
rt::Result<Index::Descent> Index::descend(const Target& t, bool stopAtEqual, PagePath& path) {
  std::uint32_t off = header_.root;
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) return corrupt(*file_, "index pages form a cycle");
    auto pr = page(off);
    if (!pr) return pr.status();
    const Page& p = *pr.value();
    std::size_t j = 0;
    while (j < p.entries.size() && compare(p.entries[j], t) < 0) ++j;
    const bool equal = j < p.entries.size() && compare(p.entries[j], t) == 0;
    if ((stopAtEqual && equal) || p.leaf()) return Descent{off, j, equal};
    path.emplace_back(off, j);
    off = j < p.entries.size() ? p.entries[j].child : p.lastChild;
  }
}

// Pads the key to keySize and inserts the entry into the leaf at its slot. While a page overflows,
// it is split. For maxItems 50, the 51 entries divide as 25 to a new left page, entry 25 as the
// median and 25 kept at the old offset, so the parent's pointer to that offset stays valid. At the
// end the version is raised and the header is written, saving the root and the free chain.
rt::Status Index::insert(const std::string& key, std::uint32_t recNo) {
  Operation op(*this, true);
  if (!op.status()) return op.status();
  std::string k = key;
  k.resize(header_.keySize, ' ');
  PagePath path;
  auto leaf = descend({k, recNo}, false, path);
  if (!leaf) return leaf.status();
  std::uint32_t off = leaf->offset;
  auto pr = page(off);
  if (!pr) return pr.status();
  Page cur = *pr.value();
  cur.entries.insert(cur.entries.begin() + static_cast<std::ptrdiff_t>(leaf->slot), Entry{0, recNo, k});
  for (;;) {
    if (cur.entries.size() <= header_.maxItems) {
      if (auto s = writePage(off, cur); !s) return s;
      break;
    }
    std::size_t mid = cur.entries.size() / 2;
    Page left, right;
    left.entries.assign(cur.entries.begin(), cur.entries.begin() + static_cast<std::ptrdiff_t>(mid));
    // The median's old child holds the keys between entry mid-1 and the median, so it becomes the
    // left page's last child.
    left.lastChild = cur.entries[mid].child;
    Entry median = cur.entries[mid];
    right.entries.assign(cur.entries.begin() + static_cast<std::ptrdiff_t>(mid) + 1, cur.entries.end());
    right.lastChild = cur.lastChild;
    auto leftOff = allocPage();
    if (!leftOff) return leftOff.status();
    if (auto s = writePage(leftOff.value(), left); !s) return s;
    if (auto s = writePage(off, right); !s) return s;
    median.child = leftOff.value();
    // A split at the root makes a new root holding only the median, with the old offset as its
    // last child.
    if (path.empty()) {
      Page root;
      root.entries.push_back(median);
      root.lastChild = off;
      auto rootOff = allocPage();
      if (!rootOff) return rootOff.status();
      if (auto s = writePage(rootOff.value(), root); !s) return s;
      header_.root = rootOff.value();
      break;
    }
    auto [pOff, slot] = path.back();
    path.pop_back();
    auto pr = page(pOff);
    if (!pr) return pr.status();
    cur = *pr.value();
    // The parent's slot pointed at off. The median, pointing at the left page, goes into that
    // slot, and off's pointer moves one slot right.
    cur.entries.insert(cur.entries.begin() + static_cast<std::ptrdiff_t>(slot), median);
    off = pOff;
  }
  ++header_.version;
  sizes_.clear();
  return writeHeader();
}

// Descends to the exact (key, recNo); an absent entry returns ok without changing the version. A
// leaf entry is simply erased. An interior entry is replaced by its predecessor, the last entry of
// its left subtree, which keeps the removed entry's child pointer. Rebalancing then starts from
// the leaf that lost an entry.
rt::Status Index::remove(const std::string& key, std::uint32_t recNo) {
  Operation op(*this, true);
  if (!op.status()) return op.status();
  std::string k = key;
  k.resize(header_.keySize, ' ');
  PagePath path;
  auto hit = descend({k, recNo}, true, path);
  if (!hit) return hit.status();
  if (!hit->equal) return rt::Status::ok();  // not in the index
  const std::uint32_t off = hit->offset;
  const std::size_t at = hit->slot;
  auto pr = page(off);
  if (!pr) return pr.status();
  Page found = *pr.value();
  std::uint32_t leafOff = off;
  if (found.leaf()) {
    found.entries.erase(found.entries.begin() + static_cast<std::ptrdiff_t>(at));
    if (auto s = writePage(off, found); !s) return s;
  } else {
    // Replace by the greatest entry of the left subtree, taken out of its leaf.
    path.emplace_back(off, at);
    std::uint32_t cur = found.entries[at].child;
    for (int depth = 0;; ++depth) {
      if (depth > kMaxDepth) return corrupt(*file_, "index pages form a cycle");
      auto cp = page(cur);
      if (!cp) return cp.status();
      if (cp.value()->leaf()) break;
      path.emplace_back(cur, cp.value()->entries.size());
      cur = cp.value()->lastChild;
    }
    auto lp = page(cur);
    if (!lp) return lp.status();
    Page leaf = *lp.value();
    if (leaf.entries.empty()) return corrupt(*file_, "empty leaf page at " + std::to_string(cur));
    Entry pred = leaf.entries.back();
    leaf.entries.pop_back();
    if (auto s = writePage(cur, leaf); !s) return s;
    pred.child = found.entries[at].child;
    found.entries[at] = pred;
    if (auto s = writePage(off, found); !s) return s;
    leafOff = cur;
  }
  // This page's slot is never read; rebalance only uses the page offset of the last path element.
  path.emplace_back(leafOff, 0);
  if (auto s = rebalance(path); !s) return s;
  ++header_.version;
  sizes_.clear();
  return writeHeader();
}

// `path` ends with the page that lost an entry (its slot value unused); the entries before it
// are its ancestors with the slot taken in each.
rt::Status Index::rebalance(PagePath& path) {
  // Walks upward from the page that lost an entry. The root may hold any count, but when it is
  // empty and has a child, that child becomes the root and the old root is freed. Any other page
  // with fewer than halfPage entries first borrows from a sibling that has more than halfPage,
  // otherwise it merges with one, and the loop then checks the parent.
  std::uint32_t off = path.back().first;
  path.pop_back();
  for (;;) {
    auto cp = page(off);
    if (!cp) return cp.status();
    Page cur = *cp.value();
    if (path.empty()) {
      if (cur.entries.empty() && cur.lastChild != 0) {
        header_.root = cur.lastChild;
        freePage(off);
      }
      return rt::Status::ok();
    }
    if (cur.entries.size() >= header_.halfPage) return rt::Status::ok();
    auto [pOff, slot] = path.back();
    auto pp = page(pOff);
    if (!pp) return pp.status();
    Page parent = *pp.value();
    // With no entries the parent has no separator to rotate or merge around, so the page is left
    // as it is.
    if (parent.entries.empty()) return rt::Status::ok();
    // Rotates right. The parent's separator drops to the front of cur and takes left's lastChild
    // as its child. Left's last entry rises to the parent, still pointing at left, and its old
    // child becomes left's new lastChild.
    if (slot > 0) {
      std::uint32_t lOff = childAt(parent, slot - 1);
      auto lp = page(lOff);
      if (!lp) return lp.status();
      Page left = *lp.value();
      if (left.entries.size() > header_.halfPage) {
        Entry sep = parent.entries[slot - 1];
        Entry moved = left.entries.back();
        left.entries.pop_back();
        sep.child = left.lastChild;
        left.lastChild = moved.child;
        cur.entries.insert(cur.entries.begin(), sep);
        moved.child = lOff;
        parent.entries[slot - 1] = moved;
        if (auto s = writePage(lOff, left); !s) return s;
        if (auto s = writePage(off, cur); !s) return s;
        return writePage(pOff, parent);
      }
    }
    // Rotates left, the mirror case. The separator moves to the end of cur and takes cur's
    // lastChild as its child. Right's first entry rises, and its old child becomes cur's new
    // lastChild.
    if (slot < parent.entries.size()) {
      std::uint32_t rOff = childAt(parent, slot + 1);
      auto rp = page(rOff);
      if (!rp) return rp.status();
      Page right = *rp.value();
      if (right.entries.size() > header_.halfPage) {
        Entry sep = parent.entries[slot];
        Entry moved = right.entries.front();
        right.entries.erase(right.entries.begin());
        sep.child = cur.lastChild;
        cur.lastChild = moved.child;
        cur.entries.push_back(sep);
        moved.child = off;
        parent.entries[slot] = moved;
        if (auto s = writePage(rOff, right); !s) return s;
        if (auto s = writePage(off, cur); !s) return s;
        return writePage(pOff, parent);
      }
    }
    // Merge with a sibling around their separator; the right page's place keeps the result.
    std::size_t k = slot > 0 ? slot - 1 : slot;
    std::uint32_t lOff = childAt(parent, k), rOff = childAt(parent, k + 1);
    auto lp = page(lOff);
    if (!lp) return lp.status();
    Page left = *lp.value();
    auto rp = page(rOff);
    if (!rp) return rp.status();
    Page right = *rp.value();
    Page merged;
    merged.entries = std::move(left.entries);
    Entry sep = parent.entries[k];
    sep.child = left.lastChild;
    merged.entries.push_back(sep);
    merged.entries.insert(merged.entries.end(), right.entries.begin(), right.entries.end());
    merged.lastChild = right.lastChild;
    // Example: with halfPage 25, cur has 24 entries and the sibling exactly 25, since it could not
    // lend; 24 + 1 + 25 = 50 fits maxItems 50.
    if (merged.entries.size() > header_.maxItems) return rt::Status::ok();  // cannot happen with half = max/2
    if (auto s = writePage(rOff, merged); !s) return s;
    freePage(lOff);
    parent.entries.erase(parent.entries.begin() + static_cast<std::ptrdiff_t>(k));
    if (auto s = writePage(pOff, parent); !s) return s;
    // The parent lost a separator, so the loop continues with it as the page to check.
    path.pop_back();
    off = pOff;
  }
}

}  // namespace ts::ntx
