// Input fields and forms: a form is a list of input fields over named values.
//
// Each field knows its position, the name of the variable it edits, its picture (see
// edit_buffer.h), an entry condition (WHEN) and a validation (VALID), its colours and whether
// its input is hidden. The values live in the form's variable table (FormVariables): the
// form reads a field's value by name when the cursor enters it and assigns it back by name
// when the cursor leaves it changed. The default table is the run-time variables, which
// expression texts (entry conditions and validations given as text) read as well.
//
// The read: fields are shown in their unselected colour, the active one in its selected
// colour with the cursor in it. Keys:
//   characters        typed at the cursor (inserting or overwriting: SET INSERT, Ins toggles
//                     it and the cursor shape shows it); typing past the last position
//                     leaves the field as Enter does, unless SET CONFIRM is on
//   Home End Left Right BackSpace Del   edit the buffer; Ctrl+Y blanks from the cursor to
//                     the end; Ctrl+U puts the buffer back as it was
//   Enter             next field; on the last field it ends the read
//   Down Tab / Up Shift+Tab   next / previous field; beyond the last or the first field they
//                     end the read only when SET EXIT is on (the "exit at the field's edge"
//                     setting), else the cursor stays
//   Ctrl+Home         the first field
//   PgUp PgDn Ctrl+W  end the read, keeping the values
//   Esc               ends the read; the active field's changes are dropped (SET ESCAPE)
// Leaving a field by any key but Esc assigns its value when it changed (a date that does not
// exist keeps the cursor in the field), then runs the validation: false keeps the cursor
// in the field. Entering a field runs its entry condition: false skips the field in the
// direction of the move. Keys an entry condition pushes are read by the field as if typed
// (a drop-down list pushes the key that moves the form on). Hot keys run during every wait
// of the read, and their action is given the active field's variable name.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"
#include "platform/screen/edit_buffer.h"

namespace scr {

class Form;
struct Field;

// The named values a form edits. Names are compared without regard to case.
class FormVariables {
 public:
  virtual ~FormVariables() = default;
  virtual rt::Value get(std::string_view name) const = 0;
  virtual void set(std::string_view name, rt::Value value) = 0;
};

// The run-time variables (rt::variables()): the default table of every form.
FormVariables& runtimeVariables();

// An entry condition or a validation: a C++ callable, a block value (called without
// arguments) or an expression text (compiled when first used, evaluated each time). No
// condition counts as true, and so does a result that is not a logical.
class FieldCheck {
 public:
  using Fn = std::function<bool(Form&, Field&)>;
  FieldCheck() = default;
  FieldCheck(Fn fn) : fn_(std::move(fn)) {}
  static FieldCheck expression(std::string text);
  static FieldCheck block(rt::Value block);

  explicit operator bool() const { return static_cast<bool>(fn_); }
  bool run(Form& form, Field& field) const { return !fn_ || fn_(form, field); }
  // The expression text for an expression condition, else "".
  const std::string& text() const { return text_; }

 private:
  Fn fn_;
  std::string text_;
};

struct Field {
  int row = 0;
  int col = 0;
  std::string name;     // the variable it edits
  std::string picture;  // function part and template ("@!S20", "@E 999,999.99")
  FieldCheck when;      // entry condition
  FieldCheck valid;     // validation
  // "unselected,selected" colour pairs; empty: the current colours' unselected and enhanced.
  std::string colour;
  bool hidden = false;  // shows "*" for what is typed

  // Kept by the form. `changed`: the buffer was edited (or a widget said so) since the field
  // was last entered. `edit`: the buffer while the field is active. `enterKey`: the key that
  // brought the cursor into the field (the last key before the read for the first field).
  bool changed = false;
  EditBuffer edit;
  int enterKey = 0;
};

struct ReadResult {
  bool updated = false;  // some field was left changed and assigned
  int exitKey = 0;       // the key that ended the read (0 when no field could be entered)
  bool escaped = false;  // ended by Esc
};

class Form {
 public:
  explicit Form(FormVariables& variables = runtimeVariables()) : vars_(&variables) {}
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // Fields keep their place in memory while more are added (references stay valid).
  Field& add(Field field);
  Field& add(int row, int col, std::string name, std::string picture = "");
  std::deque<Field>& fields() { return fields_; }
  const std::deque<Field>& fields() const { return fields_; }
  FormVariables& variables() { return *vars_; }

  // Runs the read from field `first` (0-based) until it ends. The form is the active form
  // for its duration (nested reads stack).
  ReadResult read(std::size_t first = 0);

  // While reading: the active field (nullptr when none) and its index (-1).
  Field* active();
  int activeIndex() const { return active_; }
  // Ends the read once the running key, hot key or condition returns (CLEAR GETS); the
  // active field's changes are kept.
  void endRead();
  // Shows a field: the active one from its buffer, the others from their variable.
  void display(Field& field);
  void displayAll();
  // Makes the active field's buffer again from its variable (after a routine assigned it).
  void updateBuffer();

 private:
  enum class Move { Next, Down, Up, Top, Write, Escape, End };
  Move edit(int index);
  bool leave(Field& field, rt::Value& entryValue);
  int settle(int target, int direction, int from, Move move);
  void placeCursor(Field& field);

  FormVariables* vars_;
  std::deque<Field> fields_;
  int active_ = -1;
  bool ending_ = false;
  bool waiting_ = false;  // inside the keyboard wait of the active field
  bool updated_ = false;
};

// The innermost form being read; nullptr when no read runs.
Form* activeForm();
// The variable name of the active field of the innermost read; "" when none.
std::string activeVariableName();

}  // namespace scr
