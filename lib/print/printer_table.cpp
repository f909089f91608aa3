// CONFIMP.DBF: its structure, the standard printer and the e-mail printer (ADIC_IMAIL).
#include "lib/print/printer_table.h"

#include <span>

#include "lib/files/folders.h"
#include "lib/tables/structure_change.h"
#include "lib/tables/table_exists.h"
#include "lib/tables/table_open.h"
#include "lib/ui/message_box.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace lprint {

namespace {

// The e-mail printer's folder when it exists; otherwise the page folder below is used, and
// whichever is chosen is passed to createFolder once the record is written.
constexpr std::string_view kMailFolder = "EMAIL";
constexpr std::string_view kPageFolder = "HTML";
// The device of the e-mail printer: the folder, then the page name the host's ARQREF() gives.
constexpr std::string_view kMailDeviceTail = "\\|ARQREF()|.HTM";

// One field of the e-mail printer and the text stored into it, as an expression text that is not
// evaluated here.
struct FieldValue {
  const char* field;
  const char* value;
};

// The e-mail printer writes HTML: its control values are expression texts giving tags.
constexpr FieldValue kMailPrinter[] = {
    {"CI_IMPRES", "HTML"},
    {"CI_COMP_ON", "\"<font size=1>\""},
    {"CI_COMP_OF", "\"</font>\""},
    {"CI_EXP_ON", "\"<font size=4>\""},
    {"CI_EXP_OFF", "\"</font>\""},
    {"CI_ENF_ON", "\"<b>\""},
    {"CI_ENF_OFF", "\"</b>\""},
};

// Blanks the last screen row, where the waiting message was written, before the alert appears.
void clearBottomRow() {
  scr::Screen& s = scr::screen();
  s.clear(s.maxRow(), 0, s.maxRow(), s.maxCol());
}

}  // namespace

// Builds the CRIACAMPO list in table order, with decimals always 0; ensurePrinterTable hands it to
// changeStructure.
rt::Value printerTableFields() {
  rt::Value list = rt::Value::array();
  for (const PrinterField& f : kPrinterFields)
    list.arr().push_back(rt::list(f.name, std::string(1, f.type), f.length, 0));
  return list;
}

bool appendStandardPrinter() {
  ts::WorkArea* area = ts::store().currentArea();
  if (!area || !area->appendBlank()) return false;
  bool ok = area->fieldPut("CI_IMPRES", rt::Value(kStandardPrinter)) && area->fieldPut("CI_DISPOS", rt::Value("LPT1")) &&
            area->fieldPut("CI_MAX_LIN", rt::Value(kDefaultLines));
  // fieldPut comes before && ok, so each sequence is still written after an earlier failure and ok
  // only records it.
  for (const PrintSequence& s : kPrintSequences) ok = area->fieldPut(s.field, rt::Value(s.standardExpression)) && ok;
  // The new record is unlocked and committed whatever ok is, so a partly filled record stays in
  // the table.
  area->unlockRecord(area->recNo());
  area->commit();
  return ok;
}

bool ensurePrinterTable() {
  RT_FRAME("HBCFGCRV", "CONFIMP");
  // Read before changeStructure, which may create the table; only a table that did not exist gets
  // the standard printer.
  const bool existed = tables::tableExists(kPrinterTable);
  rt::Value fields = printerTableFields();
  tables::StructureChangeOptions options;
  options.allowWiden = true;  // an older table's narrower device field takes the full width
  options.driver = "DBFNTX";
  if (!tables::changeStructure(kPrinterTable, fields, options)) return false;
  if (existed) return true;
  const int previous = ts::store().current();
  tables::OpenOptions open;
  open.driver = "DBFNTX";
  open.alias = std::string(kPrinterAlias);
  if (tables::openTable(kPrinterTable, open) == 0 && ts::store().netErr()) return false;
  const bool ok = appendStandardPrinter();
  // Closes the area opened here and selects the caller's area again.
  ts::store().close();
  ts::store().select(previous);
  return ok;
}

bool addMailPrinter() {
  RT_FRAME("HBCFGCRV", "ADIC_IMAIL");
  ui::messageLine("Aguarde adicionando configurações..."_cp850.str(), scr::screen().maxRow());
  const int previous = ts::store().current();
  bool openedHere = false;
  // When no area holds CONFIMP, the table is made ready, opened here and closed at the end;
  // otherwise the open area is selected and stays open.
  if (ts::store().areaOf(kPrinterAlias) == 0) {
    // A table that cannot be made still gives true, with no alert.
    if (!ensurePrinterTable()) return true;
    tables::OpenOptions open;
    open.driver = "DBFNTX";
  open.alias = std::string(kPrinterAlias);
    openedHere = tables::openIfClosed(kPrinterTable, open);
  } else {
    ts::store().select(kPrinterAlias);
  }
  // Example: with no EMAIL folder, the device becomes HTML\|ARQREF()|.HTM.
  const std::string folder(files::folderExists(kMailFolder) ? kMailFolder : kPageFolder);
  if (ts::WorkArea* area = ts::store().currentArea(); area && area->appendBlank()) {
    for (const FieldValue& v : kMailPrinter) area->fieldPut(v.field, rt::Value(v.value));
    area->fieldPut("CI_DISPOS", rt::Value(folder + std::string(kMailDeviceTail)));
    area->fieldPut("CI_MAX_LIN", rt::Value(kDefaultLines));
    area->unlockRecord(area->recNo());
    area->commit();
  }
  if (openedHere) ts::store().close();
  ts::store().select(previous);
  files::createFolder(folder);
  clearBottomRow();
  ui::alertBox(rt::Value(" Configuração criada ! "_cp850.str()), std::vector<std::string>{"Ok"});
  return true;
}

namespace {

// Registers ADIC_IMAIL so the runtime can call it by name; it returns addMailPrinter's result as a
// value.
const rt::RoutineRegistration kRoutines{
    {"ADIC_IMAIL", [](std::span<rt::Value>) { return rt::Value(addMailPrinter()); }},
};

}  // namespace

}  // namespace lprint
