/*
 * Checks the scroll bar against a real Browse over numbered in-memory records, reading the bar's
 * column back from a memory screen backend. Each case fixes the count, the record on the first row
 * and the current record, so the position, the count and the current row are all known.
 */
#include "platform/screen/browse_scroll_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/screen/screen.h"

namespace scr {
namespace {

// Records 1..n known by number; the position is the record's.
struct Records {
  long long n = 0;
  long long pos = 1;
  BrowseSource source() {
    BrowseSource s;
    s.skip = [this](long long k) {
      // Clamped to 1..max(1, n). Returns the distance actually moved, which is shorter than k at
      // either end.
      long long to = std::clamp(pos + k, 1LL, std::max(1LL, n));
      long long moved = to - pos;
      pos = to;
      return moved;
    };
    s.goTop = [this] { pos = 1; };
    s.goBottom = [this] { pos = std::max(1LL, n); };
    s.empty = [this] { return n == 0; };
    s.position = [this] { return pos; };
    s.count = [this] { return n; };
    return s;
  }
};

constexpr int kBarColumn = 31;

struct ScrollBarTest : ::testing::Test {
  Records recs;
  void SetUp() override { screen().reset(std::make_unique<MemoryBackend>()); }
  void TearDown() override { screen().reset(std::make_unique<MemoryBackend>()); }
  // A browse of 10 data rows (rows 1 to 10, no heading) with the record `first` on its first
  // row, moved down to the record `current`.
  std::unique_ptr<Browse> browseAt(long long n, long long first, long long current) {
    recs.n = n;
    recs.pos = first;
    auto b = std::make_unique<Browse>(1, 0, 10, 30, recs.source());
    b->addColumn({"", [this] { return rt::Value(recs.pos); }, "9999", 0, ""});
    b->stabilise();
    // The cases keep current - first under 10, so every down stays inside the window and the
    // current row ends at current - first + 1.
    while (recs.pos < current) {
      b->down();
      b->stabilise();
    }
    return b;
  }
  // The bar's column from row 1 to row 10.
  std::string bar() const {
    std::string s;
    for (int r = 1; r <= 10; ++r) s += screen().cell(r, kBarColumn).ch;
    return s;
  }
};

TEST_F(ScrollBarTest, TheThumbAndArrowsFollowThePosition) {
  const std::string T(1, kScrollTrack), M(1, kScrollThumb);
  struct Case {
    const char* name;
    long long count, first, current;
    std::string bar;
  } cases[] = {
      // 100 records, record 50 on row 5: the thumb on top + 5, records above and below.
      {"the middle", 100, 46, 50, "^" + T + T + T + T + M + T + T + T + "v"},
      {"the first record on the first row", 100, 1, 1, " " + M + T + T + T + T + T + T + T + "v"},
      {"the last record on the last row", 100, 91, 100, "^" + T + T + T + T + T + T + T + M + " "},
      {"all records in view", 8, 1, 3, " " + T + T + M + T + T + T + T + T + " "},
  };
  // For 8 records with current 3 on row 3: no arrow above (3 - 3 = 0), none below ((8 - 3) - (10 -
  // 3) < 0), and the thumb at top + 3 (10 × 3/8 = 3.75).
  for (const Case& c : cases) {
    auto b = browseAt(c.count, c.first, c.current);
    ASSERT_EQ(b->rowPos(), static_cast<int>(c.current - c.first + 1)) << c.name;
    drawScrollBar(*b, kBarColumn, 0x1F);
    EXPECT_EQ(bar(), c.bar) << c.name;
    EXPECT_EQ(screen().cell(1, kBarColumn).attr, 0x1F) << c.name;
  }
}

TEST_F(ScrollBarTest, AMovedThumbLeavesNothingBehind) {
  auto b = browseAt(100, 46, 50);
  drawScrollBar(*b, kBarColumn, 0x07);
  b->goBottom();
  b->stabilise();
  // After the jump to the last record the old thumb row is track again, and only the new thumb
  // shows.
  drawScrollBar(*b, kBarColumn, 0x07);
  const std::string T(1, kScrollTrack), M(1, kScrollThumb);
  EXPECT_EQ(bar(), "^" + T + T + T + T + T + T + T + M + " ");
}

TEST_F(ScrollBarTest, WithoutACountOnlyTheTrackShows) {
  recs.n = 5;
  BrowseSource s = recs.source();
  s.count = nullptr;
  s.position = nullptr;
  Browse b(1, 0, 10, 30, s);
  b.addColumn({"", [this] { return rt::Value(recs.pos); }, "9", 0, ""});
  b.stabilise();
  drawScrollBar(b, kBarColumn, 0x07);
  // Without count and position the count is taken as 0: blank arrow rows, the track on rows 2 to 9
  // and no thumb.
  EXPECT_EQ(bar(), " " + std::string(8, kScrollTrack) + " ");
}

}  // namespace
}  // namespace scr
