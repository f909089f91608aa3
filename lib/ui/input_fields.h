// The one-field input window and the small helpers of input fields (module DUZAZERO):
// GET_WINDOW, SN, LARGURA, GETVAR, GETPOS, VALIDAGET and READUPDATED. They work on the console's forms
// (platform/screen/form.h): the active field of the innermost read is the one they look at.
#pragma once

#include <optional>
#include <string>

#include "platform/runtime/value.h"

namespace ui {

struct InputWindowRequest {
  std::string title;
  rt::Value initial;                  // its kind is the value's kind; nil edits as 10 blanks
  std::string picture;                // "" = upper case, scrolling in the window's width
  std::optional<int> row;             // none = last row / 2 (12)
  std::optional<int> left;            // none = centred on the value's width
  bool keepTrailingBlanks = false;    // a text result keeps its trailing blanks
  bool allowEmpty = true;             // false: the field cannot be left empty
  bool lookup = false;                // the history of typed values (LOCKUPMEMO) when linked
  bool arrowsLeave = false;           // Up and Down leave the field (SET EXIT)
};

// GET_WINDOW: edits one value in a small framed window and returns it as edited (Esc gives
// the initial value). The field edits the run-time variable XVARIAVEL, whose previous value
// is put back afterwards.
rt::Value inputWindow(const InputWindowRequest& request);

// SN: validation of a one-letter yes/no field: "S" writes "Sim" and "N" writes "Nâo" one
// column left of the cursor, in CCORSAY when LCONFCOR is true, else in `colour`; true then,
// false for any other value.
bool yesNoField(const std::string& colour = "B/W");

// LARGURA: the display width of what the expression text gives (mode "D": its decimals).
int displayWidth(const std::string& expression, const std::string& mode = "");

// GETVAR: the active field's variable name in upper case, a leading "G" turned into "C".
std::string activeCodeVariable();

// GETPOS: the 1-based position of the field whose variable is `name` (any case) in the
// active form; 0 when none.
int fieldPosition(const std::string& name);

// VALIDAGET: the condition; when false, the message is shown in the alert box first.
bool validateField(bool condition, const std::string& message);

// READUPDATED: records the value of each field's variable (by name), reads the form made of the
// list's input fields (GET objects, platform/screen/field_objects.h), and tells whether any
// variable now differs from what was recorded. The caller's list is then emptied: `list`
// becomes a new empty list when `byReference` (READUPDATED(@aList)). A list passed otherwise
// cannot be emptied: the alert "Erro de Sintax;A variavel deve ser passada por referencia"
// comes first, and the read goes on with it.
bool readUpdated(rt::Value& list, bool byReference);

}  // namespace ui
