// The bottom-row progress of a structure change's copy:
// "Lendo dados de <table>... ( nn%) tempo restante: <TEMPOEST>", drawn for every record.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace tables {

// The progress text for `done` of `total` records (exactly the width it is drawn at).
std::string progressText(std::string_view table, std::uint64_t done, std::uint64_t total,
                         const std::string& timeLeft);

// Draws the progress text on the screen's bottom row for every record. The text is worked out
// again when the percentage changes or a tenth of a second passed; between those it is the same
// text drawn again. The clock is looked at only every 256 records and the percentage moves on by
// a record threshold, so a million records cost a million cheap grid writes and not a million
// clock readings, divisions and estimates.
class BottomRowProgress {
 public:
  // `startSeconds`: when the change began, in seconds since midnight (TEMPOEST's start).
  BottomRowProgress(std::string table, double startSeconds);
  void show(std::uint64_t done, std::uint64_t total);

 private:
  using Clock = std::chrono::steady_clock;
  void compose(std::uint64_t done, std::uint64_t total);

  std::string table_;
  double startSeconds_;
  Clock::time_point started_;
  Clock::time_point lastText_{};
  std::uint64_t nextPercentAt_ = 0;
  std::string text_;
};

}  // namespace tables
