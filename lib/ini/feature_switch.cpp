/*
 * Decides whether a named run-time switch is on. A logical or a callback answers directly. A text
 * is compared with an importer code, normalised by `codeText` and taken either from the argument
 * or, when that is nil, from the current record of an open importer register.
 */
#include "lib/ini/feature_switch.h"

#include <string>

#include "platform/expr/expr.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/number.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/tablestore/table_store.h"

namespace ini {

namespace {

std::string codeText(const rt::Value& code) {
  if (code.isText()) return rt::upper(rt::alltrim(code.text()));
  // A number becomes its default text, trimmed, so 123 can match "123".
  if (code.isNumber()) return rt::alltrim(rt::defaultNumberText(code.num()));
  return {};
}

// The importer of the current record of the open importer register; "" when it is not open.
std::string registerImporter(bool specialRegister) {
  ts::TableStore& store = ts::store();
  int area = store.areaOf(specialRegister ? "RIREGIES" : "RIREGI");
  ts::WorkArea* open = area != 0 ? store.area(area) : nullptr;
  // An empty code means none is known, so only a "GERAL" list can answer yes.
  if (open == nullptr || open->fieldPos("IMPORTADOR") == 0) return {};
  return codeText(open->fieldGet("IMPORTADOR"));
}

}  // namespace

bool featureOn(std::string_view variable, const rt::Value& importer, bool dflt, bool specialRegister) {
  RT_FRAME("HBCFGCRV", "CHKVARINI");
  rt::Value value = rt::variables().get(rt::alltrim(variable));
  if (value.isLogical()) return value.logical();
  if (value.isBlock()) {
    rt::Value answer = expr::evalBlock(value);
    return answer.isLogical() ? answer.logical() : dflt;
  }
  if (!value.isText()) return dflt;
  std::string code = importer.isNil() ? registerImporter(specialRegister) : codeText(importer);
  std::string list = rt::upper(rt::rtrim(value.text()));
  bool all = list.rfind("GERAL", 0) == 0;
  if (!all && code.empty()) return dflt;
  // A plain substring search inside the upper-cased list.
  bool on = all || list.find(code) != std::string::npos;
  // "!GERAL" does not begin with "GERAL", so it is treated as a code list: code "GER" is found in
  // it, giving on, and the leading "!" turns that off.
  return list.rfind("!", 0) == 0 ? !on : on;
}

}  // namespace ini
