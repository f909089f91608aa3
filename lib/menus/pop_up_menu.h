// Pop-up menus (POPMENU) and the hot characters they give their options (ECOMERCIAL).
// An option is a text or {text, enabled, hot position, action}; the action is an expression
// text or a block that receives the option's number. The last choice may be remembered under
// the key POPMENU of the settings file (one key for all pop-up menus of the program).
#pragma once

#include <optional>

#include "platform/runtime/value.h"

namespace menus {

// ECOMERCIAL: marks a hot character in every option that has none: the first character of
// its text not yet taken (blank and "-" are taken from the start, the letters already marked
// are taken first); a character free only in the text's last position, or none, leaves the
// option without one. Changes the list in place.
void markHotCharacters(rt::Value& options);

struct PopMenuRequest {
  rt::Value options;
  std::optional<int> top, left, bottom, right;  // none: the cursor row / MENUGERAL's defaults
  bool remember = false;
  int current = 1;
  bool restore = false;
};

// POPMENU: the chosen option's number, 0 when none.
int popUpMenu(const PopMenuRequest& request);

}  // namespace menus
