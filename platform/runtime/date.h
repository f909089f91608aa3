// Dates: day numbers with an empty date, written and read in the current date format.
//
// The date format ("dd/mm/yy", "dd/mm/yyyy", "mm/dd/yy"...) and the epoch (1940: a two-digit
// year yy means 19yy when yy >= 40, else 20yy) are settings of the run (SET DATE FORMAT,
// SET EPOCH); they are read from settings() at each conversion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

class Date {
 public:
  constexpr Date() = default;  // the empty date
  static Date fromYmd(int year, int month, int day);  // empty when not a valid day
  static constexpr Date fromDayNumber(std::int32_t julian) { return Date(julian); }
  static Date today();

  constexpr bool isEmpty() const { return julian_ == 0; }
  constexpr std::int32_t dayNumber() const { return julian_; }  // Julian day number; 0 = empty
  int year() const;
  int month() const;
  int day() const;
  int dayOfWeek() const;  // 1 = Sunday .. 7 = Saturday, as DOW(); 0 for the empty date

  Date plusDays(long long days) const;
  friend constexpr bool operator==(Date a, Date b) { return a.julian_ == b.julian_; }
  friend constexpr auto operator<=>(Date a, Date b) { return a.julian_ <=> b.julian_; }

  // "YYYYMMDD" (DTOS) and back; blanks for the empty date; an invalid text gives empty.
  std::string toDtos() const;
  static Date fromDtos(std::string_view text);

 private:
  constexpr explicit Date(std::int32_t julian) : julian_(julian) {}
  std::int32_t julian_ = 0;
};

// DTOC: the date in the current date format ("  /  /  " for the empty date).
std::string dateToText(Date d);
// The same in an explicit format (letters d, m, y; anything else is copied).
std::string dateToText(Date d, std::string_view format);
// CTOD: reads a date in the current date format; two-digit years follow the epoch. Empty or
// invalid text gives the empty date.
Date textToDate(std::string_view text);
Date textToDate(std::string_view text, std::string_view format, int epoch);

// Seconds since midnight, as SECONDS(); and "hh:mm:ss", as TIME().
double secondsSinceMidnight();
std::string timeText();

}  // namespace rt
