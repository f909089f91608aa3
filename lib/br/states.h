// The 27 Brazilian federative units with their names and capitals (INFOUFBRASIL), texts in code
// page 850.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace br {

struct FederativeUnit {
  std::string_view code;     // "SP"
  std::string name;          // "São Paulo"
  std::string capital;
};

inline constexpr std::size_t kFederativeUnits = 27;
std::span<const FederativeUnit> federativeUnits();

// The unit whose code equals `code` exactly (case counts: "sp" is not found).
const FederativeUnit* findFederativeUnit(std::string_view code);

// INFOUFBRASIL: {name, capital}, or an empty list for an unknown code.
rt::Value federativeUnitInfo(std::string_view code);

}  // namespace br
