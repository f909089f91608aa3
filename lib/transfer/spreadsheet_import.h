// _XLSDBF: a spreadsheet's active sheet imported into a temporary table of character fields
// (or into a list of rows), each column named from its first row and as wide as its longest
// text. The system drove the Windows spreadsheet application and took each cell's displayed
// text; here the workbook is read by our own reader (xlsx_reader.h), which gives the same
// texts. The sheet is read twice and no row is held: once for the columns, titles and widths,
// once to write the records, so a long sheet takes no more memory than a short one. A
// workbook it cannot read (a legacy .xls, a password-protected or damaged one) is told in an
// alert, and nothing is made.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace transfer {

struct SpreadsheetImportRequest {
  std::string file;
  std::string alias;             // "" = the temporary table's own name
  std::optional<bool> inMemory;  // none: in memory when the memory file area works
  rt::Value rows;                // a list: receives the data rows instead of a table
  int firstRow = 1;
};

// The alias of the new table (selected, at its first record), or nil: when a list was given,
// when nothing could be read (an alert said why).
rt::Value importSpreadsheet(const SpreadsheetImportRequest& request);

// The field names made from the first row's texts (code page 850), one per column.
std::vector<std::string> spreadsheetFieldNames(const std::vector<std::string>& titles);

}  // namespace transfer
