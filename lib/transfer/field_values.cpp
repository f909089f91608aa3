/*
 * Registers STRFIELD, GETFIELDS and SETFIELDS as routines over the current work area. Each looks a
 * field up by its trimmed name. fieldPos gives a 1-based position, or 0 for a name the table
 * lacks, and such a name yields nothing rather than an error.
 */
#include "lib/transfer/field_values.h"

#include "platform/runtime/callframe.h"
#include "platform/runtime/number.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/tablestore/table_store.h"

namespace transfer {

std::string numberAsField(std::string_view field, const rt::Value& value) {
  RT_FRAME("HBCFGCRV", "STRFIELD");
  ts::WorkArea* area = ts::store().currentArea();
  if (area == nullptr) return "";
  const int pos = area->fieldPos(rt::alltrim(field));
  if (pos == 0) return "";
  // Positions are 1-based, so the spec sits at pos - 1. A value that is not a number is formatted
  // as 0 in the field's length and decimals.
  const ts::FieldSpec& spec = area->structure()[static_cast<std::size_t>(pos - 1)];
  const rt::Value v = value.isNil() ? area->fieldGet(pos) : value;
  const double n = v.isNumber() ? v.num().value : 0.0;
  return rt::numberText(n, spec.length, spec.decimals);
}

rt::Value getFields(const rt::Value& names) {
  RT_FRAME("HBCFGCRV", "GETFIELDS");
  rt::Value out = rt::Value::array();
  ts::WorkArea* area = ts::store().currentArea();
  if (area == nullptr || !names.isArray()) return out;
  for (const rt::Value& name : names.arr()) {
    // Names that are not text, or that the table lacks, are dropped, so the result can be shorter
    // than the list given.
    if (!name.isText()) continue;
    const int pos = area->fieldPos(rt::alltrim(name.text()));
    if (pos != 0) out.arr().push_back(rt::list(name, area->fieldGet(pos)));
  }
  return out;
}

rt::Value setFields(const rt::Value& pairs) {
  RT_FRAME("HBCFGCRV", "SETFIELDS");
  ts::WorkArea* area = ts::store().currentArea();
  if (area != nullptr && pairs.isArray()) {
    for (const rt::Value& pair : pairs.arr()) {
      // A pair needs at least two elements and a text name; any further elements are ignored.
      if (!pair.isArray() || pair.arr().size() < 2 || !pair.arr()[0].isText()) continue;
      const int pos = area->fieldPos(rt::alltrim(pair.arr()[0].text()));
      if (pos != 0) area->fieldPut(pos, pair.arr()[1]);
    }
  }
  return rt::Value::array();
}

namespace {

const rt::RoutineRegistration kRegistration{
    {"STRFIELD",
     [](std::span<rt::Value> a) {
       return rt::Value(numberAsField(rt::arg(a, 0).textOr(""), rt::arg(a, 1)));
     }},
    {"GETFIELDS", [](std::span<rt::Value> a) { return getFields(rt::arg(a, 0)); }},
    {"SETFIELDS", [](std::span<rt::Value> a) { return setFields(rt::arg(a, 0)); }},
};

}  // namespace

}  // namespace transfer
