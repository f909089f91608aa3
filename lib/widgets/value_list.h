// GETVB: a list of labelled values; the user picks a line and edits its value in place.
// A field is {label, variable name, input mask, entry condition text (".t."), validation
// text (".t.")}; the variables are the form values (the run-time variables outside a form).
#pragma once

#include <optional>

#include "platform/runtime/value.h"

namespace widgets {

// True. Esc on the list ends it.
bool valueList(int top, int left, std::optional<int> lines, const rt::Value& fields);

}  // namespace widgets
