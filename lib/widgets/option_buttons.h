// Radio buttons and check boxes drawn straight on the screen (RADIO_BUTTON, CHECK_BOX), and
// the bit masks of option lists (SETAOPCOES, SETAVALOP): option i (from 1) is worth 2^(i-1),
// a mask is the sum of the worth of the marked options.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace widgets {

struct RadioRequest {
  std::optional<int> row, col;  // none: the cursor's position
  std::vector<std::string> options;
  bool horizontal = false;
  int selected = 1;
  bool wrap = true;
  std::optional<int> step;      // none: 1 row vertically, 5 columns horizontally
};

// RADIO_BUTTON: the selected option's number (Esc too leaves with the selection).
int radioButtons(const RadioRequest& request);

struct CheckBoxRequest {
  std::optional<int> row, col;  // none: centred
  rt::Value options;            // list of {text, marked, action routine name}; changed in place
  bool horizontal = false;
  bool wrap = true;
  std::optional<std::string> title;
  bool noShadow = false;
  bool remember = false;        // states kept per user in the settings
  std::optional<long long> mask;  // initial states as a bit mask
  std::string caller;           // the routine the remembered states are keyed by ("" = the caller's)
};

// CHECK_BOX: true; the states are in the options list.
bool checkBoxes(const CheckBoxRequest& request);

// SETAOPCOES: marks the options of the mask (a list of rows, the flag in `column`, or a list of
// logicals).
void applyMask(rt::Value& options, long long mask, int column = 2);
// SETAVALOP: the mask of the marked options.
long long maskOf(const rt::Value& options, int column = 2);

}  // namespace widgets
