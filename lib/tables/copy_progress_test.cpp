// The copy's bottom-row progress: every record shows the percentage done, whatever the total.
#include "lib/tables/copy_progress.h"

#include <gtest/gtest.h>

#include "platform/runtime/date.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"

namespace tables {
namespace {

int shownPercent() {
  const std::string row = scr::screen().rowText(scr::screen().maxRow());
  const std::size_t open = row.find("... (");
  const std::size_t percent = row.find("%)");
  if (open == std::string::npos || percent == std::string::npos) return -1;
  return std::stoi(row.substr(open + 5, percent - open - 5));
}

TEST(BottomRowProgress, EveryRecordShowsItsPercentage) {
  scr::screen().reset(std::make_unique<scr::MemoryBackend>());
  for (std::uint64_t total : {1u, 3u, 7u, 99u, 200u, 1001u}) {
    BottomRowProgress progress("RIITEM", rt::secondsSinceMidnight());
    for (std::uint64_t done = 1; done <= total; ++done) {
      progress.show(done, total);
      ASSERT_EQ(shownPercent(), static_cast<int>(done * 100 / total)) << done << " of " << total;
    }
  }
  EXPECT_EQ(scr::screen().rowText(scr::screen().maxRow()).substr(0, 30), "Lendo dados de RIITEM... (100%");
}

// The whole bottom row: the percentage right-aligned in three, then the time left padded or cut
// to exactly 15 characters.
TEST(BottomRowProgress, TheWholeRowWithItsTimeLeft) {
  struct Case {
    std::uint64_t done, total;
    std::string timeLeft, row;
  } cases[] = {
      {1, 100, "16 Minutos", "Lendo dados de RIITEM... (  1%) tempo restante: 16 Minutos     "},
      {50, 100, "1 Minuto e 39 Segundos", "Lendo dados de RIITEM... ( 50%) tempo restante: 1 Minuto e 39 S"},
      {7, 7, "", "Lendo dados de RIITEM... (100%) tempo restante:                "},
  };
  for (const Case& c : cases) EXPECT_EQ(progressText("RIITEM", c.done, c.total, c.timeLeft), c.row) << c.timeLeft;

  // On the screen, the bottom row from column 0, the rest of the row blank.
  scr::screen().reset(std::make_unique<scr::MemoryBackend>());
  BottomRowProgress progress("RIITEM", rt::secondsSinceMidnight());
  progress.show(7, 7);
  EXPECT_EQ(scr::screen().rowText(scr::screen().maxRow()),
            rt::padRight("Lendo dados de RIITEM... (100%) tempo restante: " + std::string(15, ' '), 80));
}

}  // namespace
}  // namespace tables
