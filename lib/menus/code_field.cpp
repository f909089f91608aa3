/*
 * Implements PADX, which reads a form variable (the named one or the active field's), trims it,
 * pads it to a width on the chosen side with a fill character, and writes it back at its original
 * length. padxRoutine maps the routine's six positional arguments onto CodeFill, using the
 * struct's defaults where an argument is absent.
 */
#include "lib/menus/code_field.h"

#include "lib/widgets/form_values.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/form.h"

namespace menus {

bool fillCodeField(const CodeFill& r) {
  std::string name = r.variable.empty() ? scr::activeVariableName() : r.variable;
  if (name.empty()) return false;
  scr::FormVariables& vars = widgets::formValues();
  rt::Value v = vars.get(name);
  std::string text = v.isText() ? v.text() : std::string();
  const std::size_t before = text.size();
  // emptyIsValid is tested first, so it accepts an empty value even when allowEmpty is false, and
  // the variable stays as it was.
  bool empty = rt::alltrim(text).empty();
  if (empty && r.emptyIsValid) return true;
  if (empty && !r.allowEmpty) return false;
  // With no width given, the core is padded to the variable's own length, e.g. "12    " gives
  // width 6.
  std::size_t width = static_cast<std::size_t>(r.width.value_or(static_cast<int>(before)));
  std::string core = rt::alltrim(text);
  std::string side = rt::upper(rt::alltrim(r.side));
  if (side == "E") text = rt::padLeft(core, width, r.fill);
  else if (side == "C") text = rt::padCentre(core, width, r.fill);
  else if (side == "D") text = rt::padRight(core, width, r.fill);
  // A different width is brought back to the original length with blanks. For example, "12    "
  // with width 4 gives "0012", then "0012  ". A side other than E, C or D leaves the text
  // unchanged.
  if (text.size() != before) text = rt::padRight(text, before);
  vars.set(name, rt::Value(text));
  return true;
}

namespace {

using rt::arg;

rt::Value padxRoutine(std::span<rt::Value> a) {
  CodeFill r;
  r.allowEmpty = arg(a, 0).logicalOr(true);
  std::string fill = arg(a, 1).textOr("0");
  // An empty fill text falls back to '0'.
  r.fill = fill.empty() ? '0' : fill[0];
  r.side = arg(a, 2).textOr("E");
  r.variable = arg(a, 3).textOr("");
  r.emptyIsValid = arg(a, 4).logicalOr(false);
  if (arg(a, 5).isNumber()) r.width = static_cast<int>(arg(a, 5).asInt());
  return rt::Value(fillCodeField(r));
}

const rt::RoutineRegistration kRegistration{{"PADX", padxRoutine}};

}  // namespace

}  // namespace menus
