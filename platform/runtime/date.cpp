/*
 * Holds a date as a Julian day number, with 0 meaning the empty date. Year, month and day are
 * recomputed from that number on each call. DTOS writes and reads a fixed eight-digit text.
 * dateToText and textToDate walk a format of d, m and y letters, and take the format and epoch
 * from settings() when none is given. The time helpers read the local clock through localTime.
 */
#include "platform/runtime/date.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/runtime/settings.h"

namespace rt {

namespace {
// The broken-down local time of `t` (the thread-safe call each system has).
void localTime(std::time_t t, std::tm& tm) {
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
}
}  // namespace


namespace {

// Gregorian calendar <-> Julian day number (Fliegel & Van Flandern).
std::int32_t toJulian(int y, int m, int d) {
  // Counts months from March so that a leap day falls at the end of the counted year. Worked
  // example for 2000-01-01: a=1, yy=6799, mm=10, which gives 2451545.
  int a = (14 - m) / 12;
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

void fromJulian(std::int32_t j, int& y, int& m, int& d) {
  int a = j + 32044;
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int dd = (4 * c + 3) / 1461;
  int e = c - 1461 * dd / 4;
  int mm = (5 * e + 2) / 153;
  d = e - (153 * mm + 2) / 5 + 1;
  m = mm + 3 - 12 * (mm / 10);
  y = 100 * b + dd - 4800 + mm / 10;
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

Date Date::fromYmd(int year, int month, int day) {
  // Every non-empty date built here lies in years 1..9999. The smallest such day number, for
  // 0001-01-01, is 1721426, so no valid date can equal the empty 0.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
    return Date();
  return Date(toJulian(year, month, day));
}

Date Date::today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localTime(t, tm);
  // tm_year counts from 1900 and tm_mon from 0.
  return fromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

int Date::year() const {
  if (isEmpty()) return 0;
  int y, m, d;
  fromJulian(julian_, y, m, d);
  return y;
}
int Date::month() const {
  if (isEmpty()) return 0;
  int y, m, d;
  fromJulian(julian_, y, m, d);
  return m;
}
int Date::day() const {
  if (isEmpty()) return 0;
  int y, m, d;
  fromJulian(julian_, y, m, d);
  return d;
}
// Worked example: 2000-01-01 is day 2451545, and (2451546 % 7) + 1 = 7, a Saturday.
int Date::dayOfWeek() const { return isEmpty() ? 0 : static_cast<int>((julian_ + 1) % 7) + 1; }

Date Date::plusDays(long long days) const {
  if (isEmpty()) return *this;
  long long j = julian_ + days;
  // 5373484 is the day number toJulian gives for 9999-12-31.
  if (j <= 0 || j > 5373484) return Date();  // outside years 1..9999
  return Date(static_cast<std::int32_t>(j));
}

std::string Date::toDtos() const {
  if (isEmpty()) return std::string(8, ' ');
  int y, m, d;
  fromJulian(julian_, y, m, d);
  if (y < 0 || y > 9999) {  // only a day number made up outside years 1..9999 gets here
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    return buf;
  }
  // Index keys write a date per record: the eight digits straight into the text.
  std::string out(8, '0');
  char* p = out.data();
  // y is at most 9999 here, so each digit is one character: 2016 writes '2', '0', '1', '6'.
  p[0] = static_cast<char>('0' + y / 1000);
  p[1] = static_cast<char>('0' + y / 100 % 10);
  p[2] = static_cast<char>('0' + y / 10 % 10);
  p[3] = static_cast<char>('0' + y % 10);
  p[4] = static_cast<char>('0' + m / 10);
  p[5] = static_cast<char>('0' + m % 10);
  p[6] = static_cast<char>('0' + d / 10);
  p[7] = static_cast<char>('0' + d % 10);
  return out;
}

Date Date::fromDtos(std::string_view t) {
  // Only the first eight characters are read. Blanks fail the digit check. A text of well-formed
  // digits naming no real day, such as "20230229", is refused by fromYmd.
  if (t.size() < 8) return Date();
  int parts[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  std::size_t pos = 0;
  for (int p = 0; p < 3; ++p) {
    for (int i = 0; i < widths[p]; ++i, ++pos) {
      char c = t[pos];
      if (c < '0' || c > '9') return Date();
      parts[p] = parts[p] * 10 + (c - '0');
    }
  }
  return fromYmd(parts[0], parts[1], parts[2]);
}

std::string dateToText(Date d) { return dateToText(d, settings().dateFormat()); }

std::string dateToText(Date d, std::string_view format) {
  std::string out;
  out.reserve(format.size());
  int year = 0, month = 0, day = 0;
  if (!d.isEmpty()) fromJulian(d.dayNumber(), year, month, day);
  std::size_t i = 0;
  while (i < format.size()) {
    // Or-ing with 0x20 lowercases ASCII letters, so "DD" counts as 'd'. A character that is not a
    // date letter is copied from format[i] unchanged.
    char c = static_cast<char>(format[i] | 0x20);
    std::size_t run = 1;
    // Only runs of d, m or y letters are grouped; every other character stays a run of 1.
    while (i + run < format.size() && static_cast<char>(format[i + run] | 0x20) == c &&
           (c == 'd' || c == 'm' || c == 'y'))
      ++run;
    if (c == 'd' || c == 'm' || c == 'y') {
      if (d.isEmpty()) {
        out.append(run, ' ');
      } else {
        // The last `run` digits of the part, zero-padded: "d" shows 5 of the 15th, "yyy" 016.
        int v = c == 'd' ? day : c == 'm' ? month : year;
        std::size_t at = out.size();
        out.append(run, '0');
        for (std::size_t k = run; k > 0 && v > 0; --k, v /= 10) out[at + k - 1] = static_cast<char>('0' + v % 10);
      }
      i += run;
    } else {
      out += format[i];
      ++i;
    }
  }
  return out;
}

Date textToDate(std::string_view text) {
  return textToDate(text, settings().dateFormat(), static_cast<int>(settings().epoch()));
}

Date textToDate(std::string_view text, std::string_view format, int epoch) {
  // Read the numbers of the text in the order the format names d, m and y.
  char order[3];
  int count = 0;
  // The order comes from the first time each letter appears: "mm/dd/yy" gives m, d, y.
  for (std::size_t i = 0; i < format.size() && count < 3; ++i) {
    char c = static_cast<char>(format[i] | 0x20);
    if (c != 'd' && c != 'm' && c != 'y') continue;
    bool seen = false;
    for (int k = 0; k < count; ++k) seen = seen || order[k] == c;
    if (!seen) order[count++] = c;
  }
  // A format missing any of d, m or y gives the empty date.
  if (count != 3) return Date();
  int values[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int part = 0;
  std::size_t i = 0;
  // Any non-digit character ends a number and is skipped, so separators can be anything.
  while (i < text.size() && part < 3) {
    if (text[i] >= '0' && text[i] <= '9') {
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Digits after the ninth are still counted but no longer added, which keeps values within
        // int range.
        if (digits[part] < 9) values[part] = values[part] * 10 + (text[i] - '0');
        ++digits[part];
        ++i;
      }
      ++part;
    } else {
      ++i;
    }
  }
  // Fewer than three numbers, as with "  /  /  " or "", gives the empty date.
  if (part < 3) return Date();
  int d = 0, m = 0, y = 0, yDigits = 0;
  for (int k = 0; k < 3; ++k) {
    if (order[k] == 'd') d = values[k];
    if (order[k] == 'm') m = values[k];
    if (order[k] == 'y') {
      y = values[k];
      yDigits = digits[k];
    }
  }
  // With epoch 1940 the century is 1900: "39" makes 1939, which is below 1940, so it becomes 2039,
  // while "40" stays 1940. Three or more digits are taken as written.
  if (yDigits <= 2) {
    int century = epoch / 100 * 100;
    y += century;
    if (y < epoch) y += 100;
  }
  return Date::fromYmd(y, m, d);
}

double secondsSinceMidnight() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localTime(t, tm);
  // The fraction comes from the same instant as the whole seconds: 13:05:07.250 gives 47107.25.
  double frac = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 1000.0;
  return tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + frac;
}

std::string timeText() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localTime(t, tm);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace rt
