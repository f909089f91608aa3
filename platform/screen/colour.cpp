// Colour strings: parsing "GR*+/B*"-style pairs into attributes and back.
#include "platform/screen/colour.h"

#include <cctype>

namespace scr {

namespace {

// Colour letters in the order of their numbers: N 0 ... W 7.
constexpr std::string_view kLetters[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};

// The colour read from one side of a pair, and whether that side had any text at all.
struct Side {
  int colour = 0;
  bool any = false;
};

// One side of a pair: letters or a number; "+" and "*" are taken out by the caller.
Side parseSide(std::string_view s, bool& underline, bool& inverse, bool& blank) {
  Side side;
  std::string up;
  // Spaces are dropped and letters upper-cased, so " w+ " and "W" read the same; an empty side
  // stays black (0), with any false.
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (up.empty()) return side;
  side.any = true;
  if (std::isdigit(static_cast<unsigned char>(up[0]))) {
    int n = 0;
    for (char c : up) {
      if (!std::isdigit(static_cast<unsigned char>(c))) break;
      n = n * 10 + (c - '0');
      if (n > 255) break;
    }
    // Digits are read until a non-digit or until the value passes 255, and only the low four bits
    // are kept: "15" gives 15, "17" gives 1.
    side.colour = n & 0x0F;
    return side;
  }
  int colour = 0;
  for (char c : up) {
    switch (c) {
      case 'B': colour |= 1; break;
      case 'G': colour |= 2; break;
      case 'R': colour |= 4; break;
      case 'W': colour |= 7; break;
      case 'U': underline = true; break;
      case 'I': inverse = true; break;
      case 'X': blank = true; break;
      default: break;  // N, and letters the console does not know, add nothing
    }
  }
  side.colour = colour;
  return side;
}

}  // namespace

// Any index outside 0-3 reads the unselected slot, and setSlot writes it the same way.
Attr ColourSet::slot(int index) const {
  switch (index) {
    case 0: return standard;
    case 1: return enhanced;
    case 2: return border;
    case 3: return background;
    default: return unselected;
  }
}

void ColourSet::setSlot(int index, Attr a) {
  switch (index) {
    case 0: standard = a; break;
    case 1: enhanced = a; break;
    case 2: border = a; break;
    case 3: background = a; break;
    default: unselected = a; break;
  }
}

std::optional<Attr> parsePair(std::string_view pair) {
  bool bright = false, blink = false, underline = false, inverse = false, blank = false;
  std::string cleaned;
  bool anyText = false;
  for (char c : pair) {
    if (c == '+') bright = true;
    else if (c == '*') blink = true;
    else cleaned += c;
    if (!std::isspace(static_cast<unsigned char>(c))) anyText = true;
  }
  // Only a pair with no text but spaces is empty; "+" or "/" alone is still a pair, and it gives
  // black on black.
  if (!anyText) return std::nullopt;
  auto slash = cleaned.find('/');
  std::string_view fgText = std::string_view(cleaned).substr(0, slash);
  std::string_view bgText = slash == std::string::npos ? std::string_view() : std::string_view(cleaned).substr(slash + 1);
  Side fg = parseSide(fgText, underline, inverse, blank);
  Side bg = parseSide(bgText, underline, inverse, blank);
  int f = fg.colour, b = bg.colour;
  // The overrides run in this order, so inverse wins over underline and blank wins over both.
  // Bright is added last, so "X+" gives 0x08.
  if (underline) f = 1;  // a colour console shows underline as blue
  if (inverse) f = 0, b = 7;
  if (blank) f = 0, b = 0;
  if (bright) f |= 0x08;
  // Only the background's low three bits stay in the background. Its bit 3, which only a number
  // 8-15 can set, becomes the blink bit: "W/9" gives 0x17 | 0x80 = 0x97.
  Attr a = makeAttr(f, b & 0x07);
  if (blink || (b & 0x08)) a |= 0x80;
  return a;
}

ColourSet parseColours(std::string_view text, const ColourSet& base) {
  ColourSet out = base;
  int index = 0;
  std::size_t start = 0;
  // At most five pairs are read, and text after the fifth comma is ignored. An empty pair keeps
  // base's slot, but it still counts toward the five.
  while (index < 5) {
    auto comma = text.find(',', start);
    std::string_view pair = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (auto a = parsePair(pair)) out.setSlot(index, *a);
    ++index;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

Attr colourAttr(std::string_view text, Attr dflt) {
  auto comma = text.find(',');
  auto a = parsePair(text.substr(0, comma));
  return a ? *a : dflt;
}

std::string pairText(Attr a) {
  // "+" follows the foreground and "*" the background, and parsePair reads each of these forms
  // back to the same byte.
  std::string s(kLetters[a & 0x07]);
  if (a & 0x08) s += '+';
  s += '/';
  s += kLetters[(a >> 4) & 0x07];
  if (a & 0x80) s += '*';
  return s;
}

std::string colourText(const ColourSet& colours) {
  std::string s;
  for (int i = 0; i < 5; ++i) {
    if (i) s += ',';
    s += pairText(colours.slot(i));
  }
  return s;
}

Attr swapped(Attr a) {
  int f = foregroundOf(a);
  // Because the blink bit comes across as bit 3, it becomes the new foreground's bright bit, and
  // the old bright bit becomes blink: W+/B (0x1F) becomes 0xF1, "B/W*".
  int b = backgroundOf(a);  // includes the blink bit as bit 3
  return makeAttr(b, f);
}

}  // namespace scr
