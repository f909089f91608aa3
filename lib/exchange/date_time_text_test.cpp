/*
 * Calls XTOT through the registry with compact texts of several lengths, invalid texts, a number,
 * a plain date, nil and a date-time. It compares each result's compact text, or "nil".
 */
#include "lib/exchange/date_time_text.h"

#include <gtest/gtest.h>

#include "lib/text/date_time.h"
#include "platform/runtime/registry.h"

namespace exchange {
namespace {

TEST(Xtot, CompactTextsDateTimesAndOtherValues) {
  // The empty text yields seventeen blanks, an empty date-time rather than nil. In the last case,
  // 3723004 ms is 1 h, 2 min and 3.004 s, which gives 010203004.
  struct {
    rt::Value in;
    const char* expected;  // compact text of the result, or "nil"
  } cases[] = {
      {rt::Value("20240229130559"), "20240229130559000"},
      {rt::Value("20240229130559250"), "20240229130559250"},
      {rt::Value("20240229"), "20240229000000000"},
      {rt::Value(""), "                 "},
      {rt::Value("20240230"), "nil"},
      {rt::Value("29/02/2024"), "nil"},
      {rt::Value(20240229), "nil"},
      {rt::Value(rt::Date::fromYmd(2024, 2, 29)), "nil"},
      {rt::Value(), "nil"},
      {text::dateTimeValue({rt::Date::fromYmd(2000, 1, 2), 3723004}), "20000102010203004"},
  };
  for (const auto& c : cases) {
    std::vector<rt::Value> args = {c.in};
    rt::Value out = rt::registry().call("XTOT", args);
    auto dt = text::asDateTime(out);
    // "?" marks a result that is neither a date-time nor nil. The failure message shows the input
    // text, or its type letter for non-texts.
    EXPECT_EQ(dt ? text::dateTimeToCompactText(*dt) : (out.isNil() ? "nil" : "?"), c.expected)
        << (c.in.isText() ? c.in.text() : std::string(1, c.in.typeLetter()));
  }
}

}  // namespace
}  // namespace exchange
