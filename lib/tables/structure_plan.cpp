/*
 * Turns a field request into normalised entries and compares them with a table's existing
 * structure to get the structure it should have. normaliseRequest accepts a runtime list, or a
 * single bare entry, and rewrites its names in place. It converts each entry with fieldOf and
 * drops repeated names through normaliseFields. planStructure walks the result in order, appending
 * missing fields with their fill values and widening present ones, while requestedStructure gives
 * the plain field list for a table that does not exist yet.
 */
#include "lib/tables/structure_plan.h"

#include "platform/runtime/text.h"

namespace tables {

namespace {

// Upper-cases first and then drops only blanks: " pro duto " becomes "PRODUTO"; other whitespace
// is kept.
std::string normalisedName(std::string_view text) {
  std::string name;
  for (char c : rt::upper(text))
    if (c != ' ') name += c;
  return name;
}

// A list of entries starts with a list, not text, so this test also tells a bare entry from a list
// of entries.
bool isFieldEntry(const rt::Value& v) { return v.isArray() && !v.arr().empty() && v.arr()[0].isText(); }

RequestedField fieldOf(const rt::Value& entry) {
  const rt::Array& a = entry.arr();
  RequestedField f;
  f.spec.name = a[0].text();
  // A missing or non-text type becomes "C"; the letter is trimmed and upper-cased, so " n" gives
  // 'N', and an all-blank type falls to 'C' on the next line.
  std::string type = a.size() > 1 && a[1].isText() ? rt::upper(rt::alltrim(a[1].text())) : "C";
  f.spec.type = type.empty() ? 'C' : type[0];
  f.spec.length = a.size() > 2 ? static_cast<int>(a[2].intOr(0)) : 0;
  f.spec.decimals = a.size() > 3 ? static_cast<int>(a[3].intOr(0)) : 0;
  // Only a fifth value sets the fill; values after it are ignored.
  if (a.size() > 4) f.fill = a[4];
  return f;
}

}  // namespace

std::vector<RequestedField> normaliseFields(const std::vector<RequestedField>& fields) {
  std::vector<RequestedField> out;
  // Taken by value so the copy can be renamed and moved without touching the input.
  for (RequestedField f : fields) {
    f.spec.name = normalisedName(f.spec.name);
    bool duplicate = false;
    // Compares with the entries already kept, so {"CODIGO",15} then {"codigo",30} keeps 15.
    for (const auto& seen : out) duplicate = duplicate || seen.spec.name == f.spec.name;
    if (!duplicate) out.push_back(std::move(f));
  }
  return out;
}

std::vector<RequestedField> normaliseRequest(rt::Value& request) {
  // Rewrites the caller's value itself, so afterwards the caller holds a one-entry list.
  if (isFieldEntry(request)) request = rt::Value::array({request});
  std::vector<RequestedField> fields;
  if (!request.isArray()) return fields;
  for (rt::Value& entry : request.arr()) {
    if (!isFieldEntry(entry)) continue;
    // The caller's entry gets the normalised name too, even for a repeat that normaliseFields then
    // drops from the result.
    entry.arr()[0] = rt::Value(normalisedName(entry.arr()[0].text()));
    fields.push_back(fieldOf(entry));
  }
  return normaliseFields(fields);
}

StructurePlan planStructure(const ts::TableStructure& existing, const std::vector<RequestedField>& request,
                            bool allowWiden) {
  StructurePlan plan;
  plan.structure = existing;
  // One empty fill per existing field keeps fills aligned with structure positions as fields are
  // appended.
  plan.fills.assign(existing.size(), std::nullopt);
  plan.newFields = rt::Value::array();
  for (const RequestedField& req : request) {
    ts::FieldSpec* present = nullptr;
    // Searches plan.structure, which includes fields appended earlier in this loop.
    for (auto& f : plan.structure)
      if (f.name == req.spec.name) present = &f;
    if (!present) {
      plan.structure.push_back(req.spec);
      plan.fills.push_back(req.fill);
      rt::Array entry{rt::Value(req.spec.name), rt::Value(std::string(1, req.spec.type)),
                      rt::Value(req.spec.length), rt::Value(req.spec.decimals)};
      if (req.fill) entry.push_back(*req.fill);
      plan.newFields.arr().push_back(rt::Value::array(std::move(entry)));
      plan.changed = true;
      continue;
    }
    bool sameType = rt::upperChar(present->type) == rt::upperChar(req.spec.type);
    // Either smaller part is enough, and both are then copied, so a longer existing length can
    // shrink.
    bool smaller = present->length < req.spec.length || present->decimals < req.spec.decimals;
    if (allowWiden && sameType && smaller) {
      present->length = req.spec.length;
      present->decimals = req.spec.decimals;
      plan.changed = true;
    }
  }
  return plan;
}

ts::TableStructure requestedStructure(const std::vector<RequestedField>& request) {
  ts::TableStructure s;
  for (const auto& r : request) s.push_back(r.spec);
  return s;
}

}  // namespace tables
