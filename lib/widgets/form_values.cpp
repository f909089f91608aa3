/*
 * Gives the widgets their view of the form being read: the active form's value table and active
 * field, with the run-time variables as fallback. It also provides scope guards that lift hot-key
 * bindings or set the event mask and put them back on destruction.
 */
#include "lib/widgets/form_values.h"

#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"

namespace widgets {

scr::FormVariables& formValues() {
  scr::Form* form = scr::activeForm();
  return form ? form->variables() : scr::runtimeVariables();
}

bool formValueExists(std::string_view name) {
  return !formValues().get(name).isNil() || rt::variables().exists(name);
}

scr::Field* activeField() {
  scr::Form* form = scr::activeForm();
  return form ? form->active() : nullptr;
}

HotKeysQuiet::HotKeysQuiet() {
  // Without NOSETKEY nothing is saved, so the destructor restores nothing.
  if (!formValueExists("NOSETKEY")) return;
  scr::Screen& s = scr::screen();
  for (int k = kFirstBindableKey; k <= kLastBindableKey; ++k) {
    scr::KeyAction a = s.getKey(k);
    if (a.isNil()) continue;
    saved_.emplace_back(k, a);
    s.setKey(k, rt::Value());
  }
}

HotKeysQuiet::~HotKeysQuiet() {
  for (auto& [k, a] : saved_) scr::screen().setKey(k, a);
}

std::string schemeColourOr(std::string_view name, std::string_view fallback) {
  auto v = rt::variables().getIf(name, 'C');
  if (v && !rt::alltrim(v->text()).empty()) return v->text();
  return std::string(fallback);
}

}  // namespace widgets
