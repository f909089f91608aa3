// What a structure change must do: the request normalised and compared with a table's
// structure. Pure: no table is opened here.
//
// Rules of the comparison, for each requested field in request order:
//  - a field the table lacks (exact name match) is appended at the end, with its fill value;
//  - a field the table has is changed only when widening is allowed, its type letter equals the
//    requested one, and its length or its decimals are smaller than requested; the change sets
//    both length and decimals to the requested values (so N(10,2) asked as N(8,3) becomes
//    N(8,3)). A field never gets another name, type or position and is never dropped.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"
#include "platform/tablestore/table_structure.h"

namespace tables {

// One entry of a field request: {name, type, length, decimals[, fill value]}.
struct RequestedField {
  ts::FieldSpec spec;
  std::optional<rt::Value> fill;  // the fifth value, when given
};

// The entries of a request as the engine compares them: names upper-cased with every blank
// removed; a later entry whose name equals an earlier one is dropped (the first wins).
std::vector<RequestedField> normaliseFields(const std::vector<RequestedField>& fields);

// The list form of a request (by-name callers): normalised in place, and its entries returned
// as normaliseFields gives them. A single {name, type, length, decimals[, fill]} not wrapped
// in a list becomes a one-entry request; the caller's lists see the normalised names. Entries
// that are not lists are skipped.
std::vector<RequestedField> normaliseRequest(rt::Value& request);

struct StructurePlan {
  ts::TableStructure structure;            // the new structure
  std::vector<std::optional<rt::Value>> fills;  // per position of the new structure
  rt::Value newFields;                     // list of the appended entries, as requested
  bool changed = false;
};

StructurePlan planStructure(const ts::TableStructure& existing, const std::vector<RequestedField>& request,
                            bool allowWiden);

// The structure a missing table is created with: the requested fields, in order.
ts::TableStructure requestedStructure(const std::vector<RequestedField>& request);

}  // namespace tables
