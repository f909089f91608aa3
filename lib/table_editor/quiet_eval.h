// Evaluating a browse column's expression without the error handler's dialog: a column is
// drawn for every row shown, so a failing expression would otherwise bring the same dialog
// back at each row. A failure comes back as a flag and the record's description.
#pragma once

#include <string>

#include "platform/expr/expr.h"
#include "platform/runtime/value.h"

namespace tabedit {

struct QuietValue {
  rt::Value value;        // nil after a failure
  bool failed = false;
  std::string failure;    // the failure's one-line summary
};

// Evaluates `expression` with work area `area` selected (0: the current one); the selection is
// put back. A division by zero gives 0, as the system's handler answers it.
QuietValue evaluateQuietly(const expr::Expression& expression, int area = 0);

// Same as two values compared as the editor needs it: same kind and same contents.
bool sameValue(const rt::Value& a, const rt::Value& b);

}  // namespace tabedit
