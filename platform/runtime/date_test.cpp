/*
 * Checks that Date accepts only real days and keeps its day numbers consecutive. It also checks
 * the DTOS text across the whole range of years 1 to 9999, and conversion to and from text in
 * various formats and epochs. Text tests change the date format or epoch through ScopedSetting
 * objects scoped to a test or a loop turn.
 */
#include "platform/runtime/date.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/runtime/settings.h"

namespace rt {
namespace {

// 1900 is divisible by 100 but not by 400, so it has no 29 February; 2000 is divisible by 400, so
// it does.
TEST(Date, FromYmdRefusesDaysThatDoNotExist) {
  struct Case {
    int y, m, d;
    bool valid;
  } cases[] = {
      {2023, 2, 29, false}, {2024, 2, 29, true}, {1900, 2, 29, false}, {2000, 2, 29, true},
      {2016, 13, 1, false}, {2016, 11, 0, false}, {2016, 11, 31, false}, {2016, 12, 31, true},
      {0, 1, 1, false},     {9999, 12, 31, true},
  };
  for (const auto& c : cases) {
    Date d = Date::fromYmd(c.y, c.m, c.d);
    EXPECT_EQ(!d.isEmpty(), c.valid) << c.y << "-" << c.m << "-" << c.d;
    if (c.valid) {
      EXPECT_EQ(d.year(), c.y);
      EXPECT_EQ(d.month(), c.m);
      EXPECT_EQ(d.day(), c.d);
    }
  }
}

// 731 steps from 2023-12-31 cross every day of 2024 and 2025 and end on 2025-12-31.
TEST(Date, EveryDayOfALeapYearAndTheNextRoundTrips) {
  Date d = Date::fromYmd(2023, 12, 31);
  for (int i = 0; i < 366 + 365; ++i) {
    Date next = d.plusDays(1);
    ASSERT_EQ(Date::fromYmd(next.year(), next.month(), next.day()), next) << next.toDtos();
    ASSERT_EQ(next.dayNumber(), d.dayNumber() + 1);
    d = next;
  }
  EXPECT_EQ(d.toDtos(), "20251231");
}

TEST(Date, DayOfWeekAndArithmetic) {
  EXPECT_EQ(Date::fromYmd(2016, 11, 30).dayOfWeek(), 4);  // a Wednesday
  EXPECT_EQ(Date::fromYmd(2000, 1, 1).dayOfWeek(), 7);    // a Saturday
  EXPECT_EQ(Date().dayOfWeek(), 0);
  EXPECT_EQ(Date::fromYmd(2016, 2, 28).plusDays(1), Date::fromYmd(2016, 2, 29));
  EXPECT_EQ(Date::fromYmd(2016, 3, 1).plusDays(-1), Date::fromYmd(2016, 2, 29));
  EXPECT_TRUE(Date().plusDays(5).isEmpty());
  EXPECT_LT(Date::fromYmd(2016, 1, 1), Date::fromYmd(2016, 1, 2));
}

TEST(Date, DtosAndBack) {
  EXPECT_EQ(Date::fromYmd(2016, 3, 5).toDtos(), "20160305");
  EXPECT_EQ(Date().toDtos(), "        ");
  EXPECT_EQ(Date::fromDtos("20161130"), Date::fromYmd(2016, 11, 30));
  // Each bad text fails in a different way: too short, a day that does not exist, a non-digit,
  // blanks, and empty.
  for (const char* bad : {"2016113", "20230229", "2016-11-", "        ", ""})
    EXPECT_TRUE(Date::fromDtos(bad).isEmpty()) << '"' << bad << '"';
}

// DTOS writes its digits itself: every day of years 1 to 9999 (one day in seven, all of the
// first and last years) must read back as the day it came from.
TEST(Date, DtosOfEveryKindOfDayReadsBack) {
  struct Case {
    int y, m, d;
    const char* dtos;
  } cases[] = {
      {1, 1, 1, "00010101"},     {9, 9, 9, "00090909"},     {99, 12, 31, "00991231"},
      {999, 10, 10, "09991010"}, {1000, 1, 1, "10000101"},  {2024, 2, 29, "20240229"},
      {9999, 12, 31, "99991231"},
  };
  for (const Case& c : cases) EXPECT_EQ(Date::fromYmd(c.y, c.m, c.d).toDtos(), c.dtos) << c.dtos;
  const Date first = Date::fromYmd(1, 1, 1), last = Date::fromYmd(9999, 12, 31);
  // Steps one day at a time in years 1 and 9999 and seven days elsewhere; the loop stops once j
  // passes the last day.
  for (std::int32_t j = first.dayNumber(); j <= last.dayNumber();) {
    Date d = Date::fromDayNumber(j);
    std::string text = d.toDtos();
    ASSERT_EQ(Date::fromDtos(text), d) << text;
    bool edgeYear = d.year() == 1 || d.year() == 9999;
    j += edgeYear ? 1 : 7;
  }
}

TEST(DateText, WritesInTheCurrentFormat) {
  Date d = Date::fromYmd(2016, 11, 30);
  // Expects the run's default format to be "dd/mm/yy".
  EXPECT_EQ(dateToText(d), "30/11/16");
  EXPECT_EQ(dateToText(Date()), "  /  /  ");
  // The four-digit format holds for the rest of this test only.
  ScopedSetting century(SetId::DateFormat, "dd/mm/yyyy");
  EXPECT_EQ(dateToText(d), "30/11/2016");
  EXPECT_EQ(dateToText(Date::fromYmd(2016, 3, 5)), "05/03/2016");
  EXPECT_EQ(dateToText(Date()), "  /  /    ");
  EXPECT_EQ(dateToText(d, "yyyy-mm-dd"), "2016-11-30");
}

// A run shorter than the number drops its leading digits, so "d" shows 0 for the 30th.
TEST(DateText, EachPartShowsAsManyOfItsLastDigitsAsItsLetters) {
  struct Case {
    Date date;
    const char* format;
    const char* text;
  } cases[] = {
      {Date::fromYmd(2016, 3, 5), "d/m/y", "5/3/6"},
      {Date::fromYmd(2016, 11, 30), "d/m/y", "0/1/6"},
      {Date::fromYmd(2016, 3, 5), "ddd-mmm-yyy", "005-003-016"},
      {Date::fromYmd(2016, 3, 5), "yyyyyy", "002016"},
      {Date::fromYmd(2016, 3, 5), "DD/MM/YYYY", "05/03/2016"},
      {Date::fromYmd(2016, 3, 5), "dd.mm.yy x", "05.03.16 x"},
      {Date::fromYmd(7, 1, 31), "yyyy/mm/dd", "0007/01/31"},
      {Date::fromYmd(2000, 1, 1), "yy", "00"},
      {Date(), "d/m/yyyy", " / /    "},
      {Date::fromYmd(2016, 3, 5), "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(dateToText(c.date, c.format), c.text) << c.format;
}

// With epoch 1940, "40" reads as 1940 and "39" as 2039. A two-digit year under "dd/mm/yyyy" still
// goes through the epoch.
TEST(DateText, ReadsTwoDigitYearsThroughTheEpoch) {
  ScopedSetting epoch(SetId::Epoch, 1940);
  struct Case {
    const char* format;
    const char* text;
    const char* dtos;  // "" for the empty date
  } cases[] = {
      {"dd/mm/yy", "01/01/40", "19400101"},   {"dd/mm/yy", "31/12/39", "20391231"},
      {"dd/mm/yy", "15/06/99", "19990615"},   {"dd/mm/yy", "05/03/16", "20160305"},
      {"dd/mm/yy", "29/02/23", ""},           {"dd/mm/yy", "29/02/24", "20240229"},
      {"dd/mm/yy", "", ""},                   {"dd/mm/yy", "  /  /  ", ""},
      {"dd/mm/yy", "31/04/16", ""},           {"dd/mm/yyyy", "30/11/2016", "20161130"},
      {"dd/mm/yyyy", "30/11/16", "20161130"}, {"dd/mm/yyyy", "01/01/1939", "19390101"},
      {"mm/dd/yy", "11/30/16", "20161130"},
  };
  for (const auto& c : cases) {
    // Set inside the loop, so each case's format ends with its turn.
    ScopedSetting format(SetId::DateFormat, c.format);
    Date d = textToDate(c.text);
    EXPECT_EQ(d.isEmpty() ? "" : d.toDtos(), c.dtos) << c.format << " \"" << c.text << '"';
  }
}

// Without a ScopedSetting, "39" reads as 1939.
TEST(DateText, DefaultEpochIs1900) {
  EXPECT_EQ(textToDate("01/01/39").toDtos(), "19390101");
}

}  // namespace
}  // namespace rt
