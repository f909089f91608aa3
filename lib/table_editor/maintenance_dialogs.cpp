/*
 * Three maintenance dialogs over tables, each drawn in a window with labels at column 25 and
 * entries at column 37. editTableField asks for a table, a field, and its type, length and
 * decimals, then adds or changes the field through a structure change and logs it.
 * changeFieldValue asks for a table and, when the table has no NTX of its own name, an index and
 * key to build. It then asks for a record key, a field and a new value, and writes the value under
 * a record lock and logs it. findRecordKey validates the record key by seeking in the current
 * order or scanning the REGISTRO field.
 */
#include "lib/table_editor/maintenance_dialogs.h"

#include <algorithm>

#include "lib/environment/screen_environment.h"
#include "lib/environment/table_object.h"
#include "lib/files/maintenance_log.h"
#include "lib/table_editor/one_field.h"
#include "lib/tables/record_wait.h"
#include "lib/tables/structure_change.h"
#include "lib/tables/table_exists.h"
#include "lib/tables/table_open.h"
#include "lib/text/value_text.h"
#include "lib/ui/message_box.h"
#include "lib/widgets/form_values.h"
#include "platform/os/files.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/objects.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/keys.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace tabedit {

namespace {

// Entries start at this column, and the messages after an entry are written at offsets from it.
constexpr int kFieldCol = 37;

std::string sayColour() { return widgets::schemeColourOr("CCORSAY", "W+/B"); }
std::string windowColour() { return widgets::schemeColourOr("CCORJAN", "N/W"); }

// Labels start two rows below the window's top, one per row, always at column 25. With top 9, the
// first label is on row 11, the row of the first entry.
void drawLabels(int top, int left, int bottom, int right, const std::vector<std::string>& labels) {
  ui::drawWindow(top, left, bottom, right);
  int row = top + 2;
  for (const auto& l : labels) scr::screen().write(row++, 25, l, sayColour());
}

// The table name field: 8 characters, upper case, accepted when the table exists; after each
// edit "Não existe" or blanks is written after it. Empty after Esc.
std::string askTable(int row) {
  // The loop repeats until an existing table is named or Esc is pressed. A blank name counts as
  // not existing, so Enter on blanks shows the message and asks again.
  scr::Screen& s = scr::screen();
  rt::Value name(std::string(8, ' '));
  for (;;) {
    OneFieldRead r = readOneField(row, kFieldCol, name, "@!");
    if (r.escaped) return "";
    name = r.value;
    std::string table = rt::alltrim(name.textOr(""));
    bool exists = !table.empty() && tables::tableExists(table);
    // The message goes 9 columns after the 8-character entry. Ten blanks clear it once a table is
    // found.
    s.write(row, kFieldCol + 9, exists ? std::string(10, ' ') : "Não existe"_cp850.str(), windowColour());
    if (exists) return table;
  }
}

// Any letter other than N, D, L or M is shown as Character.
std::string typeName(char type) {
  switch (type) {
    case 'N': return "Numeric";
    case 'D': return "Date";
    case 'L': return "Logical";
    case 'M': return "Memo";
    default: return "Character";
  }
}

// Everything DBEDTFIELD borrows, given back on every way out: screen, colour, cursor, the work
// area selected, and Ctrl+B bound to the dialog again.
class FieldDialogScope {
 public:
  // Saves the screen image, colour, cursor and selected area before anything changes them. Ctrl+B
  // is set to an empty value while the dialog runs.
  FieldDialogScope()
      : s_(scr::screen()), image_(s_.saveAll()), colour_(s_.colour()), cursor_(s_.cursor()), area_(ts::store().current()) {
    s_.setKey(kCtrlBKey, rt::Value());
  }
  // Runs on every return, including the early returns after Esc. It selects the saved area,
  // restores the screen, and binds Ctrl+B back to this dialog.
  ~FieldDialogScope() {
    ts::store().select(area_);
    s_.restoreAll(image_);
    s_.setColour(colour_);
    s_.setCursor(cursor_);
    s_.bindKey(kCtrlBKey, [](int) { editTableField(); });
  }
  // Copying is disabled so that the saved state is restored only once.
  FieldDialogScope(const FieldDialogScope&) = delete;
  FieldDialogScope& operator=(const FieldDialogScope&) = delete;

 private:
  scr::Screen& s_;
  std::string image_, colour_;
  scr::CursorShape cursor_;
  int area_;
};

}  // namespace

void editTableField() {
  RT_FRAME("DUZAZERO", "DBEDTFIELD");
  FieldDialogScope scope;
  scr::Screen& s = scr::screen();
  s.setColour(widgets::schemeColourOr("CCORGET", s.colour()));
  s.setCursor(scr::CursorShape::Normal);
  // The five labels sit on rows 11 to 15, the rows the entries below are read on.
  drawLabels(9, 24, 17, 68, {" Arquivo.\xC4", " Campo...\xC4", " Tipo....\xC4", " Tamanho.\xC4", " Decimais\xC4"});

  const std::string table = askTable(11);
  if (table.empty()) return;
  tables::OpenOptions readOnly;
  readOnly.mode = tables::kOpenReadOnly;
  // closeIfOurs closes the table only when this call opened it, so a table the caller already had
  // open is left open.
  const bool openedHere = tables::openIfClosed(table, readOnly);
  ts::WorkArea* w = ts::store().currentArea();
  auto closeIfOurs = [&] {
    if (openedHere && ts::store().currentArea()) ts::store().close();
  };
  if (!w) return;

  // A blank name is accepted here and ends the dialog below. Any other name must start with a
  // letter.
  OneFieldRead name = readOneField(12, kFieldCol, rt::Value(std::string(10, ' ')), "@!", "", [](const rt::Value& v) {
    std::string t = rt::alltrim(v.textOr(""));
    return t.empty() || rt::isAlphaChar(t[0]);
  });
  const std::string field = rt::alltrim(name.value.textOr(""));
  if (name.escaped || field.empty()) return closeIfOurs();

  const int pos = w->fieldPos(field);
  // fieldPos returns 0 for an absent field. A new field starts as C, 10, 0.
  const bool isNew = pos == 0;
  ts::FieldSpec current{field, 'C', 10, 0};
  if (!isNew) current = w->structure()[static_cast<std::size_t>(pos - 1)];
  // An existing field may not get shorter. For example, a C 20 field rejects a length of 15.
  const int minLength = isNew ? 1 : current.length;

  OneFieldRead type = readOneField(13, kFieldCol, rt::Value(std::string(1, current.type)), "@!", "",
                                   [&](const rt::Value& v) {
                                     std::string t = rt::upper(v.textOr(""));
                                     if (t.size() != 1) return false;
                                     // A new field may take any of C, D, L, M or N. An existing
                                     // field must keep its type.
                                     return isNew ? std::string("CDLMN").find(t[0]) != std::string::npos : t[0] == current.type;
                                   });
  if (type.escaped) return closeIfOurs();
  const char letter = rt::upper(type.value.textOr("C"))[0];
  int length = current.length, decimals = current.decimals;
  // D, L and M have fixed sizes, for example D is always 8 with no decimals. C never has decimals.
  if (letter == 'D') length = 8, decimals = 0;
  if (letter == 'L') length = 1, decimals = 0;
  if (letter == 'M') length = 10, decimals = 0;
  if (letter == 'C') decimals = 0;
  auto show = [&] {
    s.write(13, kFieldCol + 2, rt::padRight(typeName(letter), 10), sayColour());
    s.write(14, kFieldCol, rt::padLeft(std::to_string(length), 4), sayColour());
    s.write(15, kFieldCol, rt::padLeft(std::to_string(decimals), 2), sayColour());
  };
  show();
  // Only C and N fields ask for a length. Every shown value is redrawn after the entries.
  if (letter == 'C' || letter == 'N') {
    OneFieldRead len = readOneField(14, kFieldCol, rt::Value(length), "9999", "", [&](const rt::Value& v) {
      return v.intOr(0) >= std::max(1, minLength);
    });
    if (len.escaped) return closeIfOurs();
    length = static_cast<int>(len.value.intOr(length));
    if (letter == 'N') {
      OneFieldRead dec = readOneField(15, kFieldCol, rt::Value(decimals), "99", "", [&](const rt::Value& v) {
        long long d = v.intOr(0);
        // Decimals must leave two places for the rest of the number. For example, a length of 14
        // allows 0 to 12 decimals.
        return d >= 0 && d <= length - 2;
      });
      if (dec.escaped) return closeIfOurs();
      decimals = static_cast<int>(dec.value.intOr(decimals));
    }
    show();
  }
  // Only a new field asks for confirmation. Any answer other than the first button, Sim, ends the
  // dialog.
  if (isNew && ui::alertBox(rt::Value("Voce confirma a criação deste campo nesta tabela?"_cp850.str()),
                            {"Sim", "Não"_cp850.str()}) != 1)
    return closeIfOurs();
  closeIfOurs();
  // A table the caller had open stays in its area: the structure change takes a snapshot of the
  // area, lets go of the table for the swap and opens it again as it was.
  std::vector<tables::RequestedField> request = {{ts::FieldSpec{field, letter, length, decimals}, std::nullopt}};
  tables::StructureChangeOptions options;
  options.allowWiden = true;
  options.onlyExisting = true;
  // On failure, the alert points to MANUT.LOG and no field log line is written.
  if (!tables::changeStructure(table, request, options)) {
    ui::alertBox(rt::Value("O campo "_cp850.str() + field + " de " + table +
                           " não foi alterado;(o motivo está em MANUT.LOG)"_cp850.str()));
    return;
  }
  // The log line looks like "RIITEM ==> N, 14, 5": the table, then the type letter, length and
  // decimals.
  files::writeLog(kFieldLog, rt::Value(table + " ==> " + std::string(1, letter) + ", " + std::to_string(length) + ", " +
                                       std::to_string(decimals)));
}

// Seeks when the current area has an active order. Otherwise, or when the seek fails, it scans
// from the top, comparing the trimmed REGISTRO field with the trimmed key, and stops on the match.
// With no match, or no REGISTRO field, it shows an alert and returns false.
bool findRecordKey(const std::string& key) {
  RT_FRAME("DUZAZERO", "VERALTB");
  ts::WorkArea* w = ts::store().currentArea();
  if (!w) return false;
  if (w->order() > 0 && w->seek(rt::Value(key))) return true;
  // The wait message goes on the cursor's current row, at the entry column.
  scr::screen().write(scr::screen().row(), kFieldCol, "Aguarde...", windowColour());
  w->goTop();
  if (int reg = w->fieldPos("REGISTRO"); reg > 0) {
    const std::string wanted = rt::alltrim(key);
    for (; !w->eof(); w->skip(1))
      if (rt::alltrim(w->fieldGet(reg).textOr("")) == wanted) return true;
  }
  ui::alertBox(rt::Value("Registro não encontrado"_cp850.str()));
  return false;
}

void changeFieldValue() {
  RT_FRAME("DUZAZERO", "CAMPOVALOR");
  scr::Screen& s = scr::screen();
  rt::Value environment = environment::newScreenEnvironment();  // gives everything back at the end
  s.setCursor(scr::CursorShape::Normal);
  drawLabels(9, 24, 18, 68,
             {" Arquivo.\xC4", " Indice..\xC4", " Chave...\xC4", " Registro\xC4", " Campo...\xC4", " Valor...\xC4"});
  const std::string table = askTable(11);
  if (table.empty()) return;

  // By default the index is named after the table, and it is used when an NTX of that name exists,
  // matched exactly or ignoring case.
  std::string index = table, keyText;
  if (!os::exists(index + ".NTX") && !os::exists(os::findIgnoringCase(index + ".NTX"))) {
    index.clear();
    // CONFCEX without its own index ends the dialog without asking for one.
    if (rt::upper(table) == "CONFCEX") return;
    OneFieldRead idx = readOneField(12, kFieldCol, rt::Value(std::string(8, ' ')), "@!");
    if (idx.escaped) return;
    OneFieldRead key = readOneField(13, kFieldCol, rt::Value(std::string(40, ' ')), "@S20");
    // Both an index name and a key are required, otherwise the dialog ends.
    if (key.escaped || rt::alltrim(key.value.textOr("")).empty() || rt::alltrim(idx.value.textOr("")).empty()) return;
    index = rt::alltrim(idx.value.textOr(""));
    keyText = rt::alltrim(key.value.textOr(""));
    ui::messageLine("Indexando ...");
    {
      // The index is built in whatever area is current once the table is opened. The table is
      // closed only if this block opened it, and the previously selected area is then selected
      // again.
      const int before = ts::store().current();
      bool opened = tables::openIfClosed(table);
      if (ts::WorkArea* w = ts::store().currentArea()) {
        ts::IndexRequest r;
        r.file = index;
        r.key = keyText;
        w->createIndex(r);
        if (opened) ts::store().close();
      }
      ts::store().select(before);
    }
    ui::messageLine("");
  }
  std::vector<rt::Value> args = {rt::Value(table), rt::Value(index)};
  // The table object opens the table with the chosen index. It is sent CLOSE at the end of a
  // completed edit.
  rt::Value object = environment::openTableObject(args);
  ts::WorkArea* w = ts::store().currentArea();
  if (!w) return;
  // When no key was entered, the key shown is the order key of the opened index.
  if (keyText.empty()) keyText = w->orderKey();
  const rt::Value sample = w->keyValue();
  // The record entry is as wide as a text key value, or 20 characters for any other kind of key.
  const std::size_t keyLength = sample.isText() ? sample.text().size() : 20;
  std::string indexFile = w->orderFile();
  // Only the file name of the index is shown, without its folder.
  std::size_t slash = indexFile.find_last_of("/\\");
  if (slash != std::string::npos) indexFile.erase(0, slash + 1);
  s.write(12, kFieldCol, indexFile, sayColour());
  s.write(13, kFieldCol, keyText.substr(0, 20), sayColour());

  // findRecordKey validates the entry, so an accepted key leaves the record pointer on the
  // matching record.
  OneFieldRead record = readOneField(14, kFieldCol, rt::Value(std::string(keyLength, ' ')), "@S30", "",
                                     [](const rt::Value& v) { return findRecordKey(v.textOr("")); });
  if (record.escaped) return;
  // The record number is kept so that exactly this record is unlocked on every way out, even if
  // the pointer moves.
  tables::lockRecordWaiting();
  const std::uint32_t locked = w->recNo();
  OneFieldRead fieldName = readOneField(15, kFieldCol, rt::Value(std::string(10, ' ')), "@!", "", [&](const rt::Value& v) {
    // The message goes 11 columns after the 10-character entry. Fourteen blanks clear it.
    bool ok = !rt::alltrim(v.textOr("")).empty() && w->fieldPos(rt::alltrim(v.textOr(""))) > 0;
    s.write(15, kFieldCol + 11, ok ? std::string(14, ' ') : "Campo inválido"_cp850.str(), windowColour());
    return ok;
  });
  if (fieldName.escaped) {
    w->unlockRecord(locked);
    return;
  }
  const std::string field = rt::alltrim(fieldName.value.textOr(""));
  const int pos = w->fieldPos(field);
  // The list's variable name is "A" followed by the first 9 letters of the field in upper case.
  // For example, "descricao" gives ADESCRICAO.
  const std::string list = "A" + rt::upper(field).substr(0, 9);
  // The host routine is called only when that variable holds a list and RIMATR10 is registered.
  if (rt::variables().get(list).isArray() && rt::registry().has("RIMATR10")) {
    rt::registry().call("RIMATR10", {rt::Value(1)});
    // The host's routine may have replaced the list: its length is read after the call, and
    // only while it still is a list.
    if (const rt::Value codes = rt::variables().get(list); codes.isArray())
      s.write(17, kFieldCol, "Valor valido : 1.." + std::to_string(codes.arr().size()), windowColour());
  }
  // The entry starts with the field's current value and has no picture.
  OneFieldRead value = readOneField(16, kFieldCol, w->fieldGet(pos), "");
  if (!value.escaped && value.changed) {
    w->refresh();
    // The value is written only when the entry was changed and not escaped. The log reads the
    // value back from the field, so it records what the table stored.
    w->fieldPut(pos, value.value);
    w->flush();
    files::writeLog(kValueLog, rt::Value("Arquivo : " + table + "\r\nNtx     : " + index + "\r\nChave   : " + keyText +
                                         "\r\nRegistro: " + rt::alltrim(record.value.textOr("")) + "\r\nCampo   : " + field +
                                         "\r\nValor   : " + text::valueToText(w->fieldGet(pos))));
  }
  // Pauses through inkey with 1.0 before the record is unlocked and the table object is closed.
  s.inkey(1.0);
  w->unlockRecord(locked);
  rt::send(object, "CLOSE");
}

}  // namespace tabedit
