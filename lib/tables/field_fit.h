// X_TO_X: a value fitted to a field of the current work area.
#pragma once

#include "platform/runtime/value.h"

namespace tables {

// field: a field name or position. value nil = the field's empty value. Character fields get
// text without line breaks or accents, padded or cut to the length (upper-cased when asked);
// numeric fields CONVERTEVALOR; date fields the date read from the text. Unknown field: value
// unchanged.
rt::Value fitToField(const rt::Value& field, const rt::Value& value = rt::Value(), bool upperCase = false);

}  // namespace tables
