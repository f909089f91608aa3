/*
 * Builds the progress line of a copy and draws it on the bottom row for each record. show decides
 * whether the cached text must be composed again: on the first call, when done reaches the count
 * of the next percentage, or, at each 256th count, when 100 ms passed since the last composition.
 * Otherwise the cached text is written again unchanged. compose sets the text, its time and the
 * next threshold together, so show depends only on those three.
 */
#include "lib/tables/copy_progress.h"

#include <limits>

#include "lib/text/time_left.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"

namespace tables {

std::string progressText(std::string_view table, std::uint64_t done, std::uint64_t total,
                         const std::string& timeLeft) {
  // With total 0 the percentage is 0 instead of a division by zero.
  std::uint64_t percent = total ? done * 100 / total : 0;
  return "Lendo dados de " + std::string(table) + "... (" + rt::padLeft(std::to_string(percent), 3) +
         "%) tempo restante: " + rt::padRight(timeLeft, 15);
}

BottomRowProgress::BottomRowProgress(std::string table, double startSeconds)
    : table_(std::move(table)), startSeconds_(startSeconds), started_(Clock::now()) {}

void BottomRowProgress::show(std::uint64_t done, std::uint64_t total) {
  constexpr std::uint64_t kRecordsPerClockLook = 256;
  if (text_.empty() || done >= nextPercentAt_ ||
      (done % kRecordsPerClockLook == 0 && Clock::now() - lastText_ >= std::chrono::milliseconds(100)))
    compose(done, total);
  scr::Screen& s = scr::screen();
  s.write(s.maxRow(), 0, text_);
}

void BottomRowProgress::compose(std::uint64_t done, std::uint64_t total) {
  auto now = Clock::now();
  double elapsed = std::chrono::duration<double>(now - started_).count();
  text_ = progressText(table_, done, total,
                       text::estimateTimeLeft(startSeconds_, static_cast<double>(done), static_cast<double>(total),
                                        startSeconds_ + elapsed));
  lastText_ = now;
  // The first count that shows the next percentage: the least n with n * 100 / total above
  // the percentage shown now.
  std::uint64_t percent = total ? done * 100 / total : 0;
  // Least n with n * 100 >= (percent + 1) * total, so a ceiling division. Example: total 7, done 1
  // shows 14%, and (15 * 7 + 99) / 100 = 2, where 2 * 100 / 7 = 28. With total 0 the threshold is
  // never reached and only the clock recomposes.
  nextPercentAt_ = total ? ((percent + 1) * total + 99) / 100 : std::numeric_limits<std::uint64_t>::max();
}

}  // namespace tables
