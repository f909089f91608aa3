// Lines of character-only records made with block copies, against the lines written by hand:
// fields of every width around the one and two sixteen-byte looks, blanks on either side,
// values that need more than their blanks removed, and records whose neighbouring bytes hold
// quotes and letters that must not reach the line.
#include "lib/transfer/plain_lines.h"

#include <gtest/gtest.h>

#include <optional>

namespace transfer {
namespace {

struct Field {
  std::size_t width;
  std::string value;    // padded with blanks on the right to the width
  bool written = true;  // false: on the skip list
  bool quoted = true;
};

struct Case {
  const char* what;
  std::vector<Field> fields;
  std::string separator;
  std::optional<std::string> line;  // none: the record needs its values cleaned
};

// The line PlainLines makes of a record of `fields`, the record lying between bytes that hold
// `around` (kStepRoom of them on either side, as the pieces of records read have).
std::optional<std::string> lineOf(const Case& c, char around) {
  std::string record = " ";  // the deletion flag
  std::vector<PlainColumn> columns;
  for (std::size_t i = 0; i < c.fields.size(); ++i) {
    const Field& f = c.fields[i];
    if (f.written)
      columns.push_back({static_cast<std::uint32_t>(record.size()), static_cast<std::uint32_t>(f.width),
                         f.quoted, i + 1 == c.fields.size()});
    record += f.value + std::string(f.width - f.value.size(), ' ');
  }
  const std::string bytes =
      std::string(PlainLines::kStepRoom, around) + record + std::string(PlainLines::kStepRoom, around);
  PlainLines lines(columns, record.size(), c.separator);
  std::string out(lines.longest() + PlainLines::kStepRoom, '\0');
  char* end = lines.line(bytes.data() + PlainLines::kStepRoom, out.data());
  if (end == nullptr) return std::nullopt;
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

TEST(PlainLines, LinesOfCharacterRecords) {
  const std::string wide(254, 'w');
  const Case cases[] = {
      {"one byte", {{1, "x"}, {1, ""}}, ";", "\"x\";\"\"\r\n"},
      {"around one look",
       {{15, "quinze bytes ok"}, {16, "dezesseis bytes!"}, {17, "dezessete bytes!!"}},
       ";",
       "\"quinze bytes ok\";\"dezesseis bytes!\";\"dezessete bytes!!\"\r\n"},
      {"around two looks",
       {{31, std::string(31, 'a')}, {32, std::string(32, 'b')}, {33, std::string(33, 'c')}},
       ";",
       "\"" + std::string(31, 'a') + "\";\"" + std::string(32, 'b') + "\";\"" + std::string(33, 'c') +
           "\"\r\n"},
      {"blanks on both sides",
       {{8, "  dois"}, {20, " a b  "}, {40, "      meio de um campo largo  "}},
       ";",
       "\"dois\";\"a b\";\"meio de um campo largo\"\r\n"},
      {"all blanks", {{1, ""}, {16, ""}, {32, ""}, {100, ""}}, ";", "\"\";\"\";\"\";\"\"\r\n"},
      {"the widest field, full and with its text in the middle",
       {{254, wide}, {254, std::string(100, ' ') + "texto" + std::string(10, ' ')}},
       ";",
       "\"" + wide + "\";\"texto\"\r\n"},
      {"code page 850 letters",
       {{10,
         "A\x87\xA3"
         "car"},
        {6, "\x90\xA2"}},
       ";",
       "\"A\x87\xA3"
       "car\";\"\x90\xA2\"\r\n"},
      {"a quote", {{10, "diz \"oi\""}, {5, "b"}}, ";", std::nullopt},
      {"the separator", {{5, "a"}, {10, "a;b"}}, ";", std::nullopt},
      {"a quote in the last byte of a wide field",
       {{5, "a"}, {60, std::string(59, 'x') + "\""}},
       ";",
       std::nullopt},
      {"the first character of a longer separator", {{5, "a|b"}, {5, "c"}}, "||", std::nullopt},
      {"no separator: the quote alone counts", {{5, "a;b"}, {5, "c"}}, "", "\"a;b\"\"c\"\r\n"},
      {"a quote in a field left out", {{5, "a"}, {8, "x\"y", false}, {5, "b"}}, ";", "\"a\";\"b\"\r\n"},
      {"the last field left out: a separator after the last written",
       {{5, "a"}, {5, "b"}, {5, "c", false}},
       ";",
       "\"a\";\"b\";\r\n"},
      {"a separator longer than one look",
       {{5, "a"}, {40, "  b  "}, {3, "c"}},
       "<--separador-->",
       "\"a\"<--separador-->\"b\"<--separador-->\"c\"\r\n"},
      {"values not quoted", {{5, "a", true, false}, {20, "b", true, false}, {5, "c"}}, ",", "a,b,\"c\"\r\n"},
  };
  for (const Case& c : cases) {
    // Quotes around the record must not count, nor letters reach the line.
    EXPECT_EQ(lineOf(c, '"'), c.line) << c.what;
    EXPECT_EQ(lineOf(c, 'Z'), c.line) << c.what;
  }
}

}  // namespace
}  // namespace transfer
