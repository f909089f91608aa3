// The INI routines by name, as the expression language, the hot keys and rodar call them.
#include <optional>
#include <span>
#include <string>

#include "lib/ini/colour_table.h"
#include "lib/ini/feature_switch.h"
#include "lib/ini/ini_editor.h"
#include "lib/ini/ini_key_edit.h"
#include "lib/ini/ini_reader.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace ini {

namespace {

using rt::arg;
using rt::Value;

Value editIniRoutine(std::span<Value> a) {
  int width = static_cast<int>(arg(a, 2).intOr(kDefaultLineWidth));
  std::string file = rt::alltrim(arg(a, 0).textOr(""));
  if (file.empty()) file = editedIniFile();
  if (file.empty()) return {};  // no file named and no CASCINI: nothing to edit
  editIni(file, arg(a, 1).logicalOr(true), width > 0 ? width : kDefaultLineWidth);
  return {};
}

Value iniEditRoutine(std::span<Value> a) {
  // The first argument is accepted and has no effect.
  std::optional<std::string> key;
  if (arg(a, 2).isText() && !rt::alltrim(arg(a, 2).text()).empty()) key = arg(a, 2).text();
  editIniKey(arg(a, 1).textOr(""), key);
  return {};
}

const rt::RoutineRegistration kRegistration{
    {"LERINI", [](std::span<Value> a) { return Value(readIni(arg(a, 0).textOr(""))); }},
    {"EDITINI", editIniRoutine},
    {"FINDSTR", [](std::span<Value>) { findInEditor(); return Value(); }},
    {"INIEDIT", iniEditRoutine},
    {"CHKVARINI",
     [](std::span<Value> a) {
       return Value(featureOn(arg(a, 0).textOr(""), arg(a, 1), arg(a, 2).logicalOr(false), arg(a, 3).logicalOr(false)));
     }},
    {"LERCORES", [](std::span<Value>) { return Value(readColourScheme()); }},
};

}  // namespace

}  // namespace ini
