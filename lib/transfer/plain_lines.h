// The CSV line of a record whose fields written are all character fields, made from the
// record's bytes with block copies: when the fields written hold neither a double quote nor
// the separator's first character, their values need nothing but their blanks removed. One or
// two sixteen-byte looks at most fields tell both where the blanks are and whether it holds
// either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace transfer {

// Where a character field written lies in the record and what goes around it.
struct PlainColumn {
  std::uint32_t offset, length;
  bool quoted;  // enclosed in double quotes
  bool last;    // the table's last field: no separator follows it
};

class PlainLines {
 public:
  // Bytes read before and past a record and written past a line by the sixteen-byte steps:
  // the records handed over and the room for a line must have that much more around them.
  static constexpr std::size_t kStepRoom = 16;

  PlainLines(std::vector<PlainColumn> columns, std::size_t recordLength, std::string_view separator);

  // The longest line a record can give, with its CR LF.
  std::size_t longest() const { return longest_; }

  // Writes the line of `record` from `to` on (room for longest() + kStepRoom bytes) and gives
  // its end; nullptr, with nothing written that counts, when a field written holds a double
  // quote or the separator's first character (its value then needs more than its blanks
  // removed).
  // REQUIRES: kStepRoom bytes readable before the record and past it.
  char* line(const char* record, char* to);

 private:
  // A column as the line maker reads it: the text written before its value (the closing quote
  // of the previous value, its separator, the opening quote of this one) and the field.
  struct alignas(kStepRoom) Step {
    char joint[kStepRoom];       // then zeros
    char jointAfter[kStepRoom];  // 0 under the joint's bytes, FF after them
    std::uint32_t jointSize;
    std::uint32_t offset, length;
    std::uint32_t lengthBits;  // the low `length` bits, for a field of at most 32 bytes
    std::uint32_t looks;       // sixteen-byte looks that see the whole field: 1, 2, or 0 for more
  };
  template <bool kShortJoints>
  char* write(const char* record, char* to) const;

  std::vector<Step> steps_;          // one per column, then one for what follows the last value
  std::vector<std::string> joints_;  // the joints' texts, for when one is longer than kStepRoom
  bool shortJoints_ = true;
  std::size_t recordLength_;
  std::size_t longest_ = 0;
  char separatorFirst_;
};

}  // namespace transfer
