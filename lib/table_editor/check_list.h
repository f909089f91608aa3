// CHECK_BOX2: a scrolling check list in a window, browsed with the table editor (CTRLDBEDIT). An option is {label, marked, information
// text}; Space (or a double click) marks and unmarks the current option, Tab or Esc ends, and
// the new states are written back into the options.
#pragma once

#include <optional>
#include <string>

#include "platform/runtime/value.h"

namespace tabedit {

struct CheckListRequest {
  rt::Value options;         // changed in place
  std::string title;
  std::optional<int> top;    // none: centred, at least row 2
  std::optional<int> left;   // none: centred
};

void checkList(const CheckListRequest& request);

}  // namespace tabedit
