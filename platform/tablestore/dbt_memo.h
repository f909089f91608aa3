// dBASE III+ memo file (DBT): 512-byte blocks.
//
//  Block 0 (header): off size
//                     0   4   next free block, uint32 little-endian (where the next memo goes)
//                    16   1   version 0x03
//  Memo: from its start block on, contiguous, ended by 0x1A 0x1A; the rest of the last block is
//  unused. A rewritten memo that still fits in the blocks it had is written in place, otherwise
//  it is appended at the next free block (readers only follow pointers).
//  Reading ends at the first 0x1A 0x1A; when the scan crosses the next-free boundary or the end
//  of the file first, it ends at the first single 0x1A (some writers end memos so), or at EOF.
//  In shared use the next-free counter is updated under a lock of byte 1000000000 of the DBT.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/status.h"
#include "platform/tablestore/storage.h"

namespace ts::dbt {

inline constexpr std::size_t kBlockSize = 512;
inline constexpr std::size_t kOffNextFree = 0;
inline constexpr std::size_t kOffVersion = 16;
inline constexpr char kVersion = 0x03;
inline constexpr char kEnd = 0x1A;
inline constexpr std::uint64_t kAllocLockOffset = 1000000000ULL;

// In exclusive use nobody else touches the memo file, so the cache keeps:
//  - the next-free counter and the file size, instead of reading them for every memo (the
//    counter reaches the file at flushMemo());
//  - the memos appended at the end of the file, in `pending`, written in one piece when it
//    grows past a megabyte and at flushMemo() (the gaps between memos are zeros there, as the
//    holes a direct write past the end leaves);
//  - a read-ahead window of the bytes already in the file below `pendingAt`.
// Reads see the file as it will be once `pending` is written.
struct MemoCache {
  bool valid = false;
  bool dirty = false;          // nextFree not yet in the header block
  std::uint32_t nextFree = 0;
  std::uint64_t size = 0;      // the file's size with `pending` written
  std::uint64_t pendingAt = 0; // offset of pending[0]; meaningful when pending is not empty
  std::string pending;
  std::uint64_t windowAt = 0;
  std::string window;
};

// The header block of an empty memo file.
std::string newHeader();
// Reads the memo that starts at `block` (0 = no memo: ""). A block past the file's end is
// corruption; the scan never reads past the end of the file.
rt::Result<std::string> readMemo(StoreFile& file, std::uint32_t block, MemoCache* cache = nullptr);
// Stores `text`, reusing the blocks of `oldBlock` when it fits there; returns the block to keep
// in the field (0 for an empty text).
rt::Result<std::uint32_t> writeMemo(StoreFile& file, std::uint32_t oldBlock, std::string_view text, bool shared,
                                    MemoCache* cache = nullptr);
// Writes the pending memos and a cached next-free counter.
rt::Status flushMemo(StoreFile& file, MemoCache& cache);

}  // namespace ts::dbt
