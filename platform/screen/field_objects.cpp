/*
 * Exposes input fields to the runtime as instances of a registered class and reads lists of them
 * as one form. GETNEW builds an instance, and fieldOf turns an instance back into a Field with its
 * entry and validation checks. READMODAL hands a copied array to readFieldList, which builds a
 * Form from its field objects and starts reading at the requested one.
 */
#include "platform/screen/field_objects.h"

#include <algorithm>
#include <optional>
#include <span>

#include "platform/runtime/objects.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace scr {

namespace {

rt::ClassRegistration kFieldClassRegistration([] {
  rt::ClassDef c(kFieldClass);
  c.var("ROW", rt::Value(0))
      .var("COL", rt::Value(0))
      .var("NAME", rt::Value(""))
      .var("PICTURE", rt::Value(""))
      .var("BLOCK")
      .var("PREBLOCK")
      .var("POSTBLOCK")
      .var("COLORSPEC", rt::Value(""))
      .var("HIDEINPUT", rt::Value(false))
      .var("CARGO");
  return c;
});

// An entry condition or validation of a GET: a block gets the field's object.
FieldCheck checkOf(const rt::Value& condition, const rt::Value& object) {
  // A blank text means no check, and other text is evaluated as an expression. A block is called
  // with the field's object and fails only by returning false; any other result, or a block
  // without a body, passes.
  if (condition.isText()) return rt::alltrim(condition.text()).empty() ? FieldCheck() : FieldCheck::expression(condition.text());
  if (!condition.isBlock()) return FieldCheck();
  return FieldCheck([condition, object](Form&, Field&) {
    const auto& b = condition.blockRef();
    if (!b->body) return true;
    rt::Value arg = object;
    rt::Value v = b->body(std::span<rt::Value>(&arg, 1));
    return !v.isLogical() || v.logical();
  });
}

rt::Value getNewRoutine(std::span<rt::Value> a) {
  // The arguments are row, column, block, name, picture and colour; the block is stored
  // separately, since newFieldObject takes none.
  rt::Value object = newFieldObject(static_cast<int>(rt::arg(a, 0).intOr(0)), static_cast<int>(rt::arg(a, 1).intOr(0)),
                                    rt::arg(a, 3).textOr(""), rt::arg(a, 4).textOr(""), rt::arg(a, 5).textOr(""));
  if (rt::Instance* get = rt::instanceOf(object)) get->var("BLOCK") = rt::arg(a, 2);
  return object;
}

rt::Value readModalRoutine(std::span<rt::Value> a) {
  if (!rt::arg(a, 0).isArray()) return rt::Value(false);
  // The start is 1-based; anything below 2 starts at the first field.
  long long first = rt::arg(a, 1).intOr(1);
  // The fields are read from a copy of the list: a condition may change the caller's list.
  rt::Array list = rt::arg(a, 0).arr();
  return rt::Value(readFieldList(list, first > 1 ? static_cast<std::size_t>(first - 1) : 0).updated);
}

const rt::RoutineRegistration kRoutines{{"GETNEW", getNewRoutine}, {"READMODAL", readModalRoutine}};

}  // namespace

rt::Value newFieldObject(int row, int col, std::string_view name, std::string_view picture, std::string_view colour) {
  rt::Value object = rt::newInstance(kFieldClass);
  rt::Instance& get = *rt::instanceOf(object);
  get.var("ROW") = rt::Value(row);
  get.var("COL") = rt::Value(col);
  get.var("NAME") = rt::Value(name);
  get.var("PICTURE") = rt::Value(picture);
  get.var("COLORSPEC") = rt::Value(colour);
  return object;
}

std::optional<Field> fieldOf(const rt::Value& object) {
  rt::Instance* get = rt::instanceOf(object);
  if (!get || rt::upper(get->className()) != kFieldClass) return std::nullopt;
  Field f;
  f.row = static_cast<int>(get->var("ROW").intOr(0));
  f.col = static_cast<int>(get->var("COL").intOr(0));
  f.name = get->var("NAME").textOr("");
  f.picture = get->var("PICTURE").textOr("");
  f.colour = get->var("COLORSPEC").textOr("");
  f.hidden = get->var("HIDEINPUT").logicalOr(false);
  f.when = checkOf(get->var("PREBLOCK"), object);
  f.valid = checkOf(get->var("POSTBLOCK"), object);
  return f;
}

ReadResult readFieldList(const rt::Array& list, std::size_t first) {
  Form form;
  std::size_t start = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::optional<Field> f = fieldOf(list[i]);
    if (!f) continue;
    // start counts only fields before index first, so non-field items do not shift it: READMODAL
    // on {x, get1, get2} with 3 starts at get2. A start past the end is clamped to the last field.
    if (i < first) ++start;
    form.add(std::move(*f));
  }
  if (form.fields().empty()) return ReadResult{};
  return form.read(std::min(start, form.fields().size() - 1));
}

}  // namespace scr
