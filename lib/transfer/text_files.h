// The two stages of the CSV import that callers also use alone: TXTTRAN (a copy of a text file
// with its line ends made CR LF pairs and stray CR or LF bytes made blanks) and _TXTDBF (a
// text file as a temporary table of one record per line, field TEXTO).
#pragma once

#include <optional>
#include <string>

namespace transfer {

// TXTTRAN: the name of the translated copy, made in the file's folder under a new temporary
// name with ".TXT"; the file's own name when it cannot be opened (an alert says why).
std::string translateLineEnds(const std::string& file);

// _TXTDBF: the alias of the new temporary table (selected, at its first record) holding the
// file's lines (text_lines.h) in the field TEXTO of `width` characters, a line longer than that
// going on in the next record; an empty record first when asked. "" when the file cannot be read.
std::string textToTable(const std::string& file, std::optional<int> width = std::nullopt,
                        bool emptyFirst = false);

}  // namespace transfer
