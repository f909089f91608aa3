// Numeric fields whose stored bytes are the written form give their text straight from them;
// every other form is left to the number (the export then writes what the number gives).
#include "lib/transfer/stored_number_text.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/runtime/number.h"
#include "platform/runtime/text.h"

namespace transfer {
namespace {

TEST(StoredNumberText, WrittenFormsReadOffTheirBytes) {
  const struct {
    std::string raw;
    int decimals;
    std::optional<std::string> text;  // none: not the written form
  } cases[] = {
      {"   12.50", 2, "12,50"},
      {"  -12.50", 2, "-12,50"},
      {"    0.00", 2, "0,00"},
      {"   -0.50", 2, "-0,50"},
      {"1234.75", 2, "1234,75"},
      {"       7", 0, "7"},
      {"-7", 0, "-7"},
      {"0", 0, "0"},
      {"0.5", 1, "0,5"},
      {"999999999999999", 0, "999999999999999"},
      {"  9999999999999.99", 2, "9999999999999,99"},
      {"   -0.00", 2, std::nullopt},  // written without the sign
      {"      -0", 0, std::nullopt},
      {"  012.50", 2, std::nullopt},  // a leading zero
      {"     1.5", 2, std::nullopt},  // one decimal in a field of two
      {"    12.5", 1, "12,5"},
      {"   12.50", 1, std::nullopt},  // the point where the decimals do not start
      {"12      ", 0, std::nullopt},  // not right-aligned
      {"        ", 0, std::nullopt},
      {"     .50", 2, std::nullopt},
      {"    +5", 0, std::nullopt},
      {"   - 5", 0, std::nullopt},
      {"  1e3", 0, std::nullopt},
      {"*****", 0, std::nullopt},
      {"1234567890123456", 0, std::nullopt},  // more digits than a double holds exactly
      {"  12.50", -1, std::nullopt},
      {".5", 1, std::nullopt},
      {std::string("  1\0"
                   "2",
                   5),
       0, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    const bool read = appendStoredNumber(c.raw, c.decimals, out);
    EXPECT_EQ(read ? std::optional<std::string>(out.substr(1)) : std::nullopt, c.text) << '"' << c.raw << '"';
    if (!read) {
      EXPECT_EQ(out, "x") << "nothing appended for \"" << c.raw << '"';
    }
    // What the bytes give is what their number is written as.
    if (read) {
      std::string written = rt::alltrim(
          rt::numberText(rt::readLeadingNumber(c.raw).value, static_cast<int>(c.raw.size()), c.decimals));
      for (char& ch : written)
        if (ch == '.') ch = ',';
      EXPECT_EQ(out.substr(1), written) << '"' << c.raw << '"';
    }
  }
}

}  // namespace
}  // namespace transfer
