/*
 * Turns date-times into run-time values and back, and reads and writes the compact digit form. The
 * reader checks the length, the digits, the date and the clock fields before it builds the
 * milliseconds of the day. The writer prints those milliseconds as hours, minutes, seconds and
 * millis after the date's DTOS text.
 */
#include "lib/text/date_time.h"

#include <cstdio>
#include <memory>

namespace text {

rt::Value dateTimeValue(DateTime dt) { return rt::Value(rt::ObjectRef(std::make_shared<DateTimeObject>(dt))); }

std::optional<DateTime> asDateTime(const rt::Value& value) {
  if (!value.isObject()) return std::nullopt;
  // Only a DATETIME object yields a value; any other object or value kind gives none.
  if (auto* obj = dynamic_cast<const DateTimeObject*>(value.objectRef().get())) return obj->value();
  return std::nullopt;
}

std::optional<DateTime> compactTextToDateTime(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  text = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
  if (text.empty()) return DateTime{};
  const std::size_t n = text.size();
  if (n != 8 && n != 10 && n != 12 && n != 14 && n != 17) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  auto number = [&](std::size_t at, std::size_t len) {
    int v = 0;
    // Fields past the end read as 0. For "2024022913" (n = 10), minutes, seconds and millis are 0,
    // giving 13 x 3600000 ms.
    for (std::size_t i = at; i < at + len && i < n; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  rt::Date date = rt::Date::fromYmd(number(0, 4), number(4, 2), number(6, 2));
  if (date.isEmpty()) return std::nullopt;
  const int hours = number(8, 2), minutes = number(10, 2), seconds = number(12, 2), millis = number(14, 3);
  if (hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
  return DateTime{date, ((hours * 60LL + minutes) * 60 + seconds) * 1000 + millis};
}

std::string dateTimeToCompactText(DateTime dt) {
  if (dt.empty()) return std::string(17, ' ');
  char buf[16];
  const std::int64_t ms = dt.milliseconds;
  std::snprintf(buf, sizeof buf, "%02d%02d%02d%03d", static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000));
  return dt.date.toDtos() + buf;
}

}  // namespace text
