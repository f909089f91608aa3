// TEMPOEST and TEMPOEXTENSO.
#include "lib/text/time_left.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include "platform/runtime/callframe.h"
#include "platform/runtime/date.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace text {

std::string estimateTimeLeft(double startSeconds, double done, double total) {
  return estimateTimeLeft(startSeconds, done, total, rt::secondsSinceMidnight());
}

std::string estimateTimeLeft(double startSeconds, double done, double total, double nowSeconds) {
  // A job that began before midnight: the clock went back to 0 meanwhile.
  double elapsed = nowSeconds - startSeconds;
  if (elapsed < 0) elapsed += 86400;
  // Elapsed time is at least 1 second, so a rate can always be formed: start = now with 10 of 20
  // done projects 2 s and leaves 1 s.
  elapsed = std::max(elapsed, 1.0);
  // Nothing done yet, or more than all: no estimate can be made.
  if (done <= 0 || done > total) return "";
  // Projected total time at the current rate. For example, 1 of 100 done in 10 s projects 1000 s,
  // leaving 990 s, shown as "16 Minutos".
  double projected = total / (done / elapsed);
  return durationInWords(projected - elapsed);
}

std::string durationInWords(double seconds) {
  // Negative counts become 0 and whole days are dropped before the seconds are rebuilt as an
  // hh:mm:ss clock text.
  long long whole = seconds > 0 ? static_cast<long long>(std::floor(seconds)) % 86400 : 0;
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  return durationInWords(rt::Value(std::string(clock)));
}

std::string durationInWords(const rt::Value& time) {
  if (time.isNumber()) return durationInWords(time.asDouble());
  std::string clock = time.textOr("");
  auto field = [&](std::size_t at) {
    // Two-character fields at 0, 3, 6 and 9; a field past the end of the text reads as 0.
    return at < clock.size() ? static_cast<long long>(rt::readLeadingNumber(clock.substr(at, 2)).value) : 0LL;
  };
  struct Unit {
    long long value;
    const char* word;
    bool stopsWhenPlural;
  };
  const Unit units[] = {{field(0), "Hora", false}, {field(3), "Minuto", true}, {field(6), "Segundo", true}};
  const long long hundredths = field(9);

  std::string result;
  std::string separator = ", ";
  for (const Unit& u : units) {
    if (u.value <= 0) continue;
    if (!result.empty()) {
      result += separator;
      separator = " e ";
    }
    result += std::to_string(u.value) + " " + u.word + (u.value > 1 ? "s" : "");
    // Plural minutes or seconds end the list, so 3725 s (1:02:05) gives only hours and minutes.
    if (u.stopsWhenPlural && u.value > 1) break;
  }
  // Only a hundredths part, with no whole unit, reads "< 1 segundo".
  if (result.empty() && hundredths > 0) return "< 1 segundo";
  // With at most two parts, no " e " was added, so the single ", " becomes " e ": "2 Horas, 2
  // Minutos" turns into "2 Horas e 2 Minutos".
  if (result.find(" e ") == std::string::npos) result = rt::replaceAll(result, ", ", " e ");
  return result;
}

namespace {

rt::Value tempoEstRoutine(std::span<rt::Value> args) {
  return estimateTimeLeft(rt::arg(args, 0).numberOr(0), rt::arg(args, 1).numberOr(0), rt::arg(args, 2).numberOr(0));
}

rt::Value tempoExtensoRoutine(std::span<rt::Value> args) { return durationInWords(rt::arg(args, 0)); }

const rt::RoutineRegistration kRegistration{{"TEMPOEST", tempoEstRoutine}, {"TEMPOEXTENSO", tempoExtensoRoutine}};

}  // namespace
}  // namespace text
