#include "lib/transfer/csv_columns.h"

#include <algorithm>

#include "lib/transfer/csv_split.h"
#include "lib/transfer/csv_values.h"

namespace transfer {

ColumnSizer::ColumnSizer(bool noHeader, int accentMode, bool firstPiece)
    : noHeader_(noHeader),
      accentMode_(accentMode),
      lengthsKept_(keepsLengths(accentMode)),
      record_(!firstPiece || noHeader ? 1 : 0) {}

void ColumnSizer::piece(std::string_view piece, const ByteMarks& marks, std::size_t width) {
  forEachLine(piece, marks, width, [&](std::size_t begin, std::size_t end) {
    pieceLine(piece, marks, begin, end);
    return true;
  });
}

void ColumnSizer::merge(const ColumnSizer& later) {
  const Survey& l = later.survey_;
  if (!survey_.nonBlankSeen) {
    survey_.nonBlankSeen = l.nonBlankSeen;
    survey_.headerFound = l.headerFound;
    survey_.headerLine = l.headerLine;
    survey_.separatorsAfterFirst = l.separatorsAfterFirst;
  } else {
    survey_.separatorsAfterFirst = std::max(survey_.separatorsAfterFirst, l.separatorsInAny);
  }
  survey_.separatorsInAny = std::max(survey_.separatorsInAny, l.separatorsInAny);
  std::vector<std::size_t>& widths = survey_.widths;
  if (widths.size() < l.widths.size()) widths.resize(l.widths.size(), 0);
  for (std::size_t i = 0; i < l.widths.size(); ++i) widths[i] = std::max(widths[i], l.widths[i]);
}

bool ColumnSizer::line(std::string_view text, const ByteMarks* marks, std::size_t begin, std::size_t end) {
  if (marks != nullptr)
    pieceLine(text, *marks, begin, end);
  else
    textLine(text);
  return true;
}

void ColumnSizer::textLine(std::string_view line) {
  const std::uint64_t record =
      next(line, [&] { return static_cast<std::size_t>(std::count(line.begin(), line.end(), ';')); });
  if (record >= 2 && splitCsvLine(line, work_, fields_)) size();
}

void ColumnSizer::pieceLine(std::string_view piece, const ByteMarks& marks, std::size_t begin, std::size_t end) {
  const std::uint64_t record =
      next(piece.substr(begin, end - begin), [&] { return ByteMarks::count(marks.semicolons(), begin, end); });
  if (record < 2) return;
  if (lengthsKept_) {
    // The widths through a local pointer, renewed when a line has more values than any
    // before: a width stored could otherwise be taken for a change to the vector.
    std::vector<std::size_t>& widths = survey_.widths;
    std::size_t* width = widths.data();
    std::size_t columns = widths.size();
    const CsvLine split =
        splitCsvValues(piece, marks, begin, end, [&](std::size_t i, const char* bytes, std::size_t n, bool blanks) {
          if (i >= columns) {
            widths.resize(i + 1, 0);
            width = widths.data();
            columns = widths.size();
          }
          const std::size_t kept = keptBytes(bytes, n, blanks);
          if (kept > width[i]) width[i] = kept;
        });
    if (split != CsvLine::kOther) return;
  }
  if (splitCsvLine(piece, marks, begin, end, work_, fields_)) size();
}

// Numbers the line, and notes the header (the first line that is not blank) and, without one,
// the separators of the lines after it (`separators()` counts the line's).
template <typename Separators>
std::uint64_t ColumnSizer::next(std::string_view line, Separators&& separators) {
  const std::uint64_t record = ++record_;
  // Whether the line is blank matters only until the first line that is not.
  const bool firstNonBlank = !survey_.nonBlankSeen && line.find_first_not_of(" \t\r\n") != std::string_view::npos;
  if (firstNonBlank) {
    survey_.nonBlankSeen = true;
    if (!noHeader_) {
      survey_.headerFound = true;
      survey_.headerLine = std::string(line);
    }
  }
  if (noHeader_) {
    const std::size_t n = separators();
    survey_.separatorsInAny = std::max(survey_.separatorsInAny, n);
    if (survey_.nonBlankSeen && !firstNonBlank) survey_.separatorsAfterFirst = std::max(survey_.separatorsAfterFirst, n);
  }
  return record;
}

// Widens the columns to the values split last.
void ColumnSizer::size() {
  std::vector<std::size_t>& widths = survey_.widths;
  const std::size_t n = fields_.size();
  if (widths.size() < n) widths.resize(n, 0);
  // Read through local pointers: a width stored could otherwise be taken for a change to the
  // values' views.
  const std::string_view* values = fields_.data();
  std::size_t* width = widths.data();
  for (std::size_t i = 0; i < n; ++i) {
    const char* bytes = values[i].data();
    const std::size_t stored =
        lengthsKept_ ? keptBytes(bytes, values[i].size(), false) : storedLength(values[i], accentMode_);
    width[i] = std::max(width[i], stored);
  }
}

}  // namespace transfer
