// CRIACAMPO: the structure change engine. It makes a table hold the fields a caller asks for:
// adds missing fields at the end, widens fields that are too narrow (when allowed), and creates
// the table when it does not exist. A change rebuilds the table beside the old one under a
// temporary name, copies every record (deleted marks and memo texts included), checks the
// copy and swaps the files (table_swap.h), writing every step to MANUT.LOG.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/tables/structure_plan.h"
#include "platform/runtime/value.h"

namespace tables {

struct StructureChangeOptions {
  // Called once per copied record, without arguments; empty: the bottom-row progress text
  // "Lendo dados de <table>... ( nn%) tempo restante: <TEMPOEST>".
  std::function<void()> progress;
  bool allowWiden = false;
  std::string driver;        // "" = ASSOCIATABELA(table)
  bool onlyExisting = false; // a missing table is not created (result false)
  // The table's file as a folder listing gave it (the conversion's product tables). It is used
  // exactly as written, never translated or looked up again, and never created: when it is
  // gone by the time the change runs, the result is false.
  std::string tableFile;
};

// CRIACAMPO(table, fields, progress, allowWiden, driver, onlyExisting): makes the table hold
// `fields` (their names compared upper-cased without blanks; a repeated name counts once).
// True when nothing needed changing, when a missing table was created, or when the change
// completed; false otherwise (the reason is in MANUT.LOG).
bool changeStructure(std::string_view table, const std::vector<RequestedField>& fields,
                     const StructureChangeOptions& options = {});
// The same for the list form the routine takes by name: `fields` is a list of
// {name, type, length, decimals[, fill]} (a single entry need not be wrapped), normalised in
// place.
bool changeStructure(std::string_view table, rt::Value& fields, const StructureChangeOptions& options = {});

// The progress counters the callback may read: records copied so far and records in all
// (the run-time variables __CONTREG and __TOTREG).
inline constexpr const char* kCopiedCounter = "__CONTREG";
inline constexpr const char* kTotalCounter = "__TOTREG";

}  // namespace tables
