// _CSVDBF: a semicolon-separated text file (CSV) imported into a table of character fields,
// one per header name, each as wide as the longest value of its column.
//
// The file is read as the one-field text table would hold it (text_lines.h: line ends, the
// file's encoding decoded into code page 850, lines longer than the width continued on the
// next line), in constant memory: one read learns the file (encoding, line ends, whether it is
// text) and, when the decoding changes no byte that matters, sizes the columns too; a read of
// its own sizes them otherwise; a last read imports. A file whose line ends are all whole is
// read a megabyte piece of whole lines at a time, the pieces worked on by a few threads and
// their results taken in file order (piece_workers.h). The table is built under a name of its
// own and renamed to its final name only when complete, so a failure leaves nothing under the
// name the caller is given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace transfer {

struct CsvImportRequest {
  std::string file;
  std::optional<int> width;  // none: _CSVWIDTH when it is a number, else 3900
  bool noHeader = false;
  bool temporary = true;
  std::string alias;  // "" = the table's name
  int accentMode = 4;
};

// The full path of the closed import table (temporary), or its name without folder and
// extension; "" when the file could not be imported (the reason was shown in an alert).
std::string importCsv(const CsvImportRequest& request);

// The field names a header line gives. Names that no table can hold are replaced by "CAMPO"
// and their position counted from 0; `clash` receives the first repeated name ("" for none).
std::vector<std::string> csvHeaderNames(std::string_view headerLine, std::string* clash = nullptr);

// The header's texts as the caller sees them in _CabecCSV: quotes removed, split at ";" with
// empty parts dropped, each part trimmed.
std::vector<std::string> csvHeaderTexts(std::string_view headerLine);

// A value as stored: enclosing double or single quotes removed, accents converted in the mode
// (for text already decoded into code page 850: modes 3 and 8 keep the accents, 4 and 7
// remove them as 1 does), trailing blanks removed.
std::string csvValue(std::string_view field, int accentMode);

}  // namespace transfer
