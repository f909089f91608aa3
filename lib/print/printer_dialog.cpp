// CONFIMP, IMPRES, EDITAR and _FUNCAO.
#include "lib/print/printer_dialog.h"

#include <span>

#include "lib/os/printer_port.h"
#include "lib/print/print_confirm.h"
#include "lib/print/printer_settings.h"
#include "lib/print/printer_table.h"
#include "lib/files/maintenance_log.h"
#include "lib/menus/hot_keys.h"
#include "lib/tables/table_open.h"
#include "lib/ui/input_fields.h"
#include "lib/ui/message_box.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/expr/expr.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/browse.h"
#include "platform/screen/choice_list.h"
#include "platform/screen/form.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace lprint {

namespace {

// Written after the filler characters and the line character that end each label.
constexpr char kTriangle = '\x10';  // the right-pointing triangle after each label
// Made the default driver while the dialog runs and used to open the printer table; the previous
// default is put back on leaving.
constexpr std::string_view kDriver = "DBFNTX";
constexpr int kCtrlDExtended = 516;  // the system's own code for Ctrl+D (this console gives Right, 4)
// The information line in the remote-name field ("\x19" is the down arrow).
constexpr const char* kSharedPrintersMessage = "[ESC]=Cancela  [Alt+\x19]=Impressoras compartilhadas";

// The named character variable, unless it is missing or blank; then `fallback`, usually the
// screen's current colour.
std::string colourVariable(const char* name, const std::string& fallback) {
  auto v = rt::variables().getIf(name, 'C');
  return v && !rt::alltrim(v->text()).empty() ? v->text() : fallback;
}

// Null when no area is open under kPrinterAlias; every caller checks for it.
ts::WorkArea* printers() { return ts::store().area(ts::store().areaOf(kPrinterAlias)); }

// The trimmed name of the current printer, or an empty text when the table is not open or at its
// end.
std::string currentName() {
  ts::WorkArea* a = printers();
  return a && !a->eof() ? rt::alltrim(a->fieldGet("CI_IMPRES").textOr("")) : std::string();
}

// Each entry goes to the printer log named by kPrinterLog.
void log(const std::string& text) { files::writeLog(std::string(kPrinterLog), rt::Value(text)); }

// Moves over live records only: a deleted printer is gone from the list.
long long skipLive(ts::WorkArea& a, long long n) {
  long long moved = 0;
  const int step = n < 0 ? -1 : 1;
  while (moved != n) {
    const std::uint32_t from = a.recNo();
    a.skip(step);
    while (!a.eof() && !a.bof() && a.deleted()) a.skip(step);
    // Going back to `from` keeps the area on a live record, which the browse needs after a short
    // move.
    if (a.eof() || a.bof() || a.deleted()) {
      a.goTo(from);
      break;
    }
    moved += step;
  }
  return moved;
}

// Leaves the area at its end when no record is live; noLive relies on that.
void firstLive(ts::WorkArea& a) {
  a.goTop();
  while (!a.eof() && a.deleted()) a.skip();
}

void lastLive(ts::WorkArea& a) {
  a.goBottom();
  while (!a.bof() && !a.eof() && a.deleted()) a.skip(-1);
}

// Checks for a live record without moving: the position is restored before returning.
bool noLive(ts::WorkArea& a) {
  const std::uint32_t at = a.recNo();
  firstLive(a);
  const bool none = a.eof();
  a.goTo(at);
  return none;
}

// The fields EDITAR edits: its settings variable, the record's field, where and how.
struct EditedField {
  // One entry drives three steps of EDITAR: the field is copied into the variable, the variable is
  // edited, and it is written back. Table order is the order of the fields in the form.
  const char* variable;
  const char* field;
  int row;
  int col;
  const char* picture;
};

// Rows and columns place each field right after its label in kLabels.
constexpr EditedField kEdited[] = {
    {"IMPRES", "CI_IMPRES", 7, 28, "@!"},          {"DISPOSITIVO", "CI_DISPOS", 7, 54, "@!S15"},
    {"NOMEREMOTO", "CI_REMOTO", 8, 21, "@!S35"},   {"MAPEARPORTA", "CI_PORTA", 8, 65, "@!S4"},
    {"COMP_ON", "CI_COMP_ON", 9, 28, "@S40"},      {"COMP_OFF", "CI_COMP_OF", 10, 28, "@S40"},
    {"OIT_POL", "CI_OIT_POL", 11, 28, "@S40"},     {"SEX_POL", "CI_SEX_POL", 12, 28, "@S40"},
    {"EXP_ON", "CI_EXP_ON", 13, 28, "@S40"},       {"EXP_OFF", "CI_EXP_OFF", 14, 28, "@S40"},
    {"ENF_ON", "CI_ENF_ON", 15, 28, "@S40"},       {"ENF_OFF", "CI_ENF_OFF", 16, 28, "@S40"},
    {"SUB_ON", "CI_SUB_ON", 17, 28, "@S40"},       {"SUB_OFF", "CI_SUB_OFF", 18, 28, "@S40"},
    {"ITA_ON", "CI_ITA_ON", 19, 28, "@S40"},       {"ITA_OFF", "CI_ITA_OFF", 20, 28, "@S40"},
    {"MAX_LIN", "CI_MAX_LIN", 21, 28, "99"},
};

// `fillers` is how many filler characters follow the text, so the arrows after labels of different
// lengths line up in one column.
struct Label {
  int row;
  int col;
  const char* text;
  int fillers;
};

constexpr Label kLabels[] = {
    {7, 7, "Impressora", 8},         {7, 40, "Dispositivo", 0},       {8, 7, "Nome Remoto", 0},
    {8, 57, "Porta", 0},             {9, 7, "Liga compressâo", 3},    {10, 7, "Desliga compressâo", 0},
    {11, 7, "Oitavo de Polegada", 0}, {12, 7, "Sexto de Polegada", 1}, {13, 7, "Liga Expansão", 5},
    {14, 7, "Desliga Expansão", 2},  {15, 7, "Liga Enfatizado", 3},   {16, 7, "Desliga Enfatizado", 0},
    {17, 7, "Liga Sublinhado", 3},   {18, 7, "Desliga Sublinhado", 0}, {19, 7, "Liga Itálico", 6},
    {20, 7, "Desliga Itálico", 3},   {21, 7, "Linhas p/Página", 3},
};

// The pop-up menu of IMPRES: a framed list at (12, 35); Enter or the letter after "&" chooses.
int popupChoice(const std::vector<std::string>& items) {
  // An item's hot letter is the character after "&", else its first character, upper-cased.
  // Example: "HT&ML         " is shown as "HTML" plus the spaces, with M as its hot letter. The
  // items are padded to one width; the first item gives the window's width.
  scr::Screen& s = scr::screen();
  std::vector<std::string> shown;
  std::string hotLetters;
  for (const std::string& item : items) {
    const std::size_t amp = item.find('&');
    std::string text = item;
    char hot = item.empty() ? ' ' : item[0];
    if (amp != std::string::npos && amp + 1 < item.size()) {
      text.erase(amp, 1);
      hot = item[amp + 1];
    }
    shown.push_back(text);
    hotLetters += rt::upperChar(hot);
  }
  const int top = 12, left = 35;
  const int width = static_cast<int>(shown.front().size());
  const int bottom = top + static_cast<int>(shown.size()) + 1, right = left + width + 1;
  // The saved region reaches one row below and two columns right of the frame, and the same region
  // is restored after the choice.
  const std::string beneath = s.saveRegion(top, left, bottom + 1, right + 2);
  ui::WindowRequest window;
  window.menuWindow = true;
  ui::drawWindow(top, left, bottom, right, window);
  int hotChosen = 0;
  scr::ChoiceList list;
  list.top = top + 1;
  list.left = left + 1;
  list.bottom = bottom - 1;
  list.right = right - 1;
  list.items = shown;
  // Only the exception mode acts. Enter selects, Esc or Left aborts, and a hot letter records its
  // 1-based position and aborts the list, so hotChosen overrides the list's own result.
  list.keyRoutine = [&](int mode, int, int) {
    if (mode != scr::choice::kException) return scr::choice::kGoOn;
    const int key = s.lastKey();
    if (key == scr::key::kEnter) return scr::choice::kSelect;
    if (key == scr::key::kEsc || key == scr::key::kLeft) return scr::choice::kAbort;
    if (key > 0 && key < 256) {
      const std::size_t at = hotLetters.find(rt::upperChar(static_cast<char>(key)));
      if (at != std::string::npos) {
        hotChosen = static_cast<int>(at) + 1;
        return scr::choice::kAbort;
      }
    }
    return scr::choice::kGoOn;
  };
  const scr::ChoiceResult result = scr::chooseFrom(list);
  s.restoreRegion(top, left, bottom + 1, right + 2, beneath);
  return hotChosen ? hotChosen : result.chosen;
}

// Every hot key is put aside while the dialog runs (SETKEYS) and put back when it ends, however
// it ends (a table that cannot be opened, an error that unwinds): a key bound by the program
// around the dialog must not run inside it, and must work again after it.
class HotKeysAside {
 public:
  // Takes every current hot key aside on construction.
  HotKeysAside() : saved_(menus::saveHotKeys()) {}
  ~HotKeysAside() {
    // Puts the saved keys back, then binds the printer dialog keys again, since they were cleared
    // inside the dialog.
    menus::saveHotKeys(saved_);
    bindPrinterDialogKeys();
  }
  HotKeysAside(const HotKeysAside&) = delete;
  HotKeysAside& operator=(const HotKeysAside&) = delete;

 private:
  rt::Value saved_;
};

// Every field of the current record, by name.
std::vector<std::pair<std::string, rt::Value>> recordValues(ts::WorkArea& a) {
  std::vector<std::pair<std::string, rt::Value>> values;
  // Pairs each field of the table's structure with its value, so the pairs can be written into a
  // table of another structure.
  for (const ts::FieldSpec& f : a.structure()) values.emplace_back(f.name, a.fieldGet(f.name));
  return values;
}

// Appends a record holding `values` (fields matched by name; the others stay blank).
void appendValues(ts::WorkArea& a, const std::vector<std::pair<std::string, rt::Value>>& values) {
  // When no blank record can be appended, nothing is written.
  if (!a.appendBlank()) return;
  for (const auto& [name, value] : values)
    if (a.fieldPos(name)) a.fieldPut(name, value);
  a.unlockRecord(a.recNo());
}

// The live records of the printer named as the current one.
std::vector<std::vector<std::pair<std::string, rt::Value>>> recordsOfCurrentPrinter(ts::WorkArea& a) {
  // Names are compared untrimmed and exactly; the current record is included, since it matches its
  // own name.
  const std::string name = a.fieldGet("CI_IMPRES").textOr("");
  const std::uint32_t at = a.recNo();
  std::vector<std::vector<std::pair<std::string, rt::Value>>> records;
  for (a.goTop(); !a.eof(); a.skip())
    if (!a.deleted() && a.fieldGet("CI_IMPRES").textOr("") == name) records.push_back(recordValues(a));
  // The scan moves the area, so the position is restored for the browse.
  a.goTo(at);
  return records;
}

std::string askFileName(const char* title) {
  ui::InputWindowRequest request;
  request.title = title;
  // Twenty-eight spaces give the input its width. A non-text answer becomes an empty text, which
  // every caller takes as "cancelled".
  request.initial = rt::Value(std::string(28, ' '));
  rt::Value v = ui::inputWindow(request);
  return v.isText() ? rt::alltrim(v.text()) : std::string();
}

// A table's file name: ".DBF" added when the name has no extension.
std::string tableFileName(const std::string& name) {
  const std::size_t start = os::fileNameStart(name);
  // Only a dot from the start of the file name counts. Example: "IMP" becomes "IMP.DBF", while
  // "IMP.TXT" stays as given.
  return name.find('.', start) == std::string::npos ? name + ".DBF" : name;
}

void duplicatePrinter(ts::WorkArea& a) {
  // Each live record with the current name is copied, so a printer kept in several records is
  // duplicated whole.
  const auto records = recordsOfCurrentPrinter(a);
  const std::uint32_t at = a.recNo();
  for (const auto& values : records) appendValues(a, values);
  a.commit();
  a.goTo(at);
  // Queues a Down key for the browse once it takes control again.
  scr::screen().pushKey(scr::key::kDown);
}

void exportPrinter(ts::WorkArea& a) {
  const std::string target = askFileName("Informe o arquivo de destino");
  if (target.empty()) return;
  const auto records = recordsOfCurrentPrinter(a);
  const std::string file = os::hostPath(tableFileName(target));
  const int previous = ts::store().current();
  // The target gets the printer table's structure and is opened exclusively under CONFEXP. If
  // creating or opening fails, nothing is written and no message is shown.
  if (ts::store().create(file, a.structure()) && ts::store().open({file, "CONFEXP", ts::OpenMode::Exclusive})) {
    for (const auto& values : records) appendValues(*ts::store().currentArea(), values);
    ts::store().close();
  }
  // Creating and opening changed the selected area; the previous one is selected again.
  ts::store().select(previous);
}

void importPrinters(ts::WorkArea& a) {
  const std::string given = askFileName("Informe o arquivo de origem");
  if (given.empty()) return;
  const std::string name = tableFileName(given);
  // findCase matches the name as it exists on disk, whatever case was typed.
  const std::string file = os::findCase(os::hostPath(name));
  if (!os::isRegularFile(file)) {
    ui::alertBox(rt::Value("Arquivo nao existe \x13;(" + name + ")"), std::vector<std::string>{"Ok"});
    return;
  }
  const int previous = ts::store().current();
  std::vector<std::vector<std::pair<std::string, rt::Value>>> records;
  // The source is opened read-only, and its live records are gathered into memory before any
  // append.
  if (ts::store().open({file, "CONFIMPORT", ts::OpenMode::ReadOnly})) {
    ts::WorkArea& source = *ts::store().currentArea();
    for (source.goTop(); !source.eof(); source.skip())
      if (!source.deleted()) records.push_back(recordValues(source));
    ts::store().close();
  }
  // The source is closed, and the previous area is selected again before the records are appended
  // to the printer table.
  ts::store().select(previous);
  const std::uint32_t at = a.recNo();
  for (const auto& values : records) appendValues(a, values);
  a.commit();
  a.goTo(at);
}

}  // namespace

bool validSequence() {
  RT_FRAME("HBCFGCRV", "_FUNCAO");
  // Checks the variable of the field being read, as named by the screen; without one, the entry is
  // accepted.
  const std::string name = scr::activeVariableName();
  rt::Value v = name.empty() ? rt::Value() : rt::variables().get(name);
  const std::string text = v.isText() ? rt::alltrim(v.text()) : std::string();
  // An empty entry or an expression of type "C" is accepted; anything else shows the alert and
  // returns false, rejecting the entry.
  if (text.empty() || expr::typeOf(text) == "C") return true;
  ui::alertBox(rt::Value("Atenção;Expressao inválida !!"_cp850.str()), std::vector<std::string>{"Ok"});
  return false;
}

void editPrinter() {
  RT_FRAME("HBCFGCRV", "EDITAR");
  ts::WorkArea* a = printers();
  // Without an open table or a current record there is nothing to edit.
  if (!a || a->eof()) return;
  scr::Screen& s = scr::screen();
  const std::string image = s.saveAll();
  const scr::CursorShape cursor = s.setCursor(scr::CursorShape::Normal);
  const std::string port = rt::alltrim(a->fieldGet("CI_PORTA").textOr(""));
  // A mapped port, when set, is the device whose status is shown on row 22.
  const std::string device = port.empty() ? rt::alltrim(a->fieldGet("CI_DISPOS").textOr("")) : port;

  ui::drawWindow(6, 5, 23, 69);
  const std::string labelColour = colourVariable("CCORJAN", s.colour());
  for (const Label& l : kLabels) {
    std::string text = rt::utf8ToCp850(l.text) + std::string(static_cast<std::size_t>(l.fillers), '\xF9') + "\xC4" + kTriangle;
    s.write(l.row, l.col, text, labelColour);
  }
  s.write(22, 7, printerStatus(device), colourVariable("CCORSAY", s.colour()));

  rt::Variables& vars = rt::variables();
  // Each field's variable gets the record's value before the form reads, so the form starts from
  // the record.
  for (const EditedField& e : kEdited) vars.set(e.variable, a->fieldGet(e.field));
  ui::messageLine(" [ESC]=Cancela ");

  scr::Form form;
  for (const EditedField& e : kEdited) {
    scr::Field& field = form.add(e.row, e.col, e.variable, e.picture);
    const std::string variable = e.variable;
    // The name and the line count may not be left empty.
    if (variable == "IMPRES" || variable == "MAX_LIN")
      field.valid = scr::FieldCheck([variable](scr::Form&, scr::Field&) { return !rt::variables().get(variable).empty(); });
    else if (variable == "NOMEREMOTO") {
      // While the cursor is in the remote name, Alt+Down offers the network's printers.
      field.when = scr::FieldCheck([](scr::Form&, scr::Field&) {
        menus::LookupKeyRequest lookup;
        lookup.message = kSharedPrintersMessage;
        lookup.key = scr::key::kAltDown;
        lookup.routine = "_IMPCOMP";
        return menus::lookupKeyOn(lookup);
      });
      // Leaving the remote name unbinds Alt+Down again and puts back the plain message line.
      field.valid = scr::FieldCheck([](scr::Form&, scr::Field&) { return menus::lookupKeyOff("[ESC]=Cancela ", scr::key::kAltDown); });
    }
    else if (std::string(e.field).starts_with("CI_") && std::string(e.picture) == "@S40")
      field.valid = scr::FieldCheck([](scr::Form&, scr::Field&) { return validSequence(); });
  }
  // The when and valid routines bind and unbind Alt+Down, so the key as it was before the read is
  // saved here.
  const scr::KeyAction lookupKey = s.getKey(scr::key::kAltDown);
  const scr::ReadResult result = form.read();
  s.setKey(scr::key::kAltDown, lookupKey);  // also after Esc in the remote name
  // Esc, or a record that cannot be locked, leaves the record as it was; otherwise every edited
  // variable is written back.
  if (!result.escaped && a->lockRecord()) {
    for (const EditedField& e : kEdited) a->fieldPut(e.field, vars.get(e.variable));
    a->unlockRecord(a->recNo());
    a->commit();
  }
  s.setCursor(cursor);
  s.restoreAll(image);
}

// Key routine of the printer browse; `mode` is the mode number the browse passes. In every mode
// from 0 up, Alt+M, the Ctrl+D code or Right opens the pop-up menu. Other keys are handled only in
// modes 4 and 2.
int printerBrowseKey(int mode) {
  RT_FRAME("HBCFGCRV", "IMPRES");
  scr::Screen& s = scr::screen();
  ts::WorkArea* a = printers();
  if (!a) return 0;
  const int key = s.lastKey();
  if (mode >= 0 && (key == scr::key::alt('m') || key == kCtrlDExtended || key == scr::key::kRight)) {
    // The items are padded to one width, since popupChoice takes the window's width from the first
    // item.
    const int choice = popupChoice({"&Duplicar     ", "&Exportar     ", "&Importar     ", "HT&ML         "});
    const scr::CursorShape cursor = s.setCursor(scr::CursorShape::Normal);
    switch (choice) {
      case 1: duplicatePrinter(*a); break;
      case 2: exportPrinter(*a); break;
      case 3: importPrinters(*a); break;
      case 4: addMailPrinter(); break;
      default: break;
    }
    s.setCursor(cursor);
    return 0;
  }
  if (mode == 4) {
    if (key == scr::key::kEnter) {
      editPrinter();
      return 1;
    }
    if (key == scr::key::kDel) {
      if (ui::alertBox(rt::Value("Atenção !;Voce tem certeza que deseja excluir esta impressora ?"_cp850.str()),
                       std::vector<std::string>{"Não"_cp850.str(), "Sim"}) == 2) {
        log("Ação : Impressora excluida ("_cp850.str() + currentName() + ")");
        if (a->lockRecord()) {
          a->deleteRecord();
          a->unlockRecord(a->recNo());
          a->commit();
        }
        // After a deletion, the area moves to the next live record, else to the previous one, else
        // to the first live one.
        if (skipLive(*a, 1) == 0 && skipLive(*a, -1) == 0) firstLive(*a);
      }
      return 0;
    }
    // Returning 0 on Esc in mode 4 is what printerDialog reads as leaving the list.
    if (key == scr::key::kEsc) return 0;
  }
  if (mode == 2) {
    if (key == scr::key::kEnter) {
      editPrinter();
      return 1;
    }
    if (key == scr::key::altF(8)) {
      addMailPrinter();
      return 0;
    }
    // Down in mode 2 offers a new record; button 1 ("Sim") appends a blank record and opens the
    // editor on it.
    if (key == scr::key::kDown &&
        ui::alertBox(rt::Value("Deseja incluir nova configuraçâo ?"_cp850.str()), std::vector<std::string>{" Sim ", " Näo "_cp850.str()}) == 1) {
      if (a->appendBlank()) {
        a->unlockRecord(a->recNo());
        editPrinter();
      }
      return 0;
    }
  }
  return 1;
}

void printerDialog() {
  RT_FRAME("HBCFGCRV", "CONFIMP");
  scr::Screen& s = scr::screen();
  // The screen, colour, selected area and default driver are saved; the restore lambda below puts
  // each one back.
  const std::string image = s.saveAll();
  const std::string colour = s.colour();
  const int previousArea = ts::store().current();
  const std::string previousDriver = ts::store().defaultDriver();
  ts::store().setDefaultDriver(kDriver);
  // No hot key runs inside the dialog, Ctrl+P included (it would open the dialog inside
  // itself); all are bound again on leaving.
  HotKeysAside hotKeys;
  s.setKey(kPrinterDialogKey, rt::Value());
  s.setKey(kCtrlP, rt::Value());
  const rt::Value exitSetting = rt::settings().get(rt::SetId::Exit);
  // The Exit setting is true while the dialog runs and is put back by `restore`.
  rt::settings().set(rt::SetId::Exit, rt::Value(true));
  auto restore = [&] {
    rt::settings().set(rt::SetId::Exit, exitSetting);
    ts::store().select(previousArea);
    if (!previousDriver.empty()) ts::store().setDefaultDriver(previousDriver);
    s.setColour(colour);
    s.restoreAll(image);
  };

  tables::OpenOptions open;
  open.driver = std::string(kDriver);
  open.alias = std::string(kPrinterAlias);
  ts::store().setNetErr(false);
  // The comma runs openTable and then checks its network error flag, which was cleared just
  // before. Any failure restores the saved state and leaves.
  if (!ensurePrinterTable() || (tables::openTable(kPrinterTable, open), ts::store().netErr()) || !printers()) {
    restore();
    return;
  }
  ts::WorkArea& a = *printers();
  ts::store().select(ts::store().areaOf(kPrinterAlias));
  // NIMP 0 (no printer chosen yet) or less opens on record 1; a deleted or missing record moves to
  // the first live one.
  a.goTo(static_cast<std::uint32_t>(std::max<long long>(rt::variables().get("NIMP").intOr(0), 1)));
  if (a.eof() || a.deleted()) firstLive(a);
  fillPrinterSettings(true);

  s.setColour(colourVariable("CCORGET", s.colour()));
  std::string noted;
  // Each round redraws the list, so a record appended or deleted through the menu is shown on the
  // next round.
  for (;;) {
    ui::messageLine("[ESC]=Sai, [ENTER]=Altera, [\x19\x18]=Movimenta");
    noted = currentName();
    const long long count = a.recCount();
    const std::string beneath = s.saveAll();
    ui::WindowRequest window;
    window.title = "[" + noted + "]";
    window.titleStyle = ui::kTitleTopCentre;
    // The frame grows with the record count but stays within the screen. Example: 3 records give
    // bottom row 14, unless the screen's last row minus 3 is smaller.
    ui::drawWindow(7, 24, static_cast<int>(std::min<long long>(11 + count, s.maxRow() - 3)), 38, window);
    scr::BrowseSource source;
    // The browse sees live records only: it moves and tests through the helpers above.
    source.skip = [&a](long long n) { return skipLive(a, n); };
    source.goTop = [&a] { firstLive(a); };
    source.goBottom = [&a] { lastLive(a); };
    source.empty = [&a] { return noLive(a); };
    scr::Browse browse(8, 25, static_cast<int>(std::min<long long>(10 + count, s.maxRow() - 4)), 37, source);
    browse.addColumn({"Impressoras", [&a] { return a.fieldGet("CI_IMPRES"); }, "", 0, ""});
    // Only Esc on the list itself leaves (an Esc that closed the pop-up menu does not).
    bool leaving = false;
    browse.run([&leaving](int mode, int, scr::Browse&) {
      const int key = scr::screen().lastKey();
      const int answer = printerBrowseKey(mode);
      // Only a 0 answer to Esc in mode 4 leaves. An Esc that closed the pop-up gets 0 in another
      // mode, so the list is drawn again.
      leaving = answer == 0 && mode == 4 && key == scr::key::kEsc;
      return answer;
    });
    s.restoreAll(beneath);
    if (leaving) break;
  }
  // A change of printer is logged only when the name now differs from the one shown on the last
  // round.
  if (const std::string now = currentName(); now != noted) log("DE : " + noted + " PARA: " + now);

  fillPrinterSettings(false);
  const std::string name = currentName();
  const std::string remote = rt::alltrim(a.fieldGet("CI_REMOTO").textOr(""));
  const std::string device = rt::alltrim(a.fieldGet("CI_DISPOS").textOr(""));
  // The remote name, when set, is named instead of the device. Example: no remote name and device
  // LPT2 give " em LPT2".
  const std::string destination = !remote.empty() ? " em " + remote : !device.empty() ? " em " + device : "";
  const std::string beneath = s.saveAll();
  // The width is the message's length plus a margin: the label alone is 22 characters.
  ui::drawWindow(9, 15, 11, 15 + static_cast<int>(name.size() + destination.size()) + 26);
  s.write(10, 16, "Impressora definida : " + name + destination, colourVariable("CCORSAY", s.colour()));
  // The chosen record becomes NIMP and is remembered, so the next LERIMP starts from it.
  rt::variables().set("NIMP", rt::Value(static_cast<long long>(a.recNo())));
  rememberPrinter(static_cast<int>(a.recNo()));
  los::capturePrinterPort(true);
  // The choice stays on screen for up to two seconds, or until a key is pressed.
  s.inkey(2.0);
  s.restoreAll(beneath);
  // The printer table is closed before `restore` selects the previous area again.
  ts::store().close(ts::store().areaOf(kPrinterAlias));
  restore();
}

namespace {

// These registrations let programs call the dialog and its parts by name through the registry.
// IMPRES takes mode 4 when it gets no argument.
const rt::RoutineRegistration kRoutines{
    {"CONFIMP", [](std::span<rt::Value>) {
       printerDialog();
       return rt::Value();
     }},
    {"IMPRES", [](std::span<rt::Value> args) { return rt::Value(printerBrowseKey(static_cast<int>(rt::arg(args, 0).intOr(4)))); }},
    {"EDITAR", [](std::span<rt::Value>) {
       editPrinter();
       return rt::Value();
     }},
    {"_FUNCAO", [](std::span<rt::Value>) { return rt::Value(validSequence()); }},
};

}  // namespace

}  // namespace lprint
