// Reading a spreadsheet workbook (.xlsx, Office Open XML: a ZIP of XML parts) the way the
// spreadsheet application shows it: the active sheet's cells as their displayed texts
// (cell_format.h), shared and inline strings as they are, logicals "VERDADEIRO"/"FALSO",
// error values as their codes ("#DIV/0!"), formula cells by the value last calculated.
//
// Files no reader here opens are told apart so the message can say why: a legacy binary
// workbook (.xls, a compound document), a password-protected one (a compound document that
// holds an "EncryptedPackage"), and a damaged one.
//
// The sheet is read as it streams from the archive, a row at a time, and may be read again
// from its start: what the import holds does not grow with the rows (the shared strings and
// the styles, looked up by number, are held whole).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace transfer {

// One row of the sheet that holds cells.
struct SheetRow {
  int number = 0;                    // from 1
  std::map<int, std::string> cells;  // column -> displayed text (UTF-8), as far as kept
  int lastColumn = 0;                // the highest column of the row that holds a cell
  // The text of a cell; "" when it holds none.
  const std::string& text(int column) const;
};

// The active sheet of a workbook opened for reading.
class SheetSource {
 public:
  virtual ~SheetSource() = default;
  // Reads the sheet from its start, handing each row that holds cells to `visit`, the rows in
  // ascending order; `visit` returning false ends the read (a success). False when the sheet
  // is damaged or over a limit; problem() says why.
  virtual bool readRows(const std::function<bool(const SheetRow&)>& visit) = 0;
  const std::string& problem() const { return problem_; }

 protected:
  bool fail(std::string why) {
    problem_ = std::move(why);
    return false;
  }

 private:
  std::string problem_;
};

enum class WorkbookProblem { None, Missing, Legacy, Encrypted, Damaged };

struct WorkbookRead {
  WorkbookProblem problem = WorkbookProblem::None;
  std::string detail;  // what went wrong, for the message
  std::unique_ptr<SheetSource> sheet;
};

// Opens the workbook and finds its active sheet; its rows are read by readRows.
WorkbookRead openActiveSheet(std::string_view path);

}  // namespace transfer
