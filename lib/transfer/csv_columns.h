// The columns of a CSV file sized: the header (the first line that is not blank), the
// separators counted when there is none, and each column's width, the widest value stored in
// it. A file is sized a line after another, or its pieces apart and the sizes merged in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/transfer/byte_marks.h"
#include "lib/transfer/text_lines.h"

namespace transfer {

// What the sizing learns.
struct Survey {
  bool headerFound = false;
  std::string headerLine;
  bool nonBlankSeen = false;             // a line that is not blank was met
  std::size_t separatorsAfterFirst = 0;  // without header: the most ";" in a line after the first
  std::size_t separatorsInAny = 0;       // without header: the most ";" in any line
  std::vector<std::size_t> widths;       // per column position, of the lines imported
};

// The sizing of the columns, fed the lines in order as the text table numbers its records
// (from 2 when an empty first record stands for the missing header). The file's pieces may be
// sized apart, each but the first as lines after the first, and the sizes merged in order.
class ColumnSizer : public PieceHearer {
 public:
  ColumnSizer(bool noHeader, int accentMode, bool firstPiece = true);

  // The lines of a piece of whole lines, classified into `marks`, each cut to `width`.
  void piece(std::string_view piece, const ByteMarks& marks, std::size_t width);
  // The same, cut to the width set, as scanTextFile hands the pieces.
  void piece(std::string_view piece, const ByteMarks& marks) override { this->piece(piece, marks, width_); }
  void setWidth(std::size_t width) { width_ = width; }
  // Takes in the sizes of the piece that follows the ones sized here.
  void merge(const ColumnSizer& later);

  // A line as readCsvLines hands it: bytes [begin, end) of a piece classified into `marks`,
  // or (`marks` null) the whole `text`. True: there is room for more.
  bool line(std::string_view text, const ByteMarks* marks, std::size_t begin, std::size_t end);
  void pieceDone() {}
  std::size_t stoppedAt = std::string_view::npos;  // readCsvLines's

  Survey& survey() { return survey_; }

 private:
  void textLine(std::string_view line);
  void pieceLine(std::string_view piece, const ByteMarks& marks, std::size_t begin, std::size_t end);
  template <typename Separators>
  std::uint64_t next(std::string_view line, Separators&& separators);
  void size();

  bool noHeader_;
  int accentMode_;
  bool lengthsKept_;  // the accent mode keeps lengths (storedLength)
  std::uint64_t record_;
  std::size_t width_ = 0;  // of the lines of the pieces heard
  Survey survey_;
  std::string work_;
  std::vector<std::string_view> fields_;
};

}  // namespace transfer
