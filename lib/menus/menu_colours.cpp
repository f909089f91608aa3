/*
 * Picks menu colours from the LCONFCOR scheme variables, falling back to the caller's fixed colour
 * when the scheme is off or the entry is unset.
 */
#include "lib/menus/menu_colours.h"

#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/colour.h"

namespace menus {

namespace {

bool schemeOn() {
  // Only a logical LCONFCOR holding true turns the scheme on.
  auto v = rt::variables().getIf("LCONFCOR", 'L');
  return v && v->logical();
}

std::optional<std::string> entry(std::string_view name) {
  auto v = rt::variables().getIf(name, 'C');
  // A variable of another type, or one holding only blanks, counts as unset and leads to the
  // fallback.
  if (v && !rt::alltrim(v->text()).empty()) return v->text();
  return std::nullopt;
}

}  // namespace

std::string menuColour(std::string_view name, std::string_view fallback) {
  if (schemeOn())
    if (auto e = entry(name)) return *e;
  return std::string(fallback);
}

std::string reversedColour(std::string_view name, std::string_view fallback) {
  if (schemeOn())
    if (auto e = entry(name)) return scr::pairText(scr::swapped(scr::colourAttr(*e)));
  return std::string(fallback);
}

}  // namespace menus
