// The records of an import built from the lines of a CSV file: each a record of blanks with,
// in each field, the line's value stored as csv_values.h says, in blocks handed to the table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/transfer/byte_marks.h"

namespace transfer {

// Where the values of a record go and how their accents are converted.
struct RecordLayout {
  std::size_t recordLength = 1;
  std::vector<std::size_t> offsets, widths;  // of each field in the record, after the deletion flag
  int accentMode = 0;
  bool lengthsKept = true;  // the accent mode keeps lengths (storedLength)
  // The mode's byte table applied to each value, or (for a table that leaves ASCII bytes as
  // they are) to each block of records at once; null for none.
  const std::array<unsigned char, 256>* perValue = nullptr;
  const std::array<unsigned char, 256>* perBlock = nullptr;
};

// The records of a piece of the file (or of a file read line by line), built in a block: a
// record is made of blanks and, in each field, its value cut to the field's width.
class RecordBuilder {
 public:
  // The most a block holds before it is handed on.
  static constexpr std::size_t kMostBytes = std::size_t{4} << 20;

  // `block`: the block of an earlier builder, taken over for its room.
  RecordBuilder(const RecordLayout& layout, bool firstPiece, bool noHeader, std::string block = {})
      : layout_(layout), record_(!firstPiece || noHeader ? 1 : 0), block_(std::move(block)) {}

  // The record of a line as readCsvLines hands it (none for the missing header's place, a
  // blank line or one of only separators); false when the block has no room for another.
  bool line(std::string_view text, const ByteMarks* marks, std::size_t begin, std::size_t end);
  // The piece's lines are all built: their accents are converted on the worker.
  void pieceDone() { convert(); }
  std::size_t stoppedAt = std::string_view::npos;  // readCsvLines's

  // The records built, their accents converted: the first `length` bytes of the block handed
  // back. The builder goes on in `next` (the block of an earlier builder, for its room).
  std::string takeRecords(std::size_t& length, std::string next = {});

 private:
  void convert();
  bool added();

  const RecordLayout& layout_;
  std::uint64_t record_;
  std::string block_;
  std::size_t used_ = 0, converted_ = 0;
  std::size_t blanked_ = 0;  // the block holds blanks from `used_` up to here
  std::string work_, scratch_;
  std::vector<std::string_view> fields_;
};

}  // namespace transfer
