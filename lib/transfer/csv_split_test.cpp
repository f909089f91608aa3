// A CSV line split into its values, alone and where it lies in a text classified whole.
#include "lib/transfer/csv_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace transfer {
namespace {

// The quoted values of a line, resolved one search after another as the rule says: from a
// ";" and a quote to the next quote and ";", the ";" between become blanks and both quotes go,
// and the search goes on from that ";" in the line so changed (a value that starts with a
// quote makes it match again).
TEST(CsvLines, QuotedValuesAsTheRuleResolvesThem) {
  const struct {
    const char* line;
    std::vector<std::string> fields;
  } cases[] = {
      {"a;\"b;c\";d", {"a", "b c", "d"}},
      {"\"x\";\"y\"", {"x", "y"}},
      {"a;\"\";b", {"a", "", "b"}},
      {";\"\"x\"\";", {"", "x"}},
      {"\"a;b", {"\"a", "b"}},
      {"'x';\"y;z\"", {"'x'", "y z"}},
      {"x;\"a\"b\";c", {"x", "a\"b", "c"}},
      {"  ; ;  ", {}},
  };
  for (const auto& c : cases) {
    std::string work;
    std::vector<std::string_view> fields;
    EXPECT_EQ(splitCsvLine(c.line, work, fields), !c.fields.empty()) << c.line;
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), c.fields) << c.line;
  }
}

// The rule done literally, as a person reads it, on the text itself: the line with a ";"
// before it and one after it (unless it ends with one), then over and over from the first
// ";" followed by a quote to the next quote followed by ";" (the search starting after the
// quote), the ";" between become blanks and both quotes go, and the next search starts at the
// opening ";" of the changed text; the values are then the texts between the ";".
std::vector<std::string> literalRule(std::string line) {
  const std::size_t b = line.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  line = line.substr(b, line.find_last_not_of(' ') - b + 1);
  if (line.find_first_not_of("; ") == std::string::npos) return {};
  line = ";" + line + (line.back() == ';' ? "" : ";");
  for (std::size_t from = 0;;) {
    const std::size_t open = line.find(";\"", from);
    if (open == std::string::npos) break;
    const std::size_t close = line.find("\";", open + 2);
    if (close == std::string::npos) break;
    std::string value = line.substr(open + 2, close - open - 2);
    std::replace(value.begin(), value.end(), ';', ' ');
    line = line.substr(0, open + 1) + value + line.substr(close + 1);
    from = open;
  }
  std::vector<std::string> values;
  for (std::size_t start = 1, end; (end = line.find(';', start)) != std::string::npos; start = end + 1)
    values.push_back(line.substr(start, end - start));
  return values;
}

// Lines made at random of the bytes the rule turns on (separators, quotes of both kinds,
// blanks) and a few others, short ones and some as long as several words of the separator
// search: the values split are the literal rule's, line after line through the same buffers.
TEST(CsvLines, RandomLinesSplitAsTheLiteralRuleSplitsThem) {
  const std::string alphabet = ";;;\"\"\"' ab\xC7";
  std::uint64_t seed = 25;
  auto next = [&] { return (seed = seed * 6364136223846793005ULL + 1442695040888963407ULL) >> 33; };
  std::string work;
  std::vector<std::string_view> fields;
  for (int i = 0; i < 20000; ++i) {
    std::string line(next() % 20 + (i % 4 == 0 ? next() % 200 : 0), ' ');
    for (char& c : line) c = alphabet[next() % alphabet.size()];
    const std::vector<std::string> expected = literalRule(line);
    EXPECT_EQ(splitCsvLine(line, work, fields), !expected.empty()) << line;
    ASSERT_EQ(std::vector<std::string>(fields.begin(), fields.end()), expected) << line;
  }
}

// A line split where it lies in a text classified whole gives the values it gives alone,
// whatever bytes stand around it (a piece of a line cut to the width has the rest of the line
// beside it, separators and quotes included) and wherever it falls against the words of the
// marks; handed out without copies, they are the same values, unless the line holds two quotes
// side by side and is left to the copying split.
TEST(CsvLines, LinesInAClassifiedTextSplitAsTheyDoAlone) {
  const std::string alphabet = ";;;\"\"\"' ab\xC7\r\n";
  std::uint64_t seed = 850;
  auto next = [&] { return (seed = seed * 6364136223846793005ULL + 1442695040888963407ULL) >> 33; };
  for (int round = 0; round < 400; ++round) {
    std::string text(next() % 300 + 1, ' ');
    for (char& c : text) c = alphabet[next() % alphabet.size()];
    ByteMarks marks;
    marks.classify(text);
    std::string work, aloneWork;
    std::vector<std::string_view> fields, alone;
    for (int i = 0; i < 50; ++i) {
      const std::size_t begin = next() % text.size();
      const std::size_t end = begin + next() % (text.size() - begin + 1);
      const std::string line = text.substr(begin, end - begin);
      const bool split = splitCsvLine(text, marks, begin, end, work, fields);
      ASSERT_EQ(split, splitCsvLine(line, aloneWork, alone)) << line;
      const std::vector<std::string> expected(alone.begin(), alone.end());
      ASSERT_EQ(std::vector<std::string>(fields.begin(), fields.end()), expected) << line;
      // Handed out without copies, the ";" that stand for blanks made blanks here.
      std::vector<std::string> values;
      const CsvLine kind =
          splitCsvValues(text, marks, begin, end, [&](std::size_t i, const char* bytes, std::size_t n, bool blanks) {
            ASSERT_EQ(i, values.size());
            std::string value(bytes, n);
            if (blanks) std::replace(value.begin(), value.end(), ';', ' ');
            values.push_back(value);
          });
      if (kind == CsvLine::kOther) {
        EXPECT_NE(line.find("\"\""), std::string::npos) << line;
        EXPECT_TRUE(values.empty()) << line;
      } else {
        EXPECT_EQ(kind == CsvLine::kSplit, split) << line;
        EXPECT_EQ(values, expected) << line;
      }
    }
  }
}

}  // namespace
}  // namespace transfer
