/*
 * Checks the pair parser against known bytes, the laying of a colour string over a base set and
 * reading of its first pair, and the round trip from each of the 256 attributes to its text and
 * back.
 */
#include "platform/screen/colour.h"

#include <gtest/gtest.h>

namespace scr {
namespace {

TEST(ColourPair, ParsesToAttributes) {
  // Worked example: GR*+/B* is brown 6 plus bright 8 on blue 1, with the blink bit 0x80 set, which
  // gives 0x9E. "I" gives N/W and "X" gives N/N, whatever letters are around them.
  struct Case {
    const char* text;
    int attr;  // -1: empty pair
  } cases[] = {
      {"W/N", 0x07},     {"W+/N", 0x0F},   {"N/W", 0x70},  {"GR*+/B*", 0x9E}, {"GR+/B", 0x1E},
      {"w/b", 0x17},     {"BG/RB", 0x53},  {"N+/N", 0x08}, {"W/N*", 0x87},    {"15/1", 0x1F},
      {"W+/R", 0x4F},    {"B/GR*", 0xE1},  {"I", 0x70},    {"X", 0x00},       {"W", 0x07},
      {"/B", 0x10},      {" W+ / B ", 0x1F}, {"", -1},     {"  ", -1},        {"RB+/G", 0x2D},
  };
  for (const auto& c : cases) {
    auto a = parsePair(c.text);
    if (c.attr < 0) {
      EXPECT_FALSE(a.has_value()) << c.text;
    } else {
      ASSERT_TRUE(a.has_value()) << c.text;
      EXPECT_EQ(*a, c.attr) << c.text;
    }
  }
}

TEST(ColourString, EmptyPairsKeepTheirSlot) {
  ColourSet base;
  ColourSet s = parseColours("N/W,W/N,,,N/BG", base);
  EXPECT_EQ(s.standard, 0x70);
  EXPECT_EQ(s.enhanced, 0x07);
  EXPECT_EQ(s.border, base.border);
  EXPECT_EQ(s.background, base.background);
  EXPECT_EQ(s.unselected, 0x30);
  EXPECT_EQ(colourAttr("GR+/B,W/N"), 0x1E);
  EXPECT_EQ(colourAttr("", 0x4F), 0x4F);
}

TEST(ColourString, TextFormsRoundTrip) {
  // Every byte, including those with bright and blink bits, must come back unchanged from its own
  // text.
  for (int a = 0; a < 256; ++a) {
    auto back = parsePair(pairText(static_cast<Attr>(a)));
    ASSERT_TRUE(back.has_value()) << pairText(static_cast<Attr>(a));
    EXPECT_EQ(*back, a) << pairText(static_cast<Attr>(a));
  }
  EXPECT_EQ(colourText(ColourSet{}), "W/N,N/W,N/N,N/N,N/W");
  EXPECT_EQ(pairText(swapped(*parsePair("W/B"))), "B/W");
  EXPECT_EQ(pairText(swapped(*parsePair("W+/B"))), "B/W*");
}

}  // namespace
}  // namespace scr
