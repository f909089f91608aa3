/*
 * Checks the Portuguese duration texts against worked seconds and clock texts, including the
 * plural-stop and comma rules. It also checks the time-left estimate with an explicit clock,
 * covering the midnight wrap, the 1-second floor and the no-estimate cases.
 */
#include "lib/text/time_left.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/number.h"
#include "platform/runtime/registry.h"

namespace text {
namespace {

TEST(DurationInWords, WorkedExamples) {
  struct Case {
    rt::Value time;
    std::string expected;
  };
  const Case cases[] = {
      {3725, "1 Hora e 2 Minutos"},
      {3665, "1 Hora, 1 Minuto e 5 Segundos"},
      {65, "1 Minuto e 5 Segundos"},
      {125, "2 Minutos"},
      {1, "1 Segundo"},
      {7200, "2 Horas"},
      {7260, "2 Horas e 1 Minuto"},
      {7322, "2 Horas e 2 Minutos"},  // stops at the plural minutes; ", " then becomes " e "
      {0, ""},
      {86400 + 5, "5 Segundos"},
      {rt::Value(rt::Number(59.9, 1)), "59 Segundos"},
      {"00:00:00:50", "< 1 segundo"},
      {"00:00:00", ""},
      {"01:00:01", "1 Hora e 1 Segundo"},
      {"00:01:01:99", "1 Minuto e 1 Segundo"},
  };
  for (const Case& c : cases) {
    // The failure message shows a clock text as it is and a number as its double.
    EXPECT_EQ(durationInWords(c.time), c.expected) << (c.time.isText() ? c.time.text() : std::to_string(c.time.asDouble()));
  }
  // Also reached by name through the registry, as programs call it.
  EXPECT_EQ(rt::registry().call("TEMPOEXTENSO", {rt::Value(3665)}).text(), "1 Hora, 1 Minuto e 5 Segundos");
}

TEST(EstimateTimeLeft, FromTheRateSoFar) {
  struct Case {
    double start, done, total, now;
    std::string expected;
  };
  // Each case fixes "now", so the result does not depend on the real clock.
  const Case cases[] = {
      {100, 1, 100, 110, "16 Minutos"},       // 990 s left
      {100, 50, 50, 200, ""},                 // all done
      {100, 10, 20, 100, "1 Segundo"},        // elapsed at least 1 s
      {86390, 1, 2, 10, "20 Segundos"},       // started before midnight: 20 s elapsed
      {100, 0, 20, 150, ""},                  // nothing done yet: no estimate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(estimateTimeLeft(c.start, c.done, c.total, c.now), c.expected)
        << c.start << " " << c.done << "/" << c.total << " at " << c.now;
  }
}

}  // namespace
}  // namespace text
