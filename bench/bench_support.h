// What the benchmark programs share: wall-clock seconds between two instants and the process's
// peak resident memory, the two figures every benchmark prints beside its baseline.
#pragma once

#include <sys/resource.h>

#include <chrono>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Peak resident set of this process so far, in kB (Linux reports ru_maxrss in kB).
inline long peakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace bench
