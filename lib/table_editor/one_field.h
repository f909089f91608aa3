// One input field read at a place of the screen, over a value of its own (not a run-time
// variable): the cell editor and the maintenance dialogs ask one value at a time this way.
#pragma once

#include <functional>
#include <string>

#include "platform/runtime/value.h"

namespace tabedit {

struct OneFieldRead {
  rt::Value value;       // as edited (the initial value after Esc)
  bool escaped = false;  // ended by Esc
  bool changed = false;  // the value differs from the initial one
  int exitKey = 0;
};

// Reads the field at (row, col) with `picture` and `colour` ("" the current colours). The
// validation, when given, keeps the cursor in the field while it answers false.
OneFieldRead readOneField(int row, int col, const rt::Value& initial, const std::string& picture,
                          const std::string& colour = "", std::function<bool(const rt::Value&)> valid = {});

}  // namespace tabedit
