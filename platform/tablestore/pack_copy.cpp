// Packing beside (pack_copy.h): a sequential read of the table a megabyte at a time, the live
// records written in order to the new file.
#include "platform/tablestore/pack_copy.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/runtime/date.h"
#include "platform/tablestore/area_impl.h"

namespace ts {

namespace {

// Records per read are 1 MiB divided by the record length, and at least 1. A record length of 100
// gives 10485 records per read.
constexpr std::size_t kChunkBytes = 1024 * 1024;

// Refuses shared use and encrypted tables. It then flushes the pending record and writes through
// untilDone, so the sequential read sees every record on disk.
bool usable(WorkArea::Impl& a, std::string_view operation) {
  if (a.shared()) {
    a.raiseSimple(rt::ErrorCode::ShareExclusive, subcode::kShared, operation);
    return false;
  }
  if (a.header.encrypted) {
    // Encrypted records are keyed by their record number: moving one would make it unreadable.
    a.raiseSimple(rt::ErrorCode::Argument, subcode::kArgument, operation, true);
    return false;
  }
  return a.untilDone({rt::ErrorCode::Write, subcode::kWrite, operation}, [&] { return a.flushAll(); });
}

// Calls `each(first record number, records, bytes)` for every chunk of records in order.
template <typename Each>
bool readChunks(WorkArea::Impl& a, Each each) {
  // A table with a count of 0 makes no read and returns true. A false from `each` stops the loop
  // at once.
  const std::size_t rl = a.header.recordLength;
  const std::uint32_t perChunk = static_cast<std::uint32_t>(std::max<std::size_t>(1, kChunkBytes / rl));
  std::vector<char> buf;
  for (std::uint32_t first = 1; first <= a.header.count;) {
    // The last chunk takes what is left. A count of 25000 with 10485 records per chunk gives
    // chunks of 10485, 10485 and 4030 records.
    const std::uint32_t n = std::min(perChunk, a.header.count - first + 1);
    buf.resize(static_cast<std::size_t>(n) * rl);
    // A failed read goes through untilDone's error handling. If it still fails, false is returned
    // with no further report.
    if (!a.untilDone({rt::ErrorCode::Read, subcode::kRead, "PACK"},
                     [&] { return a.dbf->readExact(a.recordOffset(first), buf.data(), buf.size()); }))
      return false;
    if (!each(first, n, buf.data())) return false;
    first += n;
  }
  return true;
}

}  // namespace

std::optional<std::uint64_t> countDeleted(WorkArea& area) {
  WorkArea::Impl& a = area.impl();
  if (!usable(a, "PACK")) return std::nullopt;
  std::uint64_t deleted = 0;
  const std::size_t rl = a.header.recordLength;
  // Each record's first byte is its deletion flag.
  bool ok = readChunks(a, [&](std::uint32_t, std::uint32_t n, const char* data) {
    for (std::uint32_t i = 0; i < n; ++i)
      if (data[static_cast<std::size_t>(i) * rl] == dbf::kDeletedMark) ++deleted;
    return true;
  });
  if (!ok) return std::nullopt;
  return deleted;
}

std::optional<PackCopyResult> writePackedCopy(WorkArea& area, std::string_view targetBase,
                                              const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
  WorkArea::Impl& a = area.impl();
  if (!usable(a, "PACK")) return std::nullopt;
  const std::string dbfPath = std::string(targetBase) + std::string(kTableExtension);
  const std::string dbtPath = std::string(targetBase) + std::string(kMemoExtension);
  PackCopyResult result;
  std::unique_ptr<StoreFile> out;
  std::unique_ptr<StoreFile> memo;
  // Drops both handles, removes the partial files (the memo file only if it was created), and
  // raises one write error that names the failing file.
  auto fail = [&](const rt::Status& s, const std::string& file) {
    out.reset();
    memo.reset();
    removeStoreFile(dbfPath);
    if (result.wroteMemo) removeStoreFile(dbtPath);
    a.raise(rt::ErrorCode::Write, subcode::kWrite, s, "PACK", false, true, file);
    return std::nullopt;
  };

  // The header exactly as the table has it.
  std::string header(a.header.headerLength, '\0');
  // Nothing has been created yet, so a failed header read only needs its own read error.
  if (auto s = a.dbf->readExact(0, header.data(), header.size()); !s) {
    a.raise(rt::ErrorCode::Read, subcode::kRead, s, "PACK", false, true);
    return std::nullopt;
  }
  auto created = createStoreFile(dbfPath);
  if (!created) return fail(created.status(), dbfPath);
  out = std::move(created.value());
  if (a.dbt) {
    auto m = createStoreFile(dbtPath);
    if (!m) return fail(m.status(), dbtPath);
    memo = std::move(m.value());
    result.wroteMemo = true;
    auto size = a.dbt->size();
    if (!size) return fail(size.status(), a.dbt->path());
    // The memo file is copied whole and synced before any record is written.
    if (auto s = memo->copyFrom(*a.dbt, size.value()); !s) return fail(s, dbtPath);
    if (auto s = memo->sync(); !s) return fail(s, dbtPath);
  }
  // The header goes last (with the count): until then the new file claims no records.
  if (auto s = out->writeAt(0, header.data(), header.size()); !s) return fail(s, dbfPath);

  const std::size_t rl = a.header.recordLength;
  const std::uint64_t total = a.header.count;
  // Live records are packed in order from just after the header, so the k-th kept record starts at
  // headerLength + (k - 1) * rl.
  std::uint64_t writeAt = a.header.headerLength;
  rt::Status failure;
  std::vector<char> kept;
  // Each chunk's live records are gathered and written in one write. A failed write is kept in
  // `failure` and ends the read loop. Progress reports the last record number read, so a second
  // chunk of 10485 reports 20970 of the total.
  bool ok = readChunks(a, [&](std::uint32_t first, std::uint32_t n, const char* data) {
    kept.clear();
    for (std::uint32_t i = 0; i < n; ++i) {
      const char* r = data + static_cast<std::size_t>(i) * rl;
      if (r[0] == dbf::kDeletedMark) {
        ++result.removed;
        continue;
      }
      kept.insert(kept.end(), r, r + rl);
      ++result.kept;
    }
    if (!kept.empty()) {
      failure = out->writeAt(writeAt, kept.data(), kept.size());
      if (!failure) return false;
      writeAt += kept.size();
    }
    if (progress) progress(first + n - 1, total);
    return true;
  });
  // If the write failed, it is reported through fail(). Otherwise a read failed, which the read's
  // own error handling already reported, so only the partial files are removed.
  if (!ok) {
    if (!failure) return fail(failure, dbfPath);
    out.reset();
    memo.reset();
    removeStoreFile(dbfPath);
    if (result.wroteMemo) removeStoreFile(dbtPath);
    return std::nullopt;
  }
  const char eofMark = dbf::kEofMark;
  if (auto s = out->writeAt(writeAt, &eofMark, 1); !s) return fail(s, dbfPath);
  // Only the fixed header part changes: the update date is stored as year minus 1900, month and
  // day bytes, and the count becomes the number of kept records.
  char fixed[dbf::kHeaderSize];
  std::memcpy(fixed, header.data(), sizeof fixed);
  const rt::Date today = rt::Date::today();
  fixed[dbf::kOffDate] = static_cast<char>(today.year() - 1900);
  fixed[dbf::kOffDate + 1] = static_cast<char>(today.month());
  fixed[dbf::kOffDate + 2] = static_cast<char>(today.day());
  dbf::putU32(fixed + dbf::kOffCount, static_cast<std::uint32_t>(result.kept));
  if (auto s = out->writeAt(0, fixed, sizeof fixed); !s) return fail(s, dbfPath);
  // The sync must succeed before the result counts as written.
  if (auto s = out->sync(); !s) return fail(s, dbfPath);
  return result;
}

}  // namespace ts
