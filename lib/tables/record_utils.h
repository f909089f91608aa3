// Record utilities of the general library module (DUZAZERO): FIELDTOHASH, MOVECAMPOS, DBCV,
// EXTRAI_REG and EXTRAI_MAT. Expression texts are compiled once with the expression language
// and see the current record's fields, the run-time variables and (EXTRAI_MAT) N_ELEM.
#pragma once

#include <string_view>

#include "platform/runtime/value.h"

namespace tables {

// FIELDTOHASH: field name -> value of the current record, in field order (empty hash when no
// table is open in the current area).
rt::Value recordToHash();

// MOVECAMPOS: appends {type letter + name after its first "_" (whole name without "_"), field
// name} for every field of the current area; returns the list's new length.
std::size_t appendFieldVariables(rt::Array& list);

// DBCV: the value of "alias->field" read in that area without changing the selected one. The
// alias may be FIELD (the current area) or an area number. "Area não disponível" when that area
// is not in use, "Campo não existe" when it has no such field.
rt::Value aliasedFieldValue(std::string_view aliasArrowField);

// EXTRAI_REG. Separator "{}" collects a list; "" or another separator a text (or, when the
// separator evaluates to a number or a date, a sum: a separator is put only between texts).
struct RecordExtract {
  std::string expression;
  std::string table;            // "" = the current area
  std::string index;            // index file opened with the table
  std::string condition;        // "" = every record
  rt::Value seekKey;            // nil or "" = no seek
  std::string whileCondition;   // "" = only the record reached is looked at
  std::string separator = "{}";
};
rt::Value extractFromRecords(const RecordExtract& request);

// EXTRAI_MAT: for N_ELEM from 1 to the list's length, the expression's values (when the
// condition holds), as a list (separator "{}") or as a text joined by the separator. N_ELEM is
// set back to what it was (or removed) afterwards.
rt::Value extractFromList(const rt::Array& list, std::string_view expression, std::string_view condition = "",
                          std::string_view separator = "{}");

}  // namespace tables
