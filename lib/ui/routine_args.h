// Arguments of the dialog routines called by name.
#pragma once

#include <optional>

#include "platform/runtime/value.h"

namespace ui {

// A screen position or size given as a number; nullopt for nil or another kind (the routine
// then works out its own, such as a place beside the cursor).
inline std::optional<int> optionalInt(const rt::Value& v) {
  if (v.isNumber()) return static_cast<int>(v.asInt());
  return std::nullopt;
}

}  // namespace ui
