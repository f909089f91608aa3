// LERIMP and the process-wide printer settings.
#include "lib/print/printer_settings.h"

#include <charconv>
#include <span>

#include "lib/config/settings_file.h"
#include "lib/print/printer_table.h"
#include "lib/print/quiet_eval.h"
#include "lib/tables/structure_change.h"
#include "lib/tables/table_exists.h"
#include "lib/tables/table_open.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace lprint {

namespace {

constexpr std::string_view kRememberedKey = "IMPRESSORA";
constexpr std::string_view kDriver = "DBFNTX";
// Without a remembered or station printer, the first printer whose name is part of this.
constexpr std::string_view kFallbackNames = "HTML;EMAIL";

std::string textField(ts::WorkArea& area, const char* name) {
  if (area.fieldPos(name) == 0) return "";
  rt::Value v = area.fieldGet(name);
  return v.isText() ? v.text() : std::string();
}

// The key of the remembered printer: the host's SISIMP prefix, then IMPRESSORA.
std::string rememberedKey() {
  auto prefix = rt::variables().getIf("SISIMP", 'C');
  return (prefix ? prefix->text() : std::string()) + std::string(kRememberedKey);
}

// The table store's default driver, switched to the NTX driver for the scope.
class NtxDriverScope {
 public:
  NtxDriverScope() : previous_(ts::store().defaultDriver()) { ts::store().setDefaultDriver(kDriver); }
  ~NtxDriverScope() {
    if (!previous_.empty()) ts::store().setDefaultDriver(previous_);
  }
  NtxDriverScope(const NtxDriverScope&) = delete;
  NtxDriverScope& operator=(const NtxDriverScope&) = delete;

 private:
  std::string previous_;
};

// Opens a table shared and read-only in a new area under `alias`; the area or nullptr.
ts::WorkArea* openReadOnly(std::string_view table, std::string_view alias) {
  tables::OpenOptions open;
  open.mode = tables::kOpenReadOnly;
  open.driver = std::string(kDriver);
  open.alias = std::string(alias);
  ts::store().setNetErr(false);
  tables::openTable(table, open);
  const int area = ts::store().areaOf(alias);
  if (ts::store().netErr() || area == 0) return nullptr;
  ts::store().select(area);
  return ts::store().area(area);
}

// The printer of this station in TERMIMP.DBF: the first record whose trimmed ESTACAO begins
// with the station name; 1 when none does.
int stationPrinter(const std::string& station) {
  const int previous = ts::store().current();
  int found = 1;
  if (ts::WorkArea* area = openReadOnly(kStationTable, "TERMIMP")) {
    if (area->fieldPos("ESTACAO") && area->fieldPos("IMP")) {
      for (area->goTop(); !area->eof(); area->skip()) {
        if (area->deleted()) continue;
        if (rt::alltrim(textField(*area, "ESTACAO")).starts_with(station)) {
          found = static_cast<int>(area->fieldGet("IMP").intOr(1));
          break;
        }
      }
    }
    ts::store().close();
  }
  ts::store().select(previous);
  return found;
}

// The first live printer whose trimmed name is part of "HTML;EMAIL" (a blank name is); 0 when none.
int pagePrinter(ts::WorkArea& area) {
  for (area.goTop(); !area.eof(); area.skip()) {
    if (area.deleted()) continue;
    if (std::string_view(kFallbackNames).find(rt::alltrim(textField(area, "CI_IMPRES"))) != std::string_view::npos)
      return static_cast<int>(area.recNo());
  }
  return 0;
}

// Goes to record `wanted`; a record that is gone (past the end, or deleted) gives the first
// live one. False when the table has none.
bool goToPrinter(ts::WorkArea& area, int wanted) {
  area.goTo(static_cast<std::uint32_t>(std::max(wanted, 1)));
  if (!area.eof() && !area.deleted()) return true;
  for (area.goTop(); !area.eof(); area.skip())
    if (!area.deleted()) return true;
  return false;
}

}  // namespace

std::string stationName() {
  std::string station = cfg::varAmbiente("ESTACAO");
  if (rt::alltrim(station).empty()) station = cfg::computerName();
  return rt::upper(rt::alltrim(station));
}

int rememberedPrinter() {
  std::optional<std::string> text = cfg::readSetting(cfg::SettingKey(rememberedKey()), true);
  if (!text) return 0;
  const std::string t = rt::alltrim(*text);
  int n = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  return ec == std::errc() && n > 0 ? n : 0;
}

void rememberPrinter(int record) {
  cfg::putMemo(cfg::SettingKey(rememberedKey()), true, std::to_string(record));
}

void setPrinterDefaults(std::string_view configFile) {
  rt::Variables& vars = rt::variables();
  vars.set("NIMP", rt::Value(0));
  vars.set("ARQCONF", rt::Value(configFile));
  vars.set("IMPRES", rt::Value(kStandardPrinter));
  vars.set("DISPOSITIVO", rt::Value("LPT1"));
  vars.set("MAPEARPORTA", rt::Value(""));
  vars.set("NOMEREMOTO", rt::Value(""));
  for (const PrintSequence& s : kPrintSequences) vars.set(s.setting, rt::Value(s.defaultBytes));
  vars.set("MAX_LIN", rt::Value(kDefaultLines));
}

void fillPrinterSettings(bool keepWhenEmpty) {
  ts::WorkArea* area = ts::store().currentArea();
  if (!area) return;
  rt::Variables& vars = rt::variables();
  vars.set("IMPRES", rt::Value(textField(*area, "CI_IMPRES")));
  vars.set("DISPOSITIVO", rt::Value(rt::alltrim(textField(*area, "CI_DISPOS"))));
  if (area->fieldPos("CI_PORTA")) vars.set("MAPEARPORTA", rt::Value(rt::alltrim(textField(*area, "CI_PORTA"))));
  vars.set("NOMEREMOTO", rt::Value(rt::alltrim(textField(*area, "CI_REMOTO"))));
  for (const PrintSequence& s : kPrintSequences) {
    const std::string expression = rt::alltrim(textField(*area, s.field));
    if (expression.empty()) {
      if (!keepWhenEmpty) vars.set(s.setting, rt::Value(""));
      continue;
    }
    // A sequence that gives no text keeps the bytes the setting had: a typing error in the
    // table must not send other bytes to the printer.
    if (std::optional<std::string> bytes = sequenceBytes(expression)) vars.set(s.setting, rt::Value(*bytes));
  }
  long long lines = area->fieldPos("CI_MAX_LIN") ? area->fieldGet("CI_MAX_LIN").intOr(0) : 0;
  vars.set("MAX_LIN", rt::Value(lines > 0 ? lines : kDefaultLines));
}

void bindPrinterDialogKeys() {
  if (!rt::registry().has("CONFIMP")) return;
  for (int key : {kPrinterDialogKey, kCtrlP})
    scr::screen().bindKey(key, [](int) { rt::registry().call("CONFIMP"); });
}

void loadPrinter(std::string_view configFile) {
  RT_FRAME("HBCFGCRV", "LERIMP");
  const std::string station = stationName();
  const int previousArea = ts::store().current();
  NtxDriverScope driver;
  bindPrinterDialogKeys();

  int chosen = rememberedPrinter();
  setPrinterDefaults(configFile);
  rt::variables().set("NIMP", rt::Value(chosen));
  if (tables::tableExists(kPrinterTable)) {
    rt::Value added = rt::Value::array({rt::list("CI_DISPOS", "C", 30, 0), rt::list("CI_MAX_LIN", "N", 2, 0, kDefaultLines),
                                        rt::list("CI_REMOTO", "C", 50, 0)});
    tables::StructureChangeOptions options;
    options.driver = std::string(kDriver);
    tables::changeStructure(kPrinterTable, added, options);
    if (chosen == 0 && tables::tableExists(kStationTable)) chosen = stationPrinter(station);
    if (ts::WorkArea* area = openReadOnly(kPrinterTable, kPrinterAlias)) {
      if (chosen == 0) chosen = pagePrinter(*area);
      if (goToPrinter(*area, chosen)) {
        fillPrinterSettings();
        chosen = static_cast<int>(area->recNo());
        rt::variables().set("NIMP", rt::Value(chosen));
        rememberPrinter(chosen);
      }
      ts::store().close();
    }
  }
  ts::store().select(previousArea);
}

namespace {

const rt::RoutineRegistration kRoutines{
    {"LERIMP", [](std::span<rt::Value> args) {
       loadPrinter(rt::arg(args, 0).textOr(""));
       return rt::Value();
     }},
};

}  // namespace

}  // namespace lprint
