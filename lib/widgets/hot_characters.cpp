/*
 * Removes the hot-character mark from option texts and adds one in front where the widgets' rule
 * asks for it.
 */
#include "lib/widgets/hot_characters.h"

namespace widgets {

HotText splitHot(std::string_view text) {
  HotText h;
  std::size_t amp = text.find('&');
  if (amp == std::string_view::npos) {
    h.shown = std::string(text);
    return h;
  }
  h.shown = std::string(text.substr(0, amp)) + std::string(text.substr(amp + 1));
  // A trailing "&" leaves no hot character: "Sai&" shows "Sai" with hotAt -1.
  if (amp < h.shown.size()) h.hotAt = static_cast<int>(amp);
  return h;
}

std::string withHotMark(std::string_view text) {
  return text.find('&') == std::string_view::npos ? "&" + std::string(text) : std::string(text);
}

}  // namespace widgets
