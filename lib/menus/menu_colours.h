// The colours of the menus and the main screen: with LCONFCOR true the scheme's entry (when
// set) is used, otherwise the menu's own fallback; a reversed colour is derived from the
// scheme's entry only when LCONFCOR is true.
#pragma once

#include <string>
#include <string_view>

namespace menus {

std::string menuColour(std::string_view entry, std::string_view fallback);
// The entry's first pair with foreground and background swapped when LCONFCOR is true and
// the entry is set; the fixed fallback otherwise.
std::string reversedColour(std::string_view entry, std::string_view fallback);

}  // namespace menus
