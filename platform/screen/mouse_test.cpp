// Mouse events read from xterm reports: where each happened, double clicks, the wheel, and
// the event mask; and the clipboard text.
#include <gtest/gtest.h>

#include "platform/runtime/cp850_literal.h"
#include "platform/screen/screen_test_fixture.h"

namespace scr {
namespace {

// An xterm SGR report of button `b` at screen cell (row, col); press unless `release`.
std::string report(int b, int row, int col, bool release = false) {
  return "\x1b[<" + std::to_string(b) + ";" + std::to_string(col + 1) + ";" + std::to_string(row + 1) + (release ? "m" : "M");
}

struct Event {
  int key, row, col;
  bool operator==(const Event&) const = default;
};

TEST_F(ScreenTest, MouseEventsKeepTheirOwnPlace) {
  screen->setEventMask(mask::kAll);
  mem->feed(report(0, 3, 4) + report(0, 3, 4, true) + report(0, 3, 4) + report(2, 9, 70) + report(64, 1, 1) +
            report(65, 2, 2) + report(0, 3, 5));
  std::vector<Event> got;
  for (int i = 0; i < 7; ++i) {
    int k = screen->inkey(0.0);
    got.push_back({k, screen->mouseRow(), screen->mouseCol()});
  }
  EXPECT_EQ(got, (std::vector<Event>{{key::kLeftDown, 3, 4},
                                     {key::kLeftUp, 3, 4},
                                     {key::kLeftDoubleClick, 3, 4},
                                     {key::kRightDown, 9, 70},
                                     {key::kWheelForward, 1, 1},
                                     {key::kWheelBackward, 2, 2},
                                     {key::kLeftDown, 3, 5}}));
}

TEST_F(ScreenTest, ASlowSecondPressIsNotADoubleClick) {
  screen->setEventMask(mask::kAll);
  mem->feed(report(0, 3, 4));
  EXPECT_EQ(screen->inkey(0.0), key::kLeftDown);
  mem->advance(600);
  mem->feed(report(0, 3, 4));
  EXPECT_EQ(screen->inkey(0.0), key::kLeftDown);
  mem->feed(report(0, 3, 4));  // at once: the pair is a double click
  EXPECT_EQ(screen->inkey(0.0), key::kLeftDoubleClick);
}

TEST_F(ScreenTest, MouseEventsOutsideTheMaskAreSkippedWithTheirPlaces) {
  mem->feed(report(0, 3, 4) + "a" + report(0, 7, 8));
  EXPECT_EQ(screen->nextKey(), 'a');  // the press before it is dropped by the keyboard mask
  EXPECT_EQ(screen->inkey(0.0), 'a');
  screen->setEventMask(mask::kAll);
  EXPECT_EQ(screen->inkey(0.0), key::kLeftDown);
  EXPECT_EQ(screen->mouseRow(), 7);
  EXPECT_EQ(screen->mouseCol(), 8);
}

}  // namespace
}  // namespace scr

namespace scr {
namespace {

TEST_F(ScreenTest, ClipboardTextStaysInTheProcessAndGoesToTheDevice) {
  EXPECT_EQ(screen->clipboard(), "");
  screen->setClipboard("Descrição"_cp850.str());
  EXPECT_EQ(screen->clipboard(), "Descrição"_cp850.str());
  EXPECT_EQ(mem->clipboardSent(), "Descrição"_cp850.str());
}

}  // namespace
}  // namespace scr
