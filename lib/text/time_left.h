// The Portuguese time-left texts shown while long work runs: TEMPOEST (the estimate from the
// rate so far) and TEMPOEXTENSO (a duration in words).
#pragma once

#include <string>

#include "platform/runtime/value.h"

namespace text {

// TEMPOEST: the estimated time left, in words, of a job started at startSeconds (seconds since
// midnight) that has done `done` of `total` units. The clock is read from rt::secondsSinceMidnight().
std::string estimateTimeLeft(double startSeconds, double done, double total);
// The same with an explicit "now" (for tests and for callers that already read the clock).
std::string estimateTimeLeft(double startSeconds, double done, double total, double nowSeconds);

// TEMPOEXTENSO: a duration in Portuguese words ("1 Hora, 1 Minuto e 5 Segundos"). A number is
// seconds (whole days dropped); a text is a clock "hh:mm:ss[:cc]".
std::string durationInWords(const rt::Value& time);
std::string durationInWords(double seconds);

}  // namespace text
