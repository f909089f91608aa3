// Colour strings and colour attributes of the text console.
//
// An attribute is one byte: bits 0-3 the foreground (bit 3 = bright, "+"), bits 4-6 the
// background, bit 7 the blink bit ("*"), which this console shows as a bright background.
// A colour string is up to five pairs separated by commas, in this order: standard, enhanced,
// border, background, unselected ("N/W,W+/N", "GR*+/B*", "N/W,W/N,,,N/BG"). A pair is
// foreground "/" background, each a colour letter group or a number 0-15:
//   N 0 black, B 1 blue, G 2 green, BG 3 cyan, R 4 red, RB 5 magenta, GR 6 brown, W 7 white;
//   "+" anywhere in the pair sets the bright bit, "*" anywhere sets the blink bit; "I" is
//   inverse (N/W), "X" blank (N/N), "U" underline (shown as blue on a colour console).
// Letters are case-insensitive; a missing side is N. An empty pair leaves that slot as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace scr {

using Attr = std::uint8_t;

inline constexpr Attr kDefaultAttr = 0x07;  // W/N
inline constexpr Attr kShadowAttr = 0x08;   // N+/N: what a drop shadow gives the cells it covers

constexpr Attr makeAttr(int foreground, int background) {
  return static_cast<Attr>((foreground & 0x0F) | ((background & 0x0F) << 4));
}
constexpr int foregroundOf(Attr a) { return a & 0x0F; }
constexpr int backgroundOf(Attr a) { return (a >> 4) & 0x0F; }

// The five colours of a colour string.
struct ColourSet {
  Attr standard = 0x07;    // W/N
  Attr enhanced = 0x70;    // N/W
  Attr border = 0x00;      // N/N
  Attr background = 0x00;  // N/N
  Attr unselected = 0x70;  // N/W

  Attr slot(int index) const;  // 0..4 in the order above
  void setSlot(int index, Attr a);
  bool operator==(const ColourSet&) const = default;
};

// The attribute of one pair ("W+/B"); nullopt for an empty or blank pair.
std::optional<Attr> parsePair(std::string_view pair);
// A colour string laid over `base`: each non-empty pair replaces its slot.
ColourSet parseColours(std::string_view text, const ColourSet& base = ColourSet{});
// The attribute of a colour string's first pair (its standard colour); `dflt` when empty.
Attr colourAttr(std::string_view text, Attr dflt = kDefaultAttr);

// Text forms, as SetColor() reports them: "W+/B", "GR*+/B" (the blink bit shown on the
// background side), and all five pairs joined by commas.
std::string pairText(Attr a);
std::string colourText(const ColourSet& colours);

// The same colours with foreground and background swapped ("W/B" becomes "B/W"); the
// bright and blink bits swap with them.
Attr swapped(Attr a);

}  // namespace scr
