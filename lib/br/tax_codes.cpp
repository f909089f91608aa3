/*
 * Writes tax fields into the tables open under the aliases RIITEM and RIADIC, and appends an audit
 * text to a log file when a value really changes. Both writers find their area by alias, compare
 * the old value with the new one, and build the text from fields, optional run-time variables and
 * the chain of active call frames. They then write the log and look the area up again before
 * calling fieldPut. A missing alias or a bad field raises an ErrorRecord marked canDefault and
 * returns false. GRV_NCM and GRV_ALIQ are registered wrappers that check the arguments before the
 * writers run.
 */
#include "lib/br/tax_codes.h"

#include <cmath>
#include <vector>

#include "lib/files/maintenance_log.h"
#include "lib/text/value_text.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/transform.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace br {

namespace {

using rt::kCrLf;
// Alias of the item table; GRV_NCM writes its NCM field.
constexpr std::string_view kItemAlias = "RIITEM";
// Alias of the additions table; GRV_ALIQ writes its rate fields.
constexpr std::string_view kAdditionAlias = "RIADIC";
// Routines that generate additions write their rates without audit.
constexpr std::string_view kAdditionGenerator = "GERAADICAO";
// The labels of the rows of AATOLEGAL; later rows are labelled by their number.
constexpr const char* kLegalActKinds[] = {"NCM", "NBM", "Benef.IPI", "Acordo", "Antidump"};

// Returns a value only when the variable exists with kind 'C'; a variable of any other kind counts
// as absent.
std::optional<std::string> textVariable(std::string_view name) {
  if (auto v = rt::variables().getIf(name, 'C')) return v->text();
  return std::nullopt;
}

// areaOf returns 0 when no area has the alias. The error is raised with canDefault, and if the
// handler lets execution go on, nullptr is returned and every caller stops there.
ts::WorkArea* aliasedArea(std::string_view alias) {
  ts::TableStore& store = ts::store();
  const int number = store.areaOf(alias);
  ts::WorkArea* area = number == 0 ? nullptr : store.area(number);
  if (area == nullptr) {
    rt::ErrorRecord e = rt::ErrorRecord::make(rt::ErrorCode::NoAlias, "BASE", 1002, alias);
    e.canDefault = true;
    rt::raiseError(e);
  }
  return area;
}

std::string fieldText(ts::WorkArea& area, std::string_view field) {
  rt::Value v = area.fieldGet(field);
  return v.isText() ? v.text() : text::valueToText(v);
}

// REGISTRO through the mask C_PICTREG when the program set one.
std::string registrationShown(ts::WorkArea& area) {
  rt::Value registration = area.fieldGet("REGISTRO");
  // Example: with the mask "@R 99/9999999-9", REGISTRO "2412345678" is shown as "24/1234567-8".
  if (auto picture = textVariable("C_PICTREG")) return rt::transform(registration, *picture);
  return registration.isText() ? registration.text() : text::valueToText(registration);
}

std::string routinesHeading() {
  // Pads "Rotinas" to 20 characters with '-', which gives "------Rotinas-------".
  return std::string(kCrLf) + rt::padCentre("Rotinas", 20, '-') + std::string(kCrLf);
}

std::string routineLine(const rt::FrameInfo& frame) {
  return std::string(frame.routine) + "(" + std::to_string(frame.line) + ")" + std::string(kCrLf);
}

// One line for each active routine from `from` levels above the innermost outwards.
std::string routineLines(const std::vector<rt::FrameInfo>& frames, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < frames.size(); ++i) out += routineLine(frames[i]);
  return out;
}

// Row n of AATOLEGAL is skipped when it is not an array, is empty, or has an empty first element.
// Rows 0 to 4 take the labels from kLegalActKinds, and later rows take their 1-based number, so
// row 5 is labelled "6". Each element is followed by a space: {"LEI","123"} becomes "LEI 123 ".
std::string legalActs(const rt::Value& acts) {
  std::string out;
  const rt::Array& rows = acts.arr();
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const rt::Value& row = rows[n];
    if (!row.isArray() || row.arr().empty() || row.arr()[0].empty()) continue;
    const std::string kind = n < std::size(kLegalActKinds) ? kLegalActKinds[n] : std::to_string(n + 1);
    out += std::string(kCrLf) + "Ato Legal " + kind + " = ";
    for (const rt::Value& element : row.arr())
      out += (element.isText() ? element.text() : text::valueToText(element)) + " ";
  }
  return out;
}

}  // namespace

// Applies the mask to the text as given; the header's example is "84713012" becoming "8471.30.12".
std::string ncmDisplay(std::string_view code) { return rt::transformText(code, "@R 9999.99.99"); }

bool writeNcm(std::string_view newCode) {
  RT_FRAME("DUZAZERO", "GRV_NCM");
  ts::WorkArea* item = aliasedArea(kItemAlias);
  if (item == nullptr) return false;
  // The registration passed to RI_LOG prefers the program's CREGISTRO over the field's REGISTRO.
  const std::string registration = textVariable("CREGISTRO").value_or(fieldText(*item, "REGISTRO"));
  const std::string oldCode = fieldText(*item, "NCM");
  const std::optional<std::string> editedItem = textVariable("CITEM");

  // A blank stored code, as in a freshly appended record, counts as empty. Codes that differ only
  // by trailing spaces count as equal. In both cases the write happens without any log.
  if (!rt::Value(oldCode).empty() && rt::rtrim(oldCode) != rt::rtrim(newCode)) {
    std::string text = "Alterado NCM, DE: " + ncmDisplay(oldCode) + " PARA: " + ncmDisplay(newCode) + " " +
                       "Registro: " + registrationShown(*item) + " " + "Item: " + fieldText(*item, "ITEM");
    if (auto edited = textVariable("CREGISTRO")) {
      text += std::string(kCrLf) + "Variaveis: cRegistro=" + *edited;
      if (editedItem) text += "   cItem=" + *editedItem;
    }
    // Level 0 is GRV_NCM itself, 1 the routine that called it.
    text += routinesHeading() + routineLines(rt::callStack(), 2);
    files::writeLog(std::string(kNcmLog), rt::Value(text));
    // RI_LOG is called only when the program registered it and CITEM exists as text.
    if (editedItem && rt::registry().has("RI_LOG")) {
      rt::registry().call("RI_LOG", {rt::Value(registration), rt::Value("Item:" + *editedItem + " NCM de:" +
                                                                         ncmDisplay(oldCode) + " para: " +
                                                                         ncmDisplay(newCode))});
    }
  }
  // The area is looked up again: RI_LOG may have moved or closed tables.
  ts::WorkArea* again = aliasedArea(kItemAlias);
  // The result is that of fieldPut. Writing an equal or first code also returns true without any
  // log.
  return again != nullptr && again->fieldPut("NCM", rt::Value(newCode));
}

bool writeRate(rt::Number newRate, std::string_view fieldName) {
  RT_FRAME("DUZAZERO", "GRV_ALIQ");
  ts::WorkArea* addition = aliasedArea(kAdditionAlias);
  if (addition == nullptr) return false;
  // fieldPos is 1-based and returns 0 for an unknown field, so pos - 1 indexes the structure
  // vector.
  const int pos = addition->fieldPos(fieldName);
  if (pos == 0 || addition->structure()[static_cast<std::size_t>(pos - 1)].type != 'N') {
    rt::ErrorRecord e = rt::ErrorRecord::make(rt::ErrorCode::Argument, "BASE", 1003, fieldName);
    e.args = {rt::Value(newRate), rt::Value(fieldName)};
    e.canDefault = true;
    rt::raiseError(e);
    // Returns false after the handler comes back, so a non-numeric field such as DESCR is never
    // written.
    return false;
  }
  const int decimals = addition->structure()[static_cast<std::size_t>(pos - 1)].decimals;
  const rt::Number oldRate = addition->fieldGet(pos).num();

  const std::vector<rt::FrameInfo> frames = rt::callStack();
  bool generating = false;
  std::string routines;
  // Scans from level 1, skipping GRV_ALIQ itself, so the direct caller is listed here, unlike in
  // writeNcm. The scan stops at the first routine whose upper-cased name begins with GERAADICAO,
  // such as GERAADICAOAUTO, and that suppresses the audit completely.
  for (std::size_t i = 1; i < frames.size() && !generating; ++i) {
    if (rt::upper(frames[i].routine).starts_with(kAdditionGenerator)) generating = true;
    else routines += routineLine(frames[i]);
  }

  // Compared as the field stores them: a rate that rounds to the stored one is no change.
  const bool changed = rt::roundHalfAway(oldRate.value, decimals) != rt::roundHalfAway(newRate.value, decimals);
  if (changed && !generating) {
    std::string text = "Alterado Aliquota de (" + std::string(fieldName) + ")" + std::string(kCrLf) +
                       "Registro: " + rt::alltrim(registrationShown(*addition)) + std::string(kCrLf) +
                       "Adicao: " + fieldText(*addition, "ADICAO") + " NCM: " + fieldText(*addition, "NCM") +
                       std::string(kCrLf) + "DE: " + text::numberToTrimmedText(oldRate) +
                       " PARA: " + text::numberToTrimmedText(newRate);
    // Each optional line is added only when its variable exists with the expected kind.
    if (auto v = textVariable("GREGTRIB")) text += std::string(kCrLf) + "Regime de Trib.=" + *v;
    if (auto v = textVariable("CDISPLEG")) text += std::string(kCrLf) + "Disp.Legal=" + *v;
    if (auto v = textVariable("GBENEFIPI")) text += std::string(kCrLf) + "Beneficio IPI=" + *v;
    if (auto acts = rt::variables().getIf("AATOLEGAL", 'A')) text += legalActs(*acts);
    if (auto edited = textVariable("CREGISTRO")) {
      text += std::string(kCrLf) + "Variaveis: cRegistro=" + *edited;
      if (auto a = textVariable("CADICAO")) text += "   cADICAO=" + *a;
    }
    text += routinesHeading() + routines;
    files::writeLog(std::string(kRateLog), rt::Value(text));
    // The alert shows the same text with each CRLF replaced by ";" so that it fits the alert box.
    if (auto show = rt::variables().getIf("ALERTALIQ", 'L'); show && show->logical())
      scr::screen().alert(rt::replaceAll(text, kCrLf, ";"));
  }
  ts::WorkArea* again = aliasedArea(kAdditionAlias);
  // The unrounded newRate is handed to fieldPut, and the audit compared only the rounded forms.
  return again != nullptr && again->fieldPut(std::string(fieldName), rt::Value(newRate));
}

namespace {

rt::Value grvNcm(std::span<rt::Value> args) {
  const rt::Value& code = rt::arg(args, 0);
  // A non-text argument becomes an empty view, which is then passed to writeNcm as the new code.
  return rt::Value(writeNcm(code.isText() ? std::string_view(code.text()) : std::string_view()));
}

rt::Value grvAliq(std::span<rt::Value> args) {
  const rt::Value& rate = rt::arg(args, 0);
  // A missing or non-text field name becomes "", which fieldPos does not find, so writeRate raises
  // its own error.
  const std::string field = rt::arg(args, 1).textOr("");
  // Rejects a non-numeric rate, such as the text "12", before any area is touched; the error
  // carries both the rate and the field name.
  if (!rate.isNumber()) {
    rt::ErrorRecord e = rt::ErrorRecord::make(rt::ErrorCode::Argument, "BASE", 1003, "GRV_ALIQ");
    e.args = {rate, rt::Value(field)};
    e.canDefault = true;
    rt::raiseError(e);
    return rt::Value(false);
  }
  return rt::Value(writeRate(rate.num(), field));
}

const rt::RoutineRegistration kRegistration{{"GRV_NCM", grvNcm}, {"GRV_ALIQ", grvAliq}};

}  // namespace

}  // namespace br
