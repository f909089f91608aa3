// Reading an OpenDocument spreadsheet (.ods: a ZIP whose content.xml holds the sheets) the way
// the spreadsheet application shows it: the active sheet (settings.xml names it; else the
// first), each cell as the text it displays, which the file keeps in the cell's paragraphs
// (text:p, several joined by line feeds).
//
// Repeated rows and columns (table:number-rows-repeated, table:number-columns-repeated) are
// counted, and repeated non-empty cells stored only up to the limits below, so a file that
// claims a billion copies of a row is refused instead of filling the memory. Covered cells
// (under a merged cell) take their place and show nothing; a comment is no displayed text.
#pragma once

#include <cstdint>

#include "lib/transfer/xlsx_reader.h"
#include "platform/os/zip_reader.h"

namespace transfer {

// The highest column and row an .ods sheet may reach, as the spreadsheet applications have them.
inline constexpr int kOdsMaxColumns = 16384;
inline constexpr int kOdsMaxRows = 1048576;
// Columns of a row kept: the import reads no further.
inline constexpr int kOdsStoredColumns = 512;
// Non-empty cells a sheet may expand to with its repeats.
inline constexpr std::uint64_t kOdsMaxStoredCells = std::uint64_t{1} << 21;
// Of those, the copies that repeated non-empty rows make (applications repeat empty rows by the
// million, rows with values seldom).
inline constexpr std::uint64_t kOdsMaxRepeatedCells = std::uint64_t{1} << 18;

// True when the archive is an OpenDocument spreadsheet (its "mimetype" entry says so).
bool isOdsArchive(const os::ZipReader& zip);

// Opens the active sheet; the content part is held whole (the rows are walked from it).
WorkbookRead openOdsActiveSheet(os::ZipReader zip);

}  // namespace transfer
