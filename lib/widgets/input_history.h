// The history of a text input field (LOCKUPMEMO with its key actions COMBOLOCKUP and
// CLICKCOMBO): the last values typed into a field are kept per user in COOKIE1.SYS under the
// field's variable name followed by 1, 2, ... (1 the most recent), and while the field is
// edited Alt+Down (or a double click on the field) drops down a list of them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace widgets {

inline constexpr const char* kHistoryFile = "COOKIE1.SYS";

struct HistoryRequest {
  std::string message;                      // "" = the default help text
  int entries = 10;
  std::function<bool()> valid;              // none: every value is accepted
  bool rememberLast = false;                // the last value per calling routine and field
  std::string caller;                       // "" = the routine that called LOCKUPMEMO
};

// LOCKUPMEMO, the entry condition of the active field: edits it with its history at hand and
// pushes the key that moves the form on. True.
bool editWithHistory(const HistoryRequest& request);

// The stored history of a variable: trimmed, non-empty, without repeats, most recent first.
std::vector<std::string> readHistory(const std::string& variable, int entries);

// COMBOLOCKUP: drops the list down under the field being edited; nothing without history.
void dropHistory();
// CLICKCOMBO: a double click on the field drops the list.
void clickHistory();

}  // namespace widgets
