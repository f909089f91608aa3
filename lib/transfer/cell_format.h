// A spreadsheet cell's number as the spreadsheet shows it (its displayed text) under its
// number format, with the Brazilian conventions the system's users read: decimal comma, point
// as thousands separator, dates day first, Portuguese month and day names, "VERDADEIRO" and
// "FALSO" for logicals.
//
// Understood in a format code: up to four sections (positive; negative; zero; text), quoted
// and escaped literals, "_x" as a blank, "*x" fills (ignored), [Red]-style colours and
// conditions (ignored), [$R$-416] currency texts, "0 # ?" digits, "," thousands, "." decimals,
// "%" (times 100 each), "E+00" scientific, "@" the text; dates and times with d dd ddd dddd,
// m mm mmm mmmm mmmmm (minutes after an hour or before seconds), yy yyyy, h hh, s ss, [h] [m]
// [s] elapsed, AM/PM and A/P, and ".0" fractions of a second; "General".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace transfer {

// The format code of a built-in number format id (the Brazilian forms of the locale-dependent
// ones); "General" for an id without one.
std::string builtinFormat(int id);

// A format code read once, for the many cells of a style.
class CellFormat {
 public:
  explicit CellFormat(std::string_view formatCode);
  ~CellFormat();
  CellFormat(CellFormat&&) noexcept;
  CellFormat& operator=(CellFormat&&) noexcept;

  // The displayed text of `value` (UTF-8). Dates count from 1900 (with its fictitious 29
  // February) or, with `date1904`, from 1904.
  std::string text(double value, bool date1904 = false) const;

 private:
  struct Section;
  std::vector<Section> sections_;  // one at least
};

// The displayed text of `value` under `formatCode`: CellFormat(formatCode).text(value, date1904).
std::string formatCellNumber(double value, std::string_view formatCode, bool date1904 = false);

}  // namespace transfer
