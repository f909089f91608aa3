// Inside a work area: the open files, the decoded header, the current record buffer, the
// record window of exclusive use, the orders, the filter and the locks. Private to the store.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/runtime/error.h"
#include "platform/runtime/hooks.h"
#include "platform/tablestore/dbf_format.h"
#include "platform/tablestore/dbt_memo.h"
#include "platform/tablestore/ntx_index.h"
#include "platform/tablestore/storage.h"
#include "platform/tablestore/table_store.h"

namespace ts {

struct Order {
  std::unique_ptr<ntx::Index> index;
  std::string path;
  rt::CompiledExpression key;
  rt::CompiledExpression forCondition;  // empty: every record
  rt::Value scopeTop, scopeBottom;
};

struct WorkArea::Impl {
  int number = 0;
  std::string alias;
  std::string path;  // absolute, or "MEM:NAME"
  OpenMode mode = OpenMode::Shared;
  std::uint64_t generation = 0;

  std::unique_ptr<StoreFile> dbf;
  std::unique_ptr<StoreFile> dbt;
  dbt::MemoCache memoCache;  // exclusive use only
  dbt::MemoCache* memoCacheIfExclusive() { return shared() ? nullptr : &memoCache; }
  dbf::Header header;
  TableStructure structure;

  std::uint32_t recNo = 0;
  bool bof = false, eof = true, found = false;
  std::string record;       // the current record's bytes
  bool recordDirty = false;
  std::vector<std::optional<std::string>> oldKeys;  // per order, before the pending change
  bool headerDirty = false;

  // Exclusive use keeps a window of consecutive records in memory (read ahead, buffered appends).
  std::uint32_t winFirst = 0;  // record number of the window's first record; 0 = none
  std::uint32_t winCount = 0;
  std::vector<char> win;
  bool winDirty = false;

  std::vector<Order> orders;
  int activeOrder = 0;

  std::string filterText;
  rt::CompiledExpression filter;

  std::set<std::uint32_t> locks;
  bool fileLock = false;

  bool shared() const { return mode != OpenMode::Exclusive; }
  bool writable() const { return mode != OpenMode::ReadOnly; }
  const std::string& fileName() const { return path; }
  std::uint64_t recordOffset(std::uint32_t n) const {
    return header.headerLength + static_cast<std::uint64_t>(n - 1) * header.recordLength;
  }

  // ---- raising (every failure goes through here) ----
  // Raises `code` for a failed status; returns true when the handler asked to retry.
  bool raise(rt::ErrorCode code, int subCode, const rt::Status& s, std::string_view operation,
             bool canRetry = true, bool canDefault = true, std::string fileName = {});
  // How the failures of one operation are raised (the arguments of raise()).
  struct RaiseAs {
    rt::ErrorCode code;
    int subCode;
    std::string_view operation;
    bool canRetry = true;
    bool canDefault = true;
    std::string fileName{};
  };
  // Runs `attempt` until it succeeds, raising each failure as `how` says (the one retry loop,
  // rt::retryUntilOk); false when the handler did not ask for a retry: the caller then takes
  // its default.
  bool untilDone(const RaiseAs& how, const std::function<rt::Status()>& attempt);
  void raiseSimple(rt::ErrorCode code, int subCode, std::string_view operation, bool canDefault = true);

  // ---- records ----
  rt::Status readCount();                       // shared: the header's count from the file
  rt::Status loadRecord(std::uint32_t n);       // into `record`; out of range: phantom
  void loadPhantom();
  rt::Status writeRecord();                     // pending change -> file and indexes
  rt::Status flushWindow();
  rt::Status writeHeader();                     // count and date
  rt::Status flushAll();
  bool goRecord(std::uint32_t n);               // write pending, load n, raise failures
  // Natural order from record `from` on, one record at a time forward or back, to the first
  // visible one; false when the table's end (or a failed read) comes first.
  bool naturalWalk(std::uint32_t from, bool forward);
  bool visible();                               // deleted setting and filter
  void beforeChange();

  // ---- orders ----
  // The key of the current record under order i (0-based); nullopt when the FOR excludes it.
  std::optional<std::string> currentKey(std::size_t i);
  rt::Status addKeys(std::uint32_t n);
  bool orderNext(bool forward, bool fromPhantom);
  bool orderEdge(bool top);
  bool inScope(const std::string& key) const;
  std::string scopeKey(const rt::Value& v) const;
  bool descending() const { return activeOrder > 0 && orders[activeOrder - 1].index->header().descending; }

  void releaseLocks();
};

// The area whose fields index keys and filters read while they are evaluated.
class CurrentAreaSwap {
 public:
  explicit CurrentAreaSwap(int area);
  ~CurrentAreaSwap();

 private:
  int previous_;
};

// The store's selected area number, and the hook that makes it so for an evaluation.
int& currentAreaSlot();
WorkArea::Impl* areaImpl(int number);

}  // namespace ts
