/*
 * Builds the records of a piece of CSV lines in one growing block of blanks, each line's values
 * written at the layout's offsets and cut to the widths. A line goes by the direct path from
 * splitCsvValues when marks exist and the accent mode keeps lengths, else it is split into fields.
 * Bytes of the block not yet converted get the per-block accent table in convert, from pieceDone
 * or takeRecords, which also hands the block on and resets the counters.
 */
#include "lib/transfer/csv_records.h"

#include <algorithm>
#include <cstring>

#include "lib/transfer/csv_split.h"
#include "lib/transfer/csv_values.h"

namespace transfer {

bool RecordBuilder::line(std::string_view text, const ByteMarks* marks, std::size_t begin, std::size_t end) {
  // With a header on the first piece record_ starts at 0, so the first line read only counts and
  // builds nothing.
  if (++record_ < 2) return true;
  const std::size_t length = layout_.recordLength;
  if (used_ + length > blanked_) {
    // The block is blanked ahead of the records, 64 kB at a time.
    if (used_ + length > block_.size())
      block_.resize(std::max(used_ + length, std::min(kMostBytes, 2 * block_.size() + 65536)));
    // Blanks run at least 64 kB past those already blanked: from an empty block with 100-byte
    // records, the block grows to 65536 bytes, all blanked at once.
    const std::size_t upTo = std::min(block_.size(), std::max(used_ + length, blanked_ + 65536));
    std::memset(block_.data() + blanked_, ' ', upTo - blanked_);
    blanked_ = upTo;
  }
  char* built = block_.data() + used_;
  const std::size_t* offset = layout_.offsets.data();
  const std::size_t* width = layout_.widths.data();
  const std::size_t columns = layout_.offsets.size();
  if (marks != nullptr && layout_.lengthsKept) {
    const std::array<unsigned char, 256>* table = layout_.perValue;
    const CsvLine split =
        splitCsvValues(text, *marks, begin, end, [&](std::size_t i, const char* bytes, std::size_t n, bool blanks) {
          if (i < columns) putKept(bytes, n, blanks, table, built + offset[i], width[i]);
        });
    // A skipped line (blank or only separators) takes no record, so used_ stays as it was.
    if (split == CsvLine::kSkipped) return true;
    if (split == CsvLine::kSplit) return added();
  }
  if (!(marks != nullptr ? splitCsvLine(text, *marks, begin, end, work_, fields_)
                         : splitCsvLine(text.substr(begin, end - begin), work_, fields_)))
    return true;
  // Values past the last column are dropped; columns a short line lacks keep their blanks.
  const std::size_t n = std::min(fields_.size(), columns);
  // Read through a local pointer: the bytes stored could otherwise be taken for changes to the
  // vector.
  const std::string_view* values = fields_.data();
  for (std::size_t i = 0; i < n; ++i) {
    if (layout_.lengthsKept)
      putKept(values[i].data(), values[i].size(), false, layout_.perValue, built + offset[i], width[i]);
    else
      putStored(values[i], layout_.accentMode, layout_.perValue, built + offset[i], width[i], scratch_);
  }
  return added();
}

std::string RecordBuilder::takeRecords(std::size_t& length, std::string next) {
  convert();
  length = used_;
  std::string block = std::move(block_);
  block_ = std::move(next);
  used_ = converted_ = blanked_ = 0;
  return block;
}

void RecordBuilder::convert() {
  if (layout_.perBlock != nullptr && converted_ < used_)
    convertHighBytes(block_.data() + converted_, used_ - converted_, *layout_.perBlock);
  converted_ = used_;
}

bool RecordBuilder::added() {
  used_ += layout_.recordLength;
  // False once another record would pass kMostBytes, which stops the piece there.
  return used_ + layout_.recordLength <= kMostBytes;
}

}  // namespace transfer
