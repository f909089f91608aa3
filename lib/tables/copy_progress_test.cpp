// The copy's bottom-row progress: every record shows the percentage done, whatever the total.
#include "lib/tables/copy_progress.h"

#include <gtest/gtest.h>

#include "platform/runtime/date.h"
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

}  // namespace
}  // namespace tables
