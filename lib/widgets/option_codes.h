// RETELEM: the text of an option from its code (a number, decimal text, or a list of codes).
#pragma once

#include "platform/runtime/value.h"

namespace widgets {

// The default result is blanks as long as the template item (1-based), or "" when trimming;
// a code from 1 to the item count gives that item (trimmed when asked); a list of codes gives
// the default followed by the texts of every code, with ", " between them.
rt::Value optionForCode(const rt::Value& items, const rt::Value& code, int templateItem = 1, bool trim = false);

}  // namespace widgets
