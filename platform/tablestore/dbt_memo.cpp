// DBT memo reading and writing.
#include "platform/tablestore/dbt_memo.h"

#include <algorithm>
#include <cstring>

#include "platform/tablestore/dbf_format.h"

namespace ts::dbt {

namespace {
// Builds a Corruption status whose message starts with the memo file's path, so a caller can tell
// which file is damaged.
rt::Status corrupt(StoreFile& f, const std::string& what) {
  return rt::Status::error(rt::Status::Kind::Corruption, 0, f.path() + ": " + what);
}

// Reads the next-free counter straight from the header block on disk. It never consults the cache,
// so in shared use it sees what other writers last stored.
rt::Result<std::uint32_t> nextFree(StoreFile& file) {
  char b[4];
  if (auto s = file.readExact(kOffNextFree, b, 4); !s) return s;
  return dbf::getU32(b);
}

// The counter and the size, from the cache when it holds them.
rt::Status facts(StoreFile& file, MemoCache* cache, std::uint32_t& next, std::uint64_t& size) {
  // A valid cache answers without any I/O. It is filled once, on the first miss, and stays
  // authoritative in exclusive use.
  if (cache && cache->valid) {
    next = cache->nextFree;
    size = cache->size;
    return rt::Status::ok();
  }
  auto sz = file.size();
  if (!sz) return sz.status();
  auto nf = nextFree(file);
  if (!nf) return nf.status();
  next = nf.value();
  size = sz.value();
  // Seeding resets the whole cache, emptying `pending` and the window, so the cache starts
  // consistent with the file it was just read from.
  if (cache) {
    *cache = MemoCache{};
    cache->valid = true;
    cache->nextFree = next;
    cache->size = size;
  }
  return rt::Status::ok();
}

// The read-ahead window holds at most 64 KiB of on-disk bytes. `pending` is written out once it
// reaches 1 MiB.
constexpr std::size_t kReadAheadBytes = 64 * 1024;
constexpr std::size_t kMaxPendingBytes = 1024 * 1024;

bool cached(const MemoCache* cache) { return cache && cache->valid; }

// Up to `size` bytes at `offset`: the count read, short only at the end of the file.
rt::Result<std::size_t> readAt(StoreFile& file, MemoCache* cache, std::uint64_t offset, char* out, std::size_t size) {
  // Without a cache, the read goes to the file as it is.
  if (!cached(cache)) return file.readAt(offset, out, size);
  MemoCache& c = *cache;
  // `c.size` already counts the pending bytes, so a read at or past it finds nothing, and `n` is
  // clipped to what lies before it.
  if (offset >= c.size) return std::size_t{0};
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, c.size - offset));
  // Bytes from `onDisk` on are in `pending` (or past the end).
  const std::uint64_t onDisk = c.pending.empty() ? c.size : c.pendingAt;
  std::size_t done = 0;
  while (done < n) {
    const std::uint64_t at = offset + done;
    // Bytes at or past `onDisk` exist only in `pending`. For example, with pendingAt 4096 and 600
    // pending bytes, a 200-byte read at 4000 takes 96 bytes from the window and 104 from
    // `pending`.
    if (at >= onDisk) {
      const std::uint64_t end = c.pendingAt + c.pending.size();
      if (c.pending.empty() || at >= end) break;
      const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n - done, end - at));
      std::memcpy(out + done, c.pending.data() + (at - c.pendingAt), k);
      done += k;
      continue;
    }
    // The window is refilled only when `at` falls outside it. Its length is capped at `onDisk -
    // at`, so it never holds bytes that `pending` owns.
    if (at < c.windowAt || at >= c.windowAt + c.window.size()) {
      c.window.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kReadAheadBytes, onDisk - at)));
      c.windowAt = at;
      auto got = file.readAt(at, c.window.data(), c.window.size());
      if (!got) {
        c.window.clear();
        return got.status();
      }
      // Short only where a memo was appended past a gap not yet written: zeros there.
      std::fill(c.window.begin() + static_cast<std::ptrdiff_t>(got.value()), c.window.end(), '\0');
    }
    // Copies whatever the window covers from `at` on. The loop then refills the window or moves on
    // to `pending`.
    const std::size_t k =
        static_cast<std::size_t>(std::min<std::uint64_t>(n - done, c.windowAt + c.window.size() - at));
    std::memcpy(out + done, c.window.data() + (at - c.windowAt), k);
    done += k;
  }
  return done;
}

// Writes the whole pending run in one call at `pendingAt`. It is emptied only after that write
// succeeds, so a failed write keeps the bytes for a retry.
rt::Status writePending(StoreFile& file, MemoCache& c) {
  if (c.pending.empty()) return rt::Status::ok();
  if (auto s = file.writeAt(c.pendingAt, c.pending.data(), c.pending.size()); !s) return s;
  c.pending.clear();
  return rt::Status::ok();
}

// Writes `size` bytes at `offset`: at or past the file's end they join the pending memos,
// below it they go to the file at once.
rt::Status writeAt(StoreFile& file, MemoCache* cache, std::uint64_t offset, const char* data, std::size_t size) {
  // Without a cache, writes go straight to the file.
  if (!cached(cache)) return file.writeAt(offset, data, size);
  MemoCache& c = *cache;
  // The first write at or past the end starts a new pending run at its offset.
  if (c.pending.empty() && offset >= c.size) c.pendingAt = offset;
  // With nothing pending, a write that starts below the end goes entirely to disk (an unbounded
  // limit). Otherwise only the part below `pendingAt` does.
  const std::uint64_t onDisk = c.pending.empty() && offset < c.size ? ~std::uint64_t{0} : c.pendingAt;
  std::size_t direct = static_cast<std::size_t>(offset < onDisk ? std::min<std::uint64_t>(size, onDisk - offset) : 0);
  if (direct > 0) {
    if (auto s = file.writeAt(offset, data, direct); !s) return s;
    // A direct write that overlaps the window makes the window stale, so the window is dropped.
    if (offset < c.windowAt + c.window.size() && c.windowAt < offset + direct) c.window.clear();
  }
  if (direct < size) {
    if (c.pending.empty()) c.pending.reserve(kMaxPendingBytes + kBlockSize);
    // `from` is the write's position inside `pending`. A gap before it is filled with zeros, which
    // matches the holes a direct write past the end would leave.
    const std::size_t from = static_cast<std::size_t>(offset + direct - c.pendingAt);
    if (from > c.pending.size()) c.pending.append(from - c.pending.size(), '\0');
    // The bytes that land inside the existing run overwrite it, and the remainder is appended.
    const std::size_t over = std::min(size - direct, c.pending.size() - from);
    std::memcpy(c.pending.data() + from, data + direct, over);
    c.pending.append(data + direct + over, size - direct - over);
  }
  // The size only grows, and it counts pending bytes, so reads and allocation see the file as it
  // will be.
  c.size = std::max<std::uint64_t>(c.size, offset + size);
  if (c.pending.size() >= kMaxPendingBytes) return writePending(file, c);
  return rt::Status::ok();
}
}  // namespace

// The counter starts at 1 because block 0 is the header itself.
std::string newHeader() {
  std::string h(kBlockSize, '\0');
  dbf::putU32(h.data() + kOffNextFree, 1);
  h[kOffVersion] = kVersion;
  return h;
}

rt::Result<std::string> readMemo(StoreFile& file, std::uint32_t block, MemoCache* cache) {
  // Block 0 means the field has no memo.
  if (block == 0) return std::string();
  std::uint32_t next = 0;
  std::uint64_t fileSize = 0;
  if (auto s = facts(file, cache, next, fileSize); !s) return s;
  std::uint64_t start = static_cast<std::uint64_t>(block) * kBlockSize;
  if (start >= fileSize)
    return corrupt(file, "memo block " + std::to_string(block) + " is past the end of the file");
  // The next-free boundary limits where the scan trusts a terminator. A counter at or before
  // `start`, or past the file's end, gives no usable limit, so the file end is used instead.
  std::uint64_t boundary = static_cast<std::uint64_t>(next) * kBlockSize;
  if (boundary <= start || boundary > fileSize) boundary = fileSize;
  std::string text;
  std::uint64_t at = start;
  char chunk[1024];
  for (;;) {
    // Each chunk is clipped to the file size, so the scan never asks for bytes past the end.
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, fileSize - at));
    if (want == 0) break;
    auto n = readAt(file, cache, at, chunk, want);
    if (!n) return n.status();
    if (n.value() == 0) break;
    // The search restarts one byte before the old end, so a 0x1A pair split across two chunks is
    // still found.
    std::size_t from = text.size() > 0 ? text.size() - 1 : 0;
    text.append(chunk, n.value());
    at += n.value();
    std::size_t pos = text.find("\x1A\x1A", from);
    // A pair that starts before the boundary ends the memo. For example, with block 3 and next
    // free 5 the boundary is 2560, and only pairs starting below it count.
    if (pos != std::string::npos && start + pos < boundary) {
      text.resize(pos);
      return text;
    }
    // Scanning stops once the boundary is crossed, or when a pair was found but only beyond the
    // boundary. In either case the single-terminator fallback below decides the length.
    if (at >= boundary || pos != std::string::npos) break;
  }
  // No double terminator before the boundary: the first single one, else what was read.
  std::size_t limit = static_cast<std::size_t>(std::min<std::uint64_t>(text.size(), boundary - start));
  // For example, `start` 1536 and boundary 2560 give a limit of 1024 bytes: the memo ends at the
  // first single 0x1A inside it, or else at the limit.
  std::size_t single = text.find(kEnd);
  if (single != std::string::npos && single < limit) text.resize(single);
  else text.resize(limit);
  return text;
}

rt::Result<std::uint32_t> writeMemo(StoreFile& file, std::uint32_t oldBlock, std::string_view text, bool shared,
                                    MemoCache* cache) {
  // An empty text stores nothing and returns 0. The old blocks are left as they are.
  if (text.empty()) return std::uint32_t{0};
  std::string data(text);
  data += kEnd;
  data += kEnd;
  // The old memo's room is its text plus the two terminators, rounded up to whole blocks. For
  // example, 600 characters give 602 bytes, so 1024 bytes of room, and a new text of up to 1022
  // characters is rewritten in place. If the old memo cannot be read, the code falls through to
  // appending.
  if (oldBlock != 0) {
    auto old = readMemo(file, oldBlock, cache);
    if (old) {
      std::size_t room = (old.value().size() + 2 + kBlockSize - 1) / kBlockSize * kBlockSize;
      if (data.size() <= room) {
        std::uint64_t at = static_cast<std::uint64_t>(oldBlock) * kBlockSize;
        // In shared use the cache is bypassed, so each write goes to the file at once.
        if (auto s = writeAt(file, shared ? nullptr : cache, at, data.data(), data.size()); !s) return s;
        return oldBlock;
      }
    }
  }
  // The lock on the allocation byte is held while the counter is read, the memo is written and the
  // counter is advanced. Without it, two writers could take the same block.
  if (shared)
    if (auto s = file.lockWait(kAllocLockOffset, 1, true); !s) return s;
  auto release = [&] {
    if (shared) file.unlock(kAllocLockOffset, 1);
  };
  std::uint32_t next = 0;
  std::uint64_t size = 0;
  // Shared use reads the counter and size fresh from the file rather than from the cache.
  if (auto s = facts(file, shared ? nullptr : cache, next, size); !s) {
    release();
    return s;
  }
  // Never write over what is there: a counter behind the file's end is moved past it.
  std::uint64_t blocksInFile = (size + kBlockSize - 1) / kBlockSize;
  // For example, a 1600-byte file spans 4 blocks. With the counter at 3 the memo goes to block 4,
  // and block 1 is the lowest that can ever be used.
  std::uint64_t block = std::max<std::uint64_t>({next, blocksInFile, 1});
  std::uint64_t used = (data.size() + kBlockSize - 1) / kBlockSize;
  // A memo that would end past the 32-bit block range is refused as DiskFull.
  if (block + used > 0xFFFFFFFFULL) {
    release();
    return rt::Status::error(rt::Status::Kind::DiskFull, 0, file.path() + ": memo file full");
  }
  rt::Status s = writeAt(file, shared ? nullptr : cache, block * kBlockSize, data.data(), data.size());
  if (s) {
    std::uint32_t newNext = static_cast<std::uint32_t>(block + used);
    // Exclusive use only marks the cached counter dirty, to be written by flushMemo. Shared use
    // writes the counter to the header while the lock is still held.
    if (cache && !shared) {
      cache->nextFree = newNext;
      cache->dirty = true;
    } else {
      char b[4];
      dbf::putU32(b, newNext);
      s = file.writeAt(kOffNextFree, b, 4);
    }
  }
  // The lock is released on both success and failure, and only after the counter has been stored.
  release();
  if (!s) return s;
  return static_cast<std::uint32_t>(block);
}

// Pending memos are written before the counter, so the header never points past bytes that are not
// in the file. `dirty` is cleared only after the counter write succeeds.
rt::Status flushMemo(StoreFile& file, MemoCache& cache) {
  if (!cache.valid) return rt::Status::ok();
  if (auto s = writePending(file, cache); !s) return s;
  if (!cache.dirty) return rt::Status::ok();
  char b[4];
  dbf::putU32(b, cache.nextFree);
  if (auto s = file.writeAt(kOffNextFree, b, 4); !s) return s;
  cache.dirty = false;
  return rt::Status::ok();
}

}  // namespace ts::dbt
