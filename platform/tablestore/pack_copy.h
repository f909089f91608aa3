// Packing beside: the live records of a table written into a new pair of files, so that the
// table itself is never rewritten in place. The caller swaps the new files in by renaming
// (lib/tables: the swap with its journal); until then the table is whole under its name.
//
// The new table file is the table's own header byte for byte (code page mark, reserved bytes,
// field descriptors and any padding kept) with the record count and the update date set, the
// live records in record-number order, and the end mark. The memo file is copied whole: every
// memo pointer stays valid, and the blocks of removed records stay unused (a pack never
// shrinks a memo file). Both files are synced before the call returns.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/tablestore/table_store.h"

namespace ts {

struct PackCopyResult {
  std::uint64_t kept = 0;
  std::uint64_t removed = 0;
  bool wroteMemo = false;  // targetBase + ".DBT" was written
};

// The count of records marked deleted, in one sequential read. REQUIRES exclusive use.
// Failures go to the error handler; nullopt when the table could not be read.
std::optional<std::uint64_t> countDeleted(WorkArea& area);

// Writes targetBase + ".DBF" (and ".DBT" when the table has a memo file) as described above.
// REQUIRES exclusive use of an unencrypted table (otherwise code 37 / argument error and
// nullopt). `progress(records read, records in all)` is called once per megabyte read. Failures
// (a full disk, a read-only folder) go to the error handler; on any failure the partial new
// files are removed and nullopt is returned. The table is not changed.
std::optional<PackCopyResult> writePackedCopy(WorkArea& area, std::string_view targetBase,
                                              const std::function<void(std::uint64_t, std::uint64_t)>& progress = {});

}  // namespace ts
