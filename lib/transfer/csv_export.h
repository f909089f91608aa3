// _DBFCSV: a table written to a CSV file, one line per record that passes the filter, lines
// ending with CR LF, written a megabyte at a time.
//
// Each value is its X_TO_C text (numbers with a decimal comma, dates in the current format,
// logicals "Verdadeiro"/"Falso", memo line breaks as line feeds) with every separator and
// every double quote removed and then trimmed; character fields, and memo fields when asked,
// are enclosed in double quotes. A separator follows every field written except the table's
// last field; skipped fields are left out entirely (a skipped last field leaves a trailing
// separator). The texts are the table's bytes (code page 850), unchanged.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace transfer {

struct CsvExportRequest {
  std::string table;  // with or without folder and ".dbf"
  rt::Value order;    // nil; an order number; or an index file to attach
  std::string file;   // "" = the table name + ".CSV"
  std::string separator = ";";
  std::string filter;                  // expression text; "" = every record
  std::optional<std::string> message;  // none: no message; "" = the default message
  bool noHeader = false;
  std::vector<std::optional<std::string>> headers;  // by field position; none = the field name
  bool quoteMemos = false;
  std::vector<std::string> skip;  // field names left out
};

// True when the file was written to the end (false when cancelled or on a failure, which was
// shown in an alert).
bool exportCsv(const CsvExportRequest& request);

// The default message for a CSV file name.
std::string exportMessage(const std::string& file);

}  // namespace transfer
