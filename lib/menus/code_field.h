// PADX: the validation that fills a code field to its width ("12    " -> "000012").
#pragma once

#include <optional>
#include <string>

namespace menus {

struct CodeFill {
  bool allowEmpty = true;
  char fill = '0';
  std::string side = "E";       // E fills on the left, C centres, D fills on the right
  std::string variable;         // "" = the active field's
  bool emptyIsValid = false;    // an empty value is accepted as it is
  std::optional<int> width;     // none: the variable's length
};

// True when the value is accepted (and filled); false for an empty value that is not allowed.
bool fillCodeField(const CodeFill& request);

}  // namespace menus
