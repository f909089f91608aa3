// Hot characters of option texts: the character after a "&" is the option's hot character,
// and the "&" itself is never shown. The radio buttons and check boxes give a text without
// "&" one in front (its first character is then the hot character); menus leave such a text
// without one.
#pragma once

#include <string>
#include <string_view>

namespace widgets {

struct HotText {
  std::string shown;  // the text without its "&"
  int hotAt = -1;     // 0-based position of the hot character in `shown`; -1 when none
  char hot() const { return hotAt >= 0 && hotAt < static_cast<int>(shown.size()) ? shown[hotAt] : '\0'; }
};

// The text as a menu shows it: the first "&" removed, the character after it hot.
HotText splitHot(std::string_view text);
// The same after the widgets' rule: a text without "&" gets one in front.
std::string withHotMark(std::string_view text);

}  // namespace widgets
