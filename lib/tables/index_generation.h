// GERAINDEX, the system's reindexing routine: packs a table and rebuilds its index files from
// a list of definitions, drawing its progress on a fixed layout; NTXPROGRESS, its per-record
// percentage; EXTENSAOINDICE, the index extension of a driver.
//
// Screen layout (rows and columns from 0):
//   row 11, col 25   the table name with ".dbf" (twelve blanks cleared first)
//   row 12, col 25   "Packing...  ", later the index file's name with its extension
//   row 12, col 40   the percentage of the index being built ("999.99" and "%" at col 46)
//   row 12, col 52   the record count, "999.999" (blank when zero)
//   row 13, col 17   the index's description, padded to 46 characters
//   row 15, col 15   the overall bar across calls: NCONTARQ * 100 / NTOTARQS / 2 characters
//
// Run-time variables read: _EXCL_INDEX (default true: exclusive use and pack), NTOTARQS and
// NCONTARQ (the overall bar; NCONTARQ is reset when NTOTARQS is 0), LNTXPROG (percentage per
// index), APAGAINDICE, LCONFCOR, CCORJAN, CCORBARRA, NEWWINDOW; written: NCOMPLETE, NPERCENT.
//
// Unlike a pack in place, the pack rewrites nothing under the table's name (table_pack.h), and
// each index is written beside its file and renamed over it: a crash leaves the previous index
// or the new one, and a failed build (bad key, full disk, read-only folder) leaves the
// previous index as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tables {

struct IndexDefinition {
  std::string file;         // index file name, with or without folder and extension
  std::string key;          // key expression text
  std::string description;  // "" = none
};

// GERAINDEX(table, definitions, driver = ASSOCIATABELA(table)). Leaves no table open that it
// opened; faults go to the error handler.
void generateIndexes(std::string_view table, const std::vector<IndexDefinition>& definitions,
                     std::string_view driver = "");

// NTXPROGRESS: NCOMPLETE + 1, NPERCENT = NCOMPLETE / LASTREC() * 100 written at row 12, col 40.
bool showIndexProgress();

// EXTENSAOINDICE: ".ntx" for a driver name beginning with DBFNTX, ".cdx" for DBFCDX, else "".
// driver "" = ASSOCIATABELA(table).
std::string indexExtensionOf(std::string_view table, std::string_view driver = "");

}  // namespace tables
