// Pull-down menus (MENUGERAL with MOSTRAITENS, HABILITAMENU and CONTRTECLAS).
//
// A menu item is {text, enabled, hot position, routine name}. The text may hold "&" before its
// hot character. Enabled is a logical or a block giving one. The routine name is the routine
// the item stands for: an item naming a routine this program does not link is shown and
// treated as disabled, so that choosing it can never end the run with an undefined routine;
// an empty name leaves the decision to the enabled value. An item whose trimmed text is "-"
// is a separator. Moving past either end wraps when the console's wrap setting is on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace menus {

struct MenuItem {
  std::string text;      // without its "&"
  rt::Value enabled{true};
  int hotAt = -1;        // 0-based position of the hot character in `text`; -1 none
  std::string routine;   // "" = none
};

// Items from the list form; a text with "&" gives its hot position when the item has none.
std::vector<MenuItem> menuItems(const rt::Value& list);

// HABILITAMENU: a block's result, else the value as a logical (true when not logical).
bool enabledValue(const rt::Value& enabled);
// Whether the item can be chosen: its enabled value true and its routine linked or not named.
bool itemEnabled(const MenuItem& item);
bool isSeparator(const MenuItem& item);

struct MenuRequest {
  int top = 2;
  std::optional<int> left;     // none: the cursor column
  std::optional<int> bottom;   // none: top + item count + 1
  std::optional<int> right;    // none: left + first text length + 1
  std::vector<MenuItem> items;
  int current = 1;
  bool restore = false;
};

// MENUGERAL: the chosen item's number; 0 when left without a choice (the last key tells how).
int pullDownMenu(const MenuRequest& request);

}  // namespace menus
