// The copy loop of a structure change: every record of the source, in record-number order and
// deleted ones included, appended to the rebuilt table, with the progress shown per record.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/runtime/value.h"

namespace ts {
class WorkArea;
}

namespace tables {

struct CopyPlan {
  // Per position of the new structure: the fill value to store in every record, when the entry
  // has one whose text (X_TO_C) does not begin with "0"; else the field is copied from the
  // same position of the source (positions past the source's fields stay blank).
  std::vector<std::optional<rt::Value>> fills;
};

// Called once per record after the counter moved on: (records copied so far, records in all).
using CopyProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Copies every record of `source` into `target`. Returns the count of records appended; it
// is smaller than the source's count when an append or a write failed softly (the error
// handler chose "default"), which the caller's copy check then reports.
std::uint64_t copyRecords(ts::WorkArea& source, ts::WorkArea& target, const CopyPlan& plan,
                          std::uint64_t total, const CopyProgress& progress);

// Whether a fill value is stored: its text form does not begin with the character 0 (so the
// fills 0, 0.5 and a date written "05/03/16" leave the field blank).
bool fillIsStored(const rt::Value& fill);

}  // namespace tables
