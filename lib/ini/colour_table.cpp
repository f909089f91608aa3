/*
 * Loads the screen colour scheme into run-time variables. `setDefaults` first writes every entry's
 * fallback, then `readColourScheme` opens the colours table read-only. When the table has a
 * CONFCOR field, `goToStation` (or `goTop` when there is no ESTACAO) picks a record, and
 * `takeColours` copies whichever colour fields exist when that record's CONFCOR is true. The work
 * area selected before the call is selected again at the end, and a table opened here is closed
 * again.
 */
#include "lib/ini/colour_table.h"

#include <string>

#include "lib/config/settings_file.h"
#include "lib/tables/table_exists.h"
#include "lib/tables/table_open.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/tablestore/table_store.h"

namespace ini {

namespace {

// Links a run-time variable to the table field that overrides it and to the text it holds when the
// table does not.
struct SchemeEntry {
  const char* variable;
  const char* field;
  const char* fallback;
};

// CCORGET is built from CCORSAY and the field CORGET, after the others.
constexpr SchemeEntry kEntries[] = {
    {"CCORTELA", "CORTELA", "BG+/N"},    {"CCORTITULO", "CORTITULO", "N/BG"}, {"CCORMENU", "CORMENU", "N/W+"},
    {"CCORDESAT", "CORDESAT", "BG/W+"},  {"CCORSAY", "CORSAY", "B/W"},       {"CCORJAN", "CORJAN", "N/W,W+/N"},
    {"CCORALERT", "CORALERT", "W+/R"},   {"CCOROPC", "COROPC", "N/W"},       {"CCORAVISO", "CORAVISO", "N/BG"},
    {"CCORBARRA", "CORBARRA", "W/B"},    {"CCORDEST", "CORDEST", "R/W"},
};
// Same shape that `takeColours` builds, with the default CCORSAY "B/W" at both ends.
constexpr const char* kGetDefault = "B/W,N/BG,,,B/W";

// Runs before the table is looked at, so every variable exists even when the table is missing,
// unopened or unconfirmed.
void setDefaults() {
  rt::Variables& vars = rt::variables();
  for (const SchemeEntry& e : kEntries) vars.set(e.variable, rt::Value(e.fallback));
  vars.set("CCORGET", rt::Value(kGetDefault));
  vars.set("NFONTE", rt::Value(0));
  vars.set("LCONFCOR", rt::Value(false));
}

// A value that is not text reads as an empty string.
std::string textField(ts::WorkArea& table, const char* field) {
  rt::Value v = table.fieldGet(field);
  return v.isText() ? rt::alltrim(v.text()) : std::string();
}

// The first record whose station begins with this computer's name; the first record when none.
void goToStation(ts::WorkArea& table) {
  table.goTop();
  const std::string station = rt::upper(cfg::computerName());
  for (; !table.eof(); table.skip()) {
    // `rfind(station, 0) == 0` is a prefix test: with computer name "PC1", stations "PC1X" and
    // "PC1" both match, and the earlier record wins.
    if (rt::upper(textField(table, "ESTACAO")).rfind(station, 0) == 0) return;
  }
  // No match leaves the table at eof, so it goes back to the first record.
  table.goTop();
}

void takeColours(ts::WorkArea& table) {
  rt::Variables& vars = rt::variables();
  for (const SchemeEntry& e : kEntries)
    if (table.fieldPos(e.field) != 0) vars.set(e.variable, rt::Value(textField(table, e.field)));
  if (table.fieldPos("CORGET") != 0) {
    // CCORSAY is read after the loop so the table's CORSAY is used: CORSAY "W+/B" and CORGET
    // "N/GR" give "W+/B,N/GR,,,W+/B".
    std::string say = vars.get("CCORSAY").textOr("");
    vars.set("CCORGET", rt::Value(say + "," + textField(table, "CORGET") + ",,," + say));
  }
  if (table.fieldPos("FONTE") != 0) {
    rt::Value font = table.fieldGet("FONTE");
    // A FONTE that is not numeric keeps NFONTE at 0.
    if (font.isNumber()) vars.set("NFONTE", font);
  }
}

}  // namespace

bool readColourScheme() {
  RT_FRAME("HBCFGCRV", "LERCORES");
  ts::TableStore& store = ts::store();
  // Saved because opening the table changes the selected area; restored on every path.
  const int previousArea = store.current();
  setDefaults();
  if (tables::tableExists(kColourTable)) {
    tables::OpenOptions options;
    options.mode = tables::kOpenReadOnly;
    // 0: not opened (or already open under its alias, which belongs to someone else).
    const int area = tables::openTable(kColourTable, options);
    ts::WorkArea* table = area > 0 ? store.area(area) : nullptr;
    if (table != nullptr) {
      // Without a CONFCOR field no record is read and LCONFCOR keeps its default false.
      if (table->fieldPos("CONFCOR") != 0) {
        if (table->fieldPos("ESTACAO") != 0) goToStation(*table);
        else table->goTop();
        rt::Value on = table->fieldGet("CONFCOR");
        // A value that is not logical counts as unconfirmed.
        bool confirmed = on.isLogical() && on.logical();
        if (confirmed) takeColours(*table);
        rt::variables().set("LCONFCOR", rt::Value(confirmed));
      }
      store.close(area);
    }
  }
  store.select(previousArea);
  // Returns true on every path, including when the table does not exist.
  return true;
}

}  // namespace ini
