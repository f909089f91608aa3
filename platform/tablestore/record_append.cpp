// Appending records whose bytes the caller built: one write at the end of the file instead of
// a blank record and a field store per value, which is what an import of a million lines
// spends most of its time on otherwise.
#include <limits>

#include "platform/tablestore/area_impl.h"

namespace ts {

bool WorkArea::appendRecords(std::string_view records) {
  Impl& t = *impl_;
  const std::size_t length = t.header.recordLength;
  if (t.shared() || !t.writable() || t.header.encrypted || !t.orders.empty() || length == 0 ||
      records.size() % length != 0)
    return false;
  const std::uint64_t count = records.size() / length;
  if (count == 0) return true;
  if (t.header.count + count > std::numeric_limits<std::uint32_t>::max()) {
    t.raiseSimple(rt::ErrorCode::Limit, subcode::kLimit, "APPEND", false);
    return false;
  }
  // The current record and the append window reach the file first: the records go after them.
  if (!t.untilDone({rt::ErrorCode::Write, subcode::kWrite, "APPEND"}, [&] { return t.flushAll(); }))
    return false;
  t.winFirst = 0;
  t.winCount = 0;
  t.win.clear();
  const std::uint32_t first = t.header.count + 1;
  if (!t.untilDone({rt::ErrorCode::Write, subcode::kWrite, "APPEND"},
                   [&] { return t.dbf->writeAt(t.recordOffset(first), records.data(), records.size()); }))
    return false;
  t.header.count += static_cast<std::uint32_t>(count);
  t.headerDirty = true;
  t.found = false;
  t.oldKeys.clear();
  t.recordDirty = false;
  t.loadPhantom();
  t.bof = false;
  return true;
}

}  // namespace ts
