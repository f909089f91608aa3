/*
 * Writes the label and the whole percentage on the last row, only when that percentage changes.
 */
#include "lib/transfer/percent_line.h"

#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"

namespace transfer {

PercentLine::PercentLine(std::string label, int column) : label_(std::move(label)), column_(column) {}

void PercentLine::show(std::uint64_t done, std::uint64_t total) {
  // Done is capped at total, and an empty total counts as finished: 421 of 1000 gives 42, and 5 of
  // 0 gives 100.
  const int percent = total == 0 ? 100 : static_cast<int>(std::min<std::uint64_t>(done, total) * 100 / total);
  if (percent == shown_) return;
  shown_ = percent;
  scr::Screen& s = scr::screen();
  const std::string text = label_ + std::to_string(percent) + "%";
  if (auto colour = rt::variables().getIf("CCORAVISO", 'C'))
    s.write(s.maxRow(), column_, text, colour->text());
  else
    s.write(s.maxRow(), column_, text);
}

}  // namespace transfer
