#include "lib/transfer/csv_split.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace transfer {

namespace {

// The quoted values resolved as the rule says it, one search after another: from a ";"
// followed by a quote to the next quote followed by ";", the ";" between become blanks and
// both quotes go; the search goes on from the opening ";" in the text so changed.
void resolveQuotesLiterally(std::string& line) {
  for (std::size_t from = 0;;) {
    const std::size_t open = line.find(";\"", from);
    if (open == std::string::npos) break;
    const std::size_t close = line.find("\";", open + 2);
    if (close == std::string::npos) break;
    std::replace(line.begin() + static_cast<std::ptrdiff_t>(open + 2),
                 line.begin() + static_cast<std::ptrdiff_t>(close), ';', ' ');
    line.erase(close, 1);
    line.erase(open + 1, 1);
    from = open;
  }
}

// The values resolved into `fields`, a value whose ";" became blanks copied into `work` (its
// room reserved first: the views stay valid); false as resolve gives it.
bool splitResolved(std::string_view text, const ByteMarks& marks, std::size_t begin, std::size_t end,
                   std::string& work, std::vector<std::string_view>& fields) {
  work.clear();
  work.reserve(end - begin);
  return csv_split_detail::resolve(text.data(), marks, begin, end,
                                   [&](std::size_t, const char* bytes, std::size_t size, bool blanks) {
                                     if (!blanks) {
                                       fields.emplace_back(bytes, size);
                                       return;
                                     }
                                     const std::size_t first = work.size();
                                     work.append(bytes, size);
                                     std::replace(work.begin() + static_cast<std::ptrdiff_t>(first), work.end(),
                                                  ';', ' ');
                                     fields.emplace_back(work.data() + first, size);
                                   });
}

// The parts of a text split at ";", the last one dropped when empty (a line's closing ";").
void splitParts(std::string_view text, std::vector<std::string_view>& parts) {
  for (std::size_t start = 0;;) {
    const void* at = std::memchr(text.data() + start, ';', text.size() - start);
    if (at == nullptr) {
      if (start < text.size()) parts.push_back(text.substr(start));
      return;
    }
    const auto end = static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// The rule done on the text itself, for a line whose resolved value starts with a quote.
void splitLiterally(std::string_view raw, std::string& line, std::vector<std::string_view>& fields) {
  fields.clear();
  line.assign(1, ';');
  line += raw;
  if (line.back() != ';') line += ';';
  resolveQuotesLiterally(line);
  splitParts(std::string_view(line).substr(1), fields);
}

}  // namespace

bool splitCsvLine(std::string_view raw, std::string& work, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t begin = 0, end = raw.size();
  if (!csv_split_detail::trimmed(raw.data(), begin, end)) return false;
  raw = raw.substr(begin, end - begin);
  static thread_local ByteMarks lineMarks;
  lineMarks.classify(raw);
  if (!splitResolved(raw, lineMarks, 0, raw.size(), work, fields)) splitLiterally(raw, work, fields);
  return true;
}

bool splitCsvLine(std::string_view text, const ByteMarks& marks, std::size_t begin, std::size_t end,
                  std::string& work, std::vector<std::string_view>& fields) {
  fields.clear();
  if (!csv_split_detail::trimmed(text.data(), begin, end)) return false;
  if (!splitResolved(text, marks, begin, end, work, fields))
    splitLiterally(text.substr(begin, end - begin), work, fields);
  return true;
}

namespace csv_split_detail {

bool adjacentQuotes(const ByteMarks& marks, std::size_t begin, std::size_t end) {
  // A quote at i that a quote follows, for i in [begin, end - 1).
  return end - begin >= 2 && ByteMarks::next(marks.doubledQuotes(), begin, end - 1) != end - 1;
}

}  // namespace csv_split_detail

}  // namespace transfer
