// Date-times: a date and the milliseconds of its day, carried in a Value as an object of class
// "DATETIME" (the value kinds of the run-time have no date-time of their own), and the
// platform's compact text form of one: "YYYYMMDDHHMMSS" with optional milliseconds "fff"
// (the time part may also stop after the hours or the minutes; missing parts are 0).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/date.h"
#include "platform/runtime/value.h"

namespace text {

inline constexpr std::int64_t kMillisecondsPerDay = 86400000;

struct DateTime {
  rt::Date date;                   // empty date: the empty date-time
  std::int64_t milliseconds = 0;   // since midnight, 0 .. kMillisecondsPerDay - 1
  bool empty() const { return date.isEmpty(); }
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

class DateTimeObject : public rt::Object {
 public:
  explicit DateTimeObject(DateTime value) : value_(value) {}
  std::string className() const override { return "DATETIME"; }
  const DateTime& value() const { return value_; }

 private:
  DateTime value_;
};

rt::Value dateTimeValue(DateTime dt);
// The date-time a value holds; none for any other value.
std::optional<DateTime> asDateTime(const rt::Value& value);

// Reads the compact form. Blank text gives the empty date-time; anything that is not 8, 10, 12,
// 14 or 17 digits making a valid date and time gives none.
std::optional<DateTime> compactTextToDateTime(std::string_view text);
// "YYYYMMDDHHMMSSfff" (17 blanks for the empty date-time).
std::string dateTimeToCompactText(DateTime dt);

}  // namespace text
