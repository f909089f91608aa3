// The browse editor's routines as the system calls them by name. CTRLDBEDIT, DOGET and
// INSERECOLUNA, which take the browse on screen, are in browse_routines.cpp.
#include <cmath>

#include "lib/table_editor/column_file.h"
#include "lib/table_editor/maintenance_dialogs.h"
#include "lib/table_editor/sample_browse.h"
#include "lib/table_editor/table_editor.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/number.h"
#include "platform/runtime/registry.h"

namespace tabedit {

namespace {

using rt::arg;

// TBSAVE(file, heading, expression, position): the last two are passed on only when they are text
// and a number. Otherwise they go as nullopt, which is also how Ctrl+Del asks saveColumn to drop a
// column.
rt::Value tbSaveRoutine(std::span<rt::Value> a) {
  std::optional<std::string> expression;
  if (arg(a, 2).isText()) expression = arg(a, 2).text();
  std::optional<int> position;
  if (arg(a, 3).isNumber()) position = static_cast<int>(arg(a, 3).asInt());
  saveColumn(arg(a, 0).textOr(""), arg(a, 1).textOr(""), expression, position);
  return {};
}

rt::Value selecFieldsRoutine(std::span<rt::Value> a) {
  std::string current = arg(a, 0).textOr("");
  std::string chosen = selectField(current);
  // The chosen name is also stored back into the first argument's slot.
  if (!a.empty()) a[0] = rt::Value(chosen);
  return rt::Value(chosen);
}

rt::Value helpRoutine(std::span<rt::Value>) {
  showEditorHelp();
  return {};
}

rt::Value sampleRoutine(std::span<rt::Value>) {
  sampleBrowse();
  return {};
}

rt::Value retDifRoutine(std::span<rt::Value> a) {
  RT_FRAME("DBEDITA", "_RETDIF");
  // Missing or non-numeric arguments count as 0.
  double d = unitDifference(arg(a, 0).numberOr(0), arg(a, 1).numberOr(0), arg(a, 2).numberOr(0));
  int decimals = 0;
  // The result is rounded to the most decimals among the numeric arguments; for example, 0 and 7
  // decimals give 7.
  for (std::size_t i = 0; i < 3; ++i)
    if (arg(a, i).isNumber()) decimals = std::max(decimals, arg(a, i).num().decimals);
  return rt::Value::number(rt::roundHalfAway(d, decimals), decimals);
}

rt::Value editaCampoRoutine(std::span<rt::Value>) { return {}; }

rt::Value dbEdtFieldRoutine(std::span<rt::Value>) {
  editTableField();
  return {};
}

rt::Value campoValorRoutine(std::span<rt::Value>) {
  changeFieldValue();
  return {};
}

// A missing or non-text argument is searched for as an empty key.
rt::Value verAltbRoutine(std::span<rt::Value> a) { return rt::Value(findRecordKey(arg(a, 0).textOr(""))); }

// Registered when this object is built at static initialisation, so each routine can be called by
// the name shown.
const rt::RoutineRegistration kRoutines{
    {"TBSAVE", tbSaveRoutine},         {"SELECFIELDS", selecFieldsRoutine}, {"HELPDBEDITA", helpRoutine},
    {"_DBEDITA", sampleRoutine},       {"_RETDIF", retDifRoutine},          {"EDITACAMPO", editaCampoRoutine},
    {"DBEDTFIELD", dbEdtFieldRoutine}, {"CAMPOVALOR", campoValorRoutine},   {"VERALTB", verAltbRoutine}};

}  // namespace

}  // namespace tabedit
