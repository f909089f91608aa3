// The drop-down choice field (LIST_BOX with its key routine FCT_ACH) and ELEM_ACH.
//
// LIST_BOX is the entry condition of an input field. The field edits a display variable whose
// name begins with G (gUsarProxy); the chosen item's 1-based position is kept as decimal
// digits in the code variable, named with C in place of the G (cUsarProxy), and the items,
// when not passed, are the list variable named with "a" in place of the G (aUsarProxy). A
// field whose name does not begin with G keeps display and code in its one variable.
//
// On entry the field shows its current choice with a down-triangle after it; Alt+Down,
// Ctrl+Down, Space or a click on the field open the list (a field whose code is empty opens
// it at once). After the choice it pushes the key that moves the form on, and leaves the key
// read last in the form value NTECLA2.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace widgets {

struct ListBoxRequest {
  rt::Value items;                    // texts or rows (lists); nil: the list variable
  std::optional<int> row, col;        // none: the active field's position
  std::optional<int> width;           // none: the length of the first item
  rt::Value enabled;                  // a list of logicals, or true (all)
  std::optional<int> helpVariant;     // none: nTelaAtual when a number, else 1
  std::optional<int> listTop;         // none: the row
  std::string question;               // "" = none
  int lines = 5;
  std::optional<int> column;          // of a row to show; none = all
  int defaultPosition = 1;
};

// LIST_BOX: true, or false when no item is enabled.
bool listBox(const ListBoxRequest& request);

// The item texts LIST_BOX shows: rows become their elements' texts joined by "-", or the one
// element of `column` (1-based); all padded with blanks to the longest.
std::vector<std::string> choiceTexts(const rt::Value& items, std::optional<int> column = std::nullopt);

// The help line of each variant (1, 2, 3, any other).
std::string choiceHelp(int variant);

// FCT_ACH for the list of the innermost LIST_BOX (mode, current item, row within the list).
int choiceKeyRoutine(int mode, int current, int row);

// ELEM_ACH: the first item whose trimmed text begins with the key's first letter (either case),
// else 1.
int firstItemWithLetter(const std::vector<std::string>& items, const std::string& key);

}  // namespace widgets
