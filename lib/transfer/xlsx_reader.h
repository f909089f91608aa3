// Reading a spreadsheet workbook (.xlsx, Office Open XML: a ZIP of XML parts) the way the
// spreadsheet application shows it: the active sheet's cells as their displayed texts
// (cell_format.h), shared and inline strings as they are, logicals "VERDADEIRO"/"FALSO",
// error values as their codes ("#DIV/0!"), formula cells by the value last calculated.
//
// Files no reader here opens are told apart so the message can say why: a legacy binary
// workbook (.xls, a compound document), a password-protected one (a compound document that
// holds an "EncryptedPackage"), and a damaged one.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/status.h"

namespace transfer {

struct SheetCells {
  int columns = 0;                                 // the highest column that holds a cell
  std::map<int, std::map<int, std::string>> rows;  // row -> column -> displayed text (UTF-8)
  // The text of a cell; "" when it holds none.
  const std::string& text(int row, int column) const;
};

enum class WorkbookProblem { None, Missing, Legacy, Encrypted, Damaged };

struct WorkbookRead {
  WorkbookProblem problem = WorkbookProblem::None;
  std::string detail;  // what went wrong, for the message
  SheetCells sheet;
};

WorkbookRead readActiveSheet(std::string_view path);

}  // namespace transfer
