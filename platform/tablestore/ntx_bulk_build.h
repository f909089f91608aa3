// Building a whole NTX index from keys in any order, with memory bounded whatever the table's
// size: the keys are gathered into sorted runs (kept in memory while they fit, else written to a
// run file beside the index), the runs are merged, and the merged stream is written page by page
// as a complete B-tree in one sequential pass. Nothing is inserted key by key.
//
// The tree has the shape Index::build gives (ntx_format.h): with n keys known before the first
// page is written, every level's page sizes are fixed (all pages of a level hold the same count
// give or take one, none below half a page), each key is stored once, and a separator between two
// pages of a level goes up to the level above. Pages are written bottom-up as they complete;
// the header page is written last, with the root.
//
// An item is the key's bytes followed by the record number big-endian, so that items compare as
// plain bytes in key order, ties by record number.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/status.h"
#include "platform/tablestore/ntx_format.h"
#include "platform/tablestore/storage.h"

namespace ts::ntx {

class BulkBuilder {
 public:
  // `header`: key size and decimals, expression, FOR text, unique and descending flags.
  // `runFile`: where runs go when they no longer fit in memory (created when needed, removed
  // by finish() or the destructor). `memoryBytes`: the bound on the items held at once.
  BulkBuilder(Header header, std::string runFile, std::size_t memoryBytes = kDefaultMemory);
  ~BulkBuilder();
  BulkBuilder(const BulkBuilder&) = delete;
  BulkBuilder& operator=(const BulkBuilder&) = delete;

  // Adds one key (exactly the header's key size) of record recNo.
  rt::Status add(const char* key, std::uint32_t recNo);
  // Writes the complete index file into `out` (truncated first). Unique indexes keep the first
  // record of each key.
  rt::Status finish(StoreFile& out);

  // Four megabytes of items (about 150 000 keys of 20 bytes) per run: enough that the merge of
  // a million-record table reads a handful of runs, small enough that memory stays flat.
  static constexpr std::size_t kDefaultMemory = 4u << 20;

 private:
  rt::Status spill();
  struct Run {
    std::uint64_t offset = 0;
    std::uint64_t items = 0;
  };
  Header header_;
  std::size_t itemSize_;
  std::size_t maxItems_;
  std::string runPath_;
  std::unique_ptr<StoreFile> runFile_;
  std::uint64_t runEnd_ = 0;
  std::vector<Run> runs_;
  std::vector<char> buffer_;  // the items not yet in a run
  std::uint64_t added_ = 0;
};

// The order in which `count` items of `itemSize` bytes sort as plain bytes (the run sort).
std::vector<std::uint32_t> sortedOrder(const char* items, std::size_t count, std::size_t itemSize);

}  // namespace ts::ntx
