// A line of a CSV file split into its values, the quoted ones resolved.
//
// The rule, as the line is read: the line with a ";" before it and one after it (unless it ends
// with one); from a ";" followed by a double quote to the next double quote followed by ";",
// the ";" between become blanks and both quotes go; the search for the next such ";" goes on
// from the ";" after the closing quote; the values are what the ";" left standing separate.
// Blanks around the line are not part of it, and a line of only blanks and ";" holds no values.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/transfer/byte_marks.h"

namespace transfer {

// False for a line to skip (blank, or only separators); else `fields` receives the values in
// order: views into `line`, or into `work` for a value whose ";" became blanks (or, for the rare
// line the rule must take literally, every value).
bool splitCsvLine(std::string_view line, std::string& work, std::vector<std::string_view>& fields);

// The same for the line that stands at bytes [begin, end) of `text`, classified whole into
// `marks`: the line's separators and quotes are read from the marks rather than looked for.
bool splitCsvLine(std::string_view text, const ByteMarks& marks, std::size_t begin, std::size_t end,
                  std::string& work, std::vector<std::string_view>& fields);

// What splitCsvValues made of a line.
enum class CsvLine {
  kSkipped,  // blank, or only separators: no values
  kSplit,    // its values were handed out
  kOther,    // two quotes stand side by side in it: left to splitCsvLine, no value handed out
};

// The values of the line at bytes [begin, end) of `text`, classified into `marks`, as
// splitCsvLine gives them, handed out without being copied: `value(i, bytes, size, blanks)`
// for the i-th value, where `blanks` says that the value's ";" stand for blanks. A line in
// which two quotes stand side by side may need the rule taken literally, and is left to the
// caller.
template <typename Value>
CsvLine splitCsvValues(std::string_view text, const ByteMarks& marks, std::size_t begin, std::size_t end,
                       Value&& value);

namespace csv_split_detail {

// The separators and double quotes of a line in a classified text, handed out in order.
class MarkCursor {
 public:
  MarkCursor(const ByteMarks& marks, std::size_t from, std::size_t end)
      : semicolons_(marks.semicolons()), quotes_(marks.quotes()), end_(end), word_(from / 64) {
    bits_ = (semicolons_[word_] | quotes_[word_]) & (~std::uint64_t{0} << (from % 64));
  }
  // The next separator or quote, or `end` when none is left before it.
  std::size_t next() {
    while (bits_ == 0) {
      if (++word_ * 64 >= end_) return end_;
      bits_ = semicolons_[word_] | quotes_[word_];
    }
    const std::size_t at = word_ * 64 + static_cast<std::size_t>(std::countr_zero(bits_));
    bits_ &= bits_ - 1;
    return at < end_ ? at : end_;
  }
  // The next separator, or `end`.
  std::size_t nextSemicolon(const char* text) {
    std::size_t at;
    while ((at = next()) != end_ && text[at] != ';') {
    }
    return at;
  }

 private:
  const std::uint64_t* semicolons_;
  const std::uint64_t* quotes_;
  std::size_t end_;
  std::size_t word_;
  std::uint64_t bits_;
};

// The line without the blanks around it; false when what is left is only separators.
inline bool trimmed(const char* t, std::size_t& begin, std::size_t& end) {
  while (begin < end && t[begin] == ' ') ++begin;
  while (end > begin && t[end - 1] == ' ') --end;
  std::size_t first = begin;
  while (first < end && (t[first] == ';' || t[first] == ' ')) ++first;
  return first != end;
}

// Whether two quotes stand side by side in [begin, end).
bool adjacentQuotes(const ByteMarks& marks, std::size_t begin, std::size_t end);

// The values of the line at [begin, end) of `t` (not blank, no blanks around it), resolved
// as the rule reads them, each handed to `value` as splitCsvValues hands it. A resolved
// value is the text between its quotes. False, with the values before it handed out, when a
// resolved value starts with a quote: then the ";" before it matches again, and the line is
// left to the literal form.
template <typename Value>
bool resolve(const char* t, const ByteMarks& marks, std::size_t begin, std::size_t end, Value&& value) {
  // The ";" put after the line stands at `end`; when the line ends with its own, that one is
  // the last.
  const bool closed = t[end - 1] != ';';
  const std::size_t last = closed ? end : end - 1;
  // Every mark before `at` has been handed out, the one at it not.
  MarkCursor cursor(marks, begin, end);
  for (std::size_t at = begin, i = 0;; ++i) {
    std::size_t stop;  // the ";" that ends the value (`end` for the one put after the line)
    if (at < end && t[at] == '"') {
      cursor.next();  // the opening quote
      // The closing quote: the first one after it that a ";" follows (or, at the line's end,
      // the one put after it).
      std::size_t close;
      bool inner = false;
      while ((close = cursor.next()) != end) {
        if (t[close] == ';')
          inner = true;
        else if (close + 1 < end ? t[close + 1] == ';' : closed)
          break;
      }
      if (close != end) {
        if (close > at + 1 && t[at + 1] == '"') return false;
        value(i, t + at + 1, close - at - 1, inner);
        stop = close + 1;
        if (stop == last) return true;
        cursor.next();  // the ";" after the closing quote
        at = stop + 1;
        continue;
      }
      // No closing quote: the value runs to the next ";", its quote and all.
      cursor = MarkCursor(marks, at + 1, end);
    }
    stop = cursor.nextSemicolon(t);
    value(i, t + at, stop - at, false);
    if (stop == last) return true;
    at = stop + 1;
  }
}

}  // namespace csv_split_detail

template <typename Value>
CsvLine splitCsvValues(std::string_view text, const ByteMarks& marks, std::size_t begin, std::size_t end,
                       Value&& value) {
  if (!csv_split_detail::trimmed(text.data(), begin, end)) return CsvLine::kSkipped;
  if (marks.anyDoubledQuotes() && csv_split_detail::adjacentQuotes(marks, begin, end)) return CsvLine::kOther;
  csv_split_detail::resolve(text.data(), marks, begin, end, value);
  return CsvLine::kSplit;
}

}  // namespace transfer
