// The bulk index build (ntx_bulk_build.h): runs, merge, and the page writer.
#include "platform/tablestore/ntx_bulk_build.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <queue>

namespace ts::ntx {

namespace {

// Each refill of a run cursor reads about this many bytes. With 24-byte items that is 10 922 items
// per read.
constexpr std::size_t kRunReadBytes = 256u << 10;
// Both the run staging buffer in spill() and the page buffer in TreeWriter are written out once
// they reach this size.
constexpr std::size_t kWriteBytes = 1u << 20;

// Packs the item's first eight bytes big-endian into one integer, padding with zeros when the item
// is shorter. Comparing two prefixes as integers therefore orders them as memcmp would. For
// example, "AB" of size 2 gives 0x4142000000000000.
std::uint64_t prefixOf(const char* p, std::size_t size) {
  std::uint64_t v = 0;
  const std::size_t n = std::min<std::size_t>(8, size);
  for (std::size_t i = 0; i < 8; ++i) v = (v << 8) | (i < n ? static_cast<unsigned char>(p[i]) : 0u);
  return v;
}

// Reads the items of one run (from memory or from the run file) in order.
class RunCursor {
 public:
  // Reads `items` items of a run written contiguously at `offset` in the run file.
  RunCursor(StoreFile* file, std::uint64_t offset, std::uint64_t items, std::size_t itemSize)
      : file_(file), offset_(offset), left_(items), itemSize_(itemSize) {}
  // The items of `data` in the order of `order` (the run still in memory).
  RunCursor(const char* data, const std::uint32_t* order, std::uint64_t items, std::size_t itemSize)
      : data_(data), order_(order), left_(items), itemSize_(itemSize) {}
  // The pointer stays valid only until the next call to next(). It points into buf_ or into the
  // caller's data.
  const char* item() const { return at_; }
  // Moves to the next item; false at the end (or on a read failure, kept in status()).
  bool next() {
    if (left_ == 0) {
      at_ = nullptr;
      return false;
    }
    --left_;
    if (data_) {
      at_ = data_ + static_cast<std::size_t>(*order_++) * itemSize_;
      return true;
    }
    // When the buffer is used up, refill with as many items as remain (left_ + 1, because one was
    // just counted) but no more than one read's worth, and at least one. For example, with
    // itemSize 24 and left_ at 99, the refill reads 100 items.
    if (pos_ == filled_) {
      const std::uint64_t want = std::min<std::uint64_t>(left_ + 1, std::max<std::size_t>(1, kRunReadBytes / itemSize_));
      buf_.resize(static_cast<std::size_t>(want) * itemSize_);
      status_ = file_->readExact(offset_, buf_.data(), buf_.size());
      // A failed read ends the cursor. left_ is zeroed so later calls return false, and the status
      // stays readable.
      if (!status_) {
        at_ = nullptr;
        left_ = 0;
        return false;
      }
      offset_ += buf_.size();
      filled_ = buf_.size();
      pos_ = 0;
    }
    at_ = buf_.data() + pos_;
    pos_ += itemSize_;
    return true;
  }
  const rt::Status& status() const { return status_; }

 private:
  StoreFile* file_ = nullptr;
  const char* data_ = nullptr;
  const std::uint32_t* order_ = nullptr;
  std::uint64_t offset_ = 0;
  std::uint64_t left_ = 0;
  std::size_t itemSize_;
  std::vector<char> buf_;
  std::size_t filled_ = 0, pos_ = 0;
  const char* at_ = nullptr;
  rt::Status status_;
};

// The k-way merge of the runs, smallest item first.
class Merge {
 public:
  Merge(std::vector<RunCursor> cursors, std::size_t itemSize) : cursors_(std::move(cursors)), itemSize_(itemSize) {
    // Each cursor is primed with its first item. A cursor that is empty from the start never
    // enters the heap. One that fails leaves its status in the merge.
    for (std::size_t i = 0; i < cursors_.size(); ++i)
      if (cursors_[i].next()) heap_.push(i);
      else if (!cursors_[i].status()) status_ = cursors_[i].status();
  }
  // The next item, or nullptr at the end (check status()).
  const char* next() {
    // The cursor whose item was returned last time advances only now. This keeps the returned
    // pointer valid until the caller asks for the next item.
    if (last_ != kNone) {
      if (cursors_[last_].next()) heap_.push(last_);
      else if (!cursors_[last_].status()) status_ = cursors_[last_].status();
      last_ = kNone;
    }
    // After any read failure no more items come out, so a caller that sees nullptr must check
    // status().
    if (heap_.empty() || !status_) return nullptr;
    last_ = heap_.top();
    heap_.pop();
    return cursors_[last_].item();
  }
  const rt::Status& status() const { return status_; }
  // The heap's comparison points at this object: it never moves.
  Merge(const Merge&) = delete;
  Merge& operator=(const Merge&) = delete;

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // std::priority_queue keeps the greatest element on top, so this "greater" comparison makes the
  // top the cursor with the smallest item. Whole items are compared, so equal keys come out in
  // record-number order.
  struct Greater {
    const Merge* m;
    bool operator()(std::size_t a, std::size_t b) const {
      return std::memcmp(m->cursors_[a].item(), m->cursors_[b].item(), m->itemSize_) > 0;
    }
  };
  std::vector<RunCursor> cursors_;
  std::size_t itemSize_;
  std::priority_queue<std::size_t, std::vector<std::size_t>, Greater> heap_{Greater{this}};
  std::size_t last_ = kNone;
  rt::Status status_;
};

// Writes the tree bottom-up as items arrive in order (see the header comment for the shape).
class TreeWriter {
 public:
  // Each level's page sizes are fixed from the key count m. With P pages, P − 1 keys go up as
  // separators, and the rest are spread evenly across the pages. For example, with max 10 and n
  // 25: P = 36/11 = 3, 23 keys stay, base 7, extra 2. The pages hold 8, 8 and 7 keys, and the root
  // holds the 2 separators.
  TreeWriter(StoreFile& out, const Header& h, std::uint64_t n) : out_(out), header_(h) {
    const std::uint64_t max = h.maxItems;
    std::uint64_t m = n;
    for (;;) {
      Level l;
      if (m <= max) {
        l.pages = 1;
        l.base = m;
        l.extra = 0;
        levels_.push_back(std::move(l));
        break;
      }
      l.pages = (m + 1 + max) / (max + 1);
      const std::uint64_t inPages = m - (l.pages - 1);
      l.base = inPages / l.pages;
      l.extra = inPages % l.pages;
      levels_.push_back(std::move(l));
      m = levels_.back().pages - 1;
    }
    buffer_.reserve(kWriteBytes);
  }

  // Keys must arrive in ascending order and exactly n of them. Leaf entries have no child.
  rt::Status add(const char* key, std::uint32_t recNo) { return addAt(0, key, recNo, 0); }

  // Emits the last page of every level; returns the root's offset.
  rt::Result<std::uint32_t> finish() {
    // Each level's last page takes the page just emitted below it as its rightmost child. The root
    // is the top level's page.
    std::uint32_t below = 0;
    for (std::size_t i = 0; i < levels_.size(); ++i) {
      Level& l = levels_[i];
      l.page.lastChild = below;
      // Fewer keys than n leave a page short of its target, or leave pages of a level unwritten.
      if (l.page.entries.size() != l.target() || l.done + 1 != l.pages)
        return rt::Status::error(rt::Status::Kind::Corruption, 0, out_.path() + ": index build lost count of its keys");
      auto off = emit(l);
      if (!off) return off.status();
      below = off.value();
    }
    if (auto s = flush(); !s) return s;
    return below;
  }

 private:
  struct Level {
    std::uint64_t pages = 1, base = 0, extra = 0, done = 0;
    Page page;
    // The first `extra` pages of a level hold one key more than the rest.
    std::uint64_t target() const { return base + (done < extra ? 1 : 0); }
  };

  // When the current page is already full, the arriving key is not stored here. The page takes
  // `leftChild` as its last child and is emitted, and the key goes up as a separator whose left
  // child is that page.
  rt::Status addAt(std::size_t level, const char* key, std::uint32_t recNo, std::uint32_t leftChild) {
    // Running past the top level means more keys arrived than n.
    if (level >= levels_.size())
      return rt::Status::error(rt::Status::Kind::Corruption, 0, out_.path() + ": index build lost count of its keys");
    Level& l = levels_[level];
    if (l.page.entries.size() < l.target()) {
      Entry e;
      e.child = leftChild;
      e.recNo = recNo;
      e.key.assign(key, header_.keySize);
      l.page.entries.push_back(std::move(e));
      return rt::Status::ok();
    }
    l.page.lastChild = leftChild;
    auto off = emit(l);
    if (!off) return off.status();
    return addAt(level + 1, key, recNo, off.value());
  }

  rt::Result<std::uint32_t> emit(Level& l) {
    // Page offsets are 32-bit, so the file cannot pass 4 GiB.
    if (next_ + kPageSize > 0xFFFFFFFFULL)
      return rt::Status::error(rt::Status::Kind::DiskFull, 0, out_.path() + ": index full");
    // Offset 0 is left for the header page, written by BulkBuilder::finish.
    const std::uint32_t off = static_cast<std::uint32_t>(next_);
    const std::size_t at = buffer_.size();
    buffer_.resize(at + kPageSize);
    encodePage(l.page, header_, buffer_.data() + at);
    next_ += kPageSize;
    l.page.entries.clear();
    l.page.lastChild = 0;
    ++l.done;
    if (buffer_.size() >= kWriteBytes) {
      if (auto s = flush(); !s) return s;
    }
    return off;
  }

  rt::Status flush() {
    if (buffer_.empty()) return rt::Status::ok();
    // written_ advances even when the write fails; the caller returns that failure.
    rt::Status s = out_.writeAt(written_, buffer_.data(), buffer_.size());
    written_ += buffer_.size();
    buffer_.clear();
    return s;
  }

  StoreFile& out_;
  const Header& header_;
  std::vector<Level> levels_;
  std::vector<char> buffer_;
  std::uint64_t next_ = kPageSize;     // offset of the next page
  std::uint64_t written_ = kPageSize;  // offset the buffer starts at
};

// Reads back the four big-endian record-number bytes that follow the key. For example, 00 00 01 02
// gives 258.
std::uint32_t recNoOf(const char* item, std::size_t keySize) {
  const auto* p = reinterpret_cast<const unsigned char*>(item + keySize);
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

}  // namespace

// Sorts small (prefix, index) pairs instead of moving whole items. The remaining bytes are
// compared only when the eight-byte prefixes are equal.
std::vector<std::uint32_t> sortedOrder(const char* items, std::size_t count, std::size_t itemSize) {
  struct Ref {
    std::uint64_t prefix;
    std::uint32_t index;
  };
  std::vector<Ref> refs(count);
  for (std::size_t i = 0; i < count; ++i) refs[i] = {prefixOf(items + i * itemSize, itemSize), static_cast<std::uint32_t>(i)};
  // For items of eight bytes or fewer, the prefix alone decides the order.
  const std::size_t rest = itemSize > 8 ? itemSize - 8 : 0;
  std::sort(refs.begin(), refs.end(), [&](const Ref& a, const Ref& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return rest > 0 && std::memcmp(items + a.index * itemSize + 8, items + b.index * itemSize + 8, rest) < 0;
  });
  std::vector<std::uint32_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = refs[i].index;
  return order;
}

// An item is the key plus four record-number bytes. A run holds at least 1024 items, whatever
// memoryBytes is. For example, 4 MiB with 24-byte items gives 174 762 items.
BulkBuilder::BulkBuilder(Header header, std::string runFile, std::size_t memoryBytes)
    : header_(std::move(header)), itemSize_(header_.keySize + 4u), runPath_(std::move(runFile)) {
  header_.maxItems = maxItemsFor(header_.keySize);
  header_.halfPage = static_cast<std::uint16_t>(header_.maxItems / 2);
  header_.freePage = 0;
  maxItems_ = std::max<std::size_t>(1024, memoryBytes / itemSize_);
}

// Removes a run file left behind when finish() was not reached or failed.
BulkBuilder::~BulkBuilder() {
  if (runFile_) {
    runFile_.reset();
    removeStoreFile(runPath_);
  }
}

rt::Status BulkBuilder::add(const char* key, std::uint32_t recNo) {
  const std::size_t at = buffer_.size();
  // Grown by doubling, but never past the bound (a vector's own growth could double it).
  if (at + itemSize_ > buffer_.capacity())
    buffer_.reserve(std::min(std::max<std::size_t>(buffer_.capacity() * 2, 4096 * itemSize_), maxItems_ * itemSize_));
  buffer_.resize(at + itemSize_);
  char* p = buffer_.data() + at;
  std::memcpy(p, key, header_.keySize);
  p += header_.keySize;
  p[0] = static_cast<char>(recNo >> 24);
  p[1] = static_cast<char>(recNo >> 16);
  p[2] = static_cast<char>(recNo >> 8);
  p[3] = static_cast<char>(recNo);
  ++added_;
  // A full buffer is sorted and written as one more run, then emptied.
  if (buffer_.size() / itemSize_ >= maxItems_) return spill();
  return rt::Status::ok();
}

// The run file is created at the first spill. Each run is appended at runEnd_ and recorded with
// its offset and item count.
rt::Status BulkBuilder::spill() {
  const std::size_t count = buffer_.size() / itemSize_;
  const std::vector<std::uint32_t> order = sortedOrder(buffer_.data(), count, itemSize_);
  if (!runFile_) {
    auto f = createStoreFile(runPath_);
    if (!f) return f.status();
    runFile_ = std::move(f.value());
  }
  // Written in order through a small staging buffer: the run never exists twice in memory.
  std::vector<char> staging;
  staging.reserve(kWriteBytes);
  std::uint64_t at = runEnd_;
  // The pass with i == count writes whatever is left in staging.
  for (std::size_t i = 0; i <= count; ++i) {
    if (i == count || staging.size() + itemSize_ > kWriteBytes) {
      if (auto s = runFile_->writeAt(at, staging.data(), staging.size()); !s) return s;
      at += staging.size();
      staging.clear();
      if (i == count) break;
    }
    const char* item = buffer_.data() + static_cast<std::size_t>(order[i]) * itemSize_;
    staging.insert(staging.end(), item, item + itemSize_);
  }
  runs_.push_back({runEnd_, count});
  runEnd_ = at;
  buffer_.clear();
  return rt::Status::ok();
}

// If runs already exist, the in-memory remainder becomes one more run, so every cursor reads the
// run file. Otherwise the keys are sorted in place and merged from memory, with no run file.
rt::Status BulkBuilder::finish(StoreFile& out) {
  const std::size_t inMemory = buffer_.size() / itemSize_;
  std::vector<std::uint32_t> order;
  if (!runs_.empty() && inMemory > 0) {
    if (auto s = spill(); !s) return s;
  } else {
    order = sortedOrder(buffer_.data(), inMemory, itemSize_);
  }
  // Builds a fresh merge over the same runs each time it is called: once to count distinct keys,
  // once to write. Merge cannot be copied, so it is returned by guaranteed copy elision and its
  // heap's pointer stays right.
  auto merged = [&] {
    std::vector<RunCursor> cursors;
    if (runs_.empty()) cursors.emplace_back(buffer_.data(), order.data(), inMemory, itemSize_);
    for (const Run& r : runs_) cursors.emplace_back(runFile_.get(), r.offset, r.items, itemSize_);
    return Merge(std::move(cursors), itemSize_);
  };
  const std::size_t ks = header_.keySize;
  std::uint64_t n = added_;
  if (header_.unique) {
    // The count of distinct keys fixes the tree's shape: one merge pass to learn it.
    n = 0;
    Merge m = merged();
    const char* prev = nullptr;
    std::vector<char> last(ks);
    for (const char* it; (it = m.next()) != nullptr;) {
      // Only the key bytes are compared, not the record number. Because equal keys arrive in
      // record order, the lowest record number is kept.
      if (prev && std::memcmp(last.data(), it, ks) == 0) continue;
      std::memcpy(last.data(), it, ks);
      prev = last.data();
      ++n;
    }
    if (!m.status()) return m.status();
  }
  // Pages are written from offset kPageSize onward. The header goes to offset 0 last, once the
  // root is known.
  if (auto s = out.truncate(0); !s) return s;
  TreeWriter writer(out, header_, n);
  Merge m = merged();
  std::vector<char> last(ks);
  bool any = false;
  for (const char* it; (it = m.next()) != nullptr;) {
    if (header_.unique) {
      if (any && std::memcmp(last.data(), it, ks) == 0) continue;
      std::memcpy(last.data(), it, ks);
      any = true;
    }
    if (auto s = writer.add(it, recNoOf(it, ks)); !s) return s;
  }
  if (!m.status()) return m.status();
  auto root = writer.finish();
  if (!root) return root.status();
  header_.root = root.value();
  char page[kPageSize];
  encodeHeader(header_, page);
  if (auto s = out.writeAt(0, page, kPageSize); !s) return s;
  // The run file is removed only after the index is complete.
  if (runFile_) {
    runFile_.reset();
    removeStoreFile(runPath_);
  }
  return rt::Status::ok();
}

}  // namespace ts::ntx
