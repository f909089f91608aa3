/*
 * Reads one value with a one-field form whose variables are an OwnValue holder, so the edit never
 * touches a run-time variable. get and set ignore the field name XCAMPO and always return or
 * replace the single held value. After the read, Esc gives back the initial value. changed is
 * worked out with sameValue, so a text that was edited back to its original reports no change.
 */
#include "lib/table_editor/one_field.h"

#include "lib/table_editor/quiet_eval.h"
#include "platform/screen/form.h"

namespace tabedit {

namespace {

class OwnValue : public scr::FormVariables {
 public:
  explicit OwnValue(rt::Value v) : value_(std::move(v)) {}
  rt::Value get(std::string_view) const override { return value_; }
  void set(std::string_view, rt::Value v) override { value_ = std::move(v); }
  const rt::Value& value() const { return value_; }

 private:
  rt::Value value_;
};

}  // namespace

OneFieldRead readOneField(int row, int col, const rt::Value& initial, const std::string& picture,
                          const std::string& colour, std::function<bool(const rt::Value&)> valid) {
  OwnValue own(initial);
  scr::Form form(own);
  scr::Field& field = form.add(row, col, "XCAMPO", picture);
  field.colour = colour;
  if (valid)
    field.valid = scr::FieldCheck([&valid](scr::Form& f, scr::Field& fl) { return valid(f.variables().get(fl.name)); });
  scr::ReadResult r = form.read();
  OneFieldRead out;
  out.escaped = r.escaped;
  out.exitKey = r.exitKey;
  out.value = r.escaped ? initial : own.value();
  out.changed = !sameValue(initial, out.value);
  return out;
}

}  // namespace tabedit
