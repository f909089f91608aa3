/*
 * Implements the browse editor: field and expression columns, field selection, the help box, the
 * cell edit DOGET (editCell) and the key routine CTRLDBEDIT (TableEditor). browseTable runs a
 * browse with a TableEditor as its key routine, and the browse calls the editor with a mode. Mode
 * -1 saves the hot keys and loads the column file once, 4 passes the last key to handleKey, 0 may
 * call the idle hook, and 1 can end at the top. A result of 0 ends the browse and restores the hot
 * keys. Enter leads to editCell, which edits a plain cell or a memo window, stores the value under
 * a record lock and returns the key the browse should act on next.
 */
#include "lib/table_editor/table_editor.h"

#include <algorithm>

#include "lib/table_editor/column_file.h"
#include "lib/table_editor/one_field.h"
#include "lib/table_editor/quiet_eval.h"
#include "lib/tables/record_wait.h"
#include "lib/ui/input_fields.h"
#include "lib/ui/message_box.h"
#include "platform/expr/expr.h"
#include "platform/os/files.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/screen/browse_scroll_bar.h"
#include "platform/screen/choice_list.h"
#include "platform/screen/colour.h"
#include "platform/screen/form.h"
#include "platform/screen/keys.h"
#include "platform/screen/memo_editor.h"
#include "platform/tablestore/table_store.h"

namespace tabedit {

namespace key = scr::key;

namespace {

// The browse's edges (its left() and right() of a non-const browse are the moves).
int leftOf(const scr::Browse& b) { return b.left(); }
int rightOf(const scr::Browse& b) { return b.right(); }

// Area 0 means whichever area is current at the moment of the call.
ts::WorkArea* areaNumbered(int area) { return area > 0 ? ts::store().area(area) : ts::store().currentArea(); }

// The attribute with its foreground and background swapped (the highlighted row).
scr::Attr inverted(scr::Attr a) {
  // The low nibble and the high nibble trade places; for example, 0x1F becomes 0xF1.
  return static_cast<scr::Attr>(((a & 0x0F) << 4) | ((a >> 4) & 0x0F));
}

// The table-empty flag: at the beginning of the file and, without an active order, no records;
// with one, also at the end of the file.
bool tableIsEmpty(ts::WorkArea* w) {
  if (!w) return true;
  if (!w->bof()) return false;
  // For example, at bof with no order and a record count of 0 the table is empty; with an order,
  // bof is not enough and eof must hold too.
  return w->order() == 0 ? w->recCount() == 0 : w->eof();
}

// At the end of the file, or the next record would be the end of the file (the record pointer is
// put back).
bool onLastRecord(ts::WorkArea* w) {
  if (!w || w->eof()) return true;
  // One step forward and back keeps the order's cursor (a goTo would look the key up again).
  const std::uint32_t rec = w->recNo();
  w->skip(1);
  const bool last = w->eof();
  w->skip(-1);
  if (w->recNo() != rec) w->goTo(rec);  // a record that left the order meanwhile
  return last;
}

int fieldOfHeading(ts::WorkArea* w, const std::string& heading) {
  // The heading is trimmed first, so " QTDE " finds QTDE.
  return w ? w->fieldPos(rt::alltrim(heading)) : 0;
}

}  // namespace

// ---- columns ------------------------------------------------------------------------------

scr::BrowseColumn fieldColumn(int area, int pos, std::string heading, std::string picture) {
  scr::BrowseColumn c;
  c.heading = std::move(heading);
  c.picture = std::move(picture);
  // The closures keep the area number and field position, not a pointer, and look the area up on
  // every call.
  c.value = [area, pos] {
    ts::WorkArea* w = areaNumbered(area);
    return w ? w->fieldGet(pos) : rt::Value();
  };
  c.assign = [area, pos](const rt::Value& v) {
    if (ts::WorkArea* w = areaNumbered(area)) w->fieldPut(pos, v);
  };
  return c;
}

int insertColumn(scr::Browse& browse, int position, const std::string& heading, const std::string& expression,
                 bool quiet, int area) {
  RT_FRAME("DBEDITA", "INSERECOLUNA");
  // Area 0 is fixed to the area current now, so the column stays on it even if the selection
  // changes later.
  if (area == 0) area = ts::store().current();
  // If the heading is already there, that column is moved to `position` instead of a second one
  // being added.
  for (int i = 1; i <= browse.columnCount(); ++i) {
    if (browse.column(i).heading != heading) continue;
    scr::BrowseColumn moved = browse.column(i);
    browse.deleteColumn(i);
    browse.insertColumn(position, std::move(moved));
    // Every path returns 2, whether the column was moved, added or refused.
    return 2;
  }
  auto report = [&] {
    if (!quiet) ui::alertBox(rt::Value("Erro na expressão "_cp850.str() + expression));
    return 2;
  };
  const std::string text = rt::alltrim(expression);
  if (text.empty()) return report();
  auto compiled = expr::tryCompile(text);
  if (!compiled) return report();
  expr::Expression e = compiled.value();
  // The expression is tried once against the area; one that fails is reported and never added.
  if (evaluateQuietly(e, area).failed) return report();
  ts::WorkArea* w = areaNumbered(area);
  // An expression that is just a field name becomes an editable field column; any other becomes a
  // read-only column without assign, which editCell refuses with a bell.
  if (int pos = w ? w->fieldPos(text) : 0; pos > 0) {
    browse.insertColumn(position, fieldColumn(area, pos, heading));
    return 2;
  }
  scr::BrowseColumn c;
  c.heading = heading;
  // The expression is evaluated again at every draw; a failure shows as nil rather than as a
  // dialog.
  c.value = [e, area] { return evaluateQuietly(e, area).value; };
  browse.insertColumn(position, std::move(c));
  return 2;
}

std::string selectField(const std::string& current) {
  RT_FRAME("DBEDITA", "SELECFIELDS");
  scr::Screen& s = scr::screen();
  ts::WorkArea* w = ts::store().currentArea();
  if (!w) return current;
  std::vector<std::string> names;
  for (const auto& f : w->structure()) names.push_back(f.name);
  // The names are sorted, so r.chosen indexes this sorted list.
  std::sort(names.begin(), names.end());
  std::string image = s.saveAll();
  ui::WindowRequest window;
  window.title = w->alias();
  // The window covers rows 4 to maxRow-2 and columns 24 to 38; the list sits one cell inside it.
  ui::drawWindow(4, 24, s.maxRow() - 2, 38, window);
  scr::ChoiceList list;
  list.top = 5;
  list.left = 25;
  list.bottom = s.maxRow() - 3;
  list.right = 37;
  list.items = names;
  scr::ChoiceResult r = scr::chooseFrom(list);
  s.restoreAll(image);
  if (r.chosen < 1) return current;
  // The name is padded to the length of `current`; for example, addColumnByUser passes 120 spaces
  // and gets a 120-character name back. Esc (chosen < 1) returns `current` unchanged.
  return rt::padRight(names[static_cast<std::size_t>(r.chosen - 1)], current.size());
}

// ---- help ---------------------------------------------------------------------------------

const std::vector<std::string>& editorHelpLines() {
  // Built once, on the first call.
  static const std::vector<std::string> lines = [] {
    const std::string nb(1, '\xFF');
    std::vector<std::string> texts = {
        "           Comandos disponíveis            "_cp850.str(),
        std::string(43, ' '),
        "Ctrl+C   = Copia os dados para a memória   "_cp850.str(),
        "Alt+Ins  = Copia dado selecionado a memória"_cp850.str(),
        "Ctrl+Ins = Adiciona coluna                 ",
        "Ctrl+Del = Deleta coluna                   ",
        "Ctrl+\x18   = Move coluna para a esquerda     ",
        "Ctrl+\x19   = Move coluna para a direita      ",
        std::string(43, ' '),
        "                [ESC]=Sair    " + nb + std::string(12, ' '),
    };
    std::vector<std::string> out;
    // Each text gets the same byte at both ends.
    for (const auto& t : texts) out.push_back(nb + t + nb);
    return out;
  }();
  return lines;
}

void showEditorHelp() {
  RT_FRAME("DBEDITA", "HELPDBEDITA");
  rt::Array lines;
  for (const auto& l : editorHelpLines()) lines.emplace_back(l);
  ui::MessageBoxRequest r;
  r.colour = "W+/R";
  r.waitSeconds = 0;
  ui::BoxToken token = ui::openMessageBox(rt::Value::array(std::move(lines)), r);
  ui::closeMessageBox(token);
}

// ---- DOGET --------------------------------------------------------------------------------

namespace {

// What DOGET changes for the edit and puts back on every way out.
class EditScope {
 public:
  // set() returns the previous settings, which are kept so the destructor can put them back.
  EditScope()
      : s_(scr::screen()),
        scoreboard_(rt::settings().set(rt::SetId::ScoreBoard, rt::Value(false))),
        exit_(rt::settings().set(rt::SetId::Exit, rt::Value(true))),
        cursor_(s_.cursor()) {
    // While the edit runs, Ins toggles the insert setting and the cursor shape with it; the
    // destructor restores the previous binding.
    insKey_ = s_.bindKey(key::kIns, [this](int) {
      bool inserting = !rt::settings().get(rt::SetId::Insert).logicalOr(false);
      rt::settings().set(rt::SetId::Insert, rt::Value(inserting));
      s_.setCursor(inserting ? scr::CursorShape::Insert : scr::CursorShape::Normal);
    });
    s_.setCursor(rt::settings().get(rt::SetId::Insert).logicalOr(false) ? scr::CursorShape::Insert
                                                                        : scr::CursorShape::Normal);
  }
  ~EditScope() {
    s_.setKey(key::kIns, insKey_);
    s_.setCursor(cursor_);
    rt::settings().set(rt::SetId::Exit, exit_);
    rt::settings().set(rt::SetId::ScoreBoard, scoreboard_);
  }
  EditScope(const EditScope&) = delete;
  EditScope& operator=(const EditScope&) = delete;

 private:
  scr::Screen& s_;
  rt::Value scoreboard_, exit_;
  scr::CursorShape cursor_;
  scr::KeyAction insKey_;
};

struct CellEdit {
  bool saved = false;
  rt::Value value;
  int exitKey = 0;
  bool memo = false;
};

// The memo window: rows top + 5 .. bottom - 5 and columns left + 10 .. right - 10 of the
// browse, or rows 5 .. last - 5 / columns 10 .. last - 10 when that leaves too little.
CellEdit editMemoCell(scr::Browse& b, ts::WorkArea& w, int field, const std::string& heading) {
  scr::Screen& s = scr::screen();
  CellEdit out;
  out.memo = true;
  rt::Value current = w.fieldGet(field);
  std::string text = current.textOr("");
  // An oversized memo is refused; saved stays false, so editCell stores nothing.
  if (text.size() > kMemoEditLimit) {
    ui::alertBox(rt::Value("O memo de "_cp850.str() + heading + " tem " + std::to_string(text.size()) +
                           " bytes;e não pode ser editado aqui (limite "_cp850.str() + std::to_string(kMemoEditLimit) +
                           " bytes).;Nada foi alterado."_cp850.str()));
    return out;
  }
  int top = b.top() + 5, bottom = b.bottom() - 5, left = leftOf(b) + 10, right = rightOf(b) - 10;
  // With fewer than 11 rows to spare the screen is used instead; the sample browse (rows 1-11)
  // gives top 6 and bottom 6, so the window becomes rows 5 to maxRow-5.
  if (bottom - top <= 10) top = 5, bottom = s.maxRow() - 5;
  if (right - left <= 10) left = 10, right = s.maxCol() - 10;
  std::string region = s.saveRegion(top, left, bottom, right);
  std::string colour = b.colour().empty() ? s.colour() : b.colour();
  std::size_t comma = colour.find(',');
  // The window uses the part after the first comma; for example, "W/B,N/W" gives "N/W".
  std::string windowColour = comma == std::string::npos ? colour : colour.substr(comma + 1);
  std::string previous = s.setColour(windowColour);
  scr::Attr attr = s.standardAttr();
  s.clear(top, left, bottom, right, attr);
  s.box(top, left, bottom, right, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3", attr);
  // The title is centred across the inner width right-left-1 and padded with the fill byte.
  s.write(top, left + 1, rt::padCentre("[ " + heading + " ]", static_cast<std::size_t>(right - left - 1), '\xC4'), attr);
  scr::MemoEdit edit;
  edit.text = text;
  edit.top = top + 1;
  edit.left = left + 1;
  edit.bottom = bottom - 1;
  edit.right = right - 1;
  scr::MemoResult r = scr::editMemo(edit);
  s.setColour(previous);
  s.restoreRegion(top, left, bottom, right, region);
  out.saved = r.saved;
  // The value is filled in even without a save; only `saved` decides whether editCell stores it.
  out.value = rt::Value::memo(r.text);
  out.exitKey = r.exitKey;
  // The memo window covered part of the browse, so every row is drawn again.
  b.refreshAll();
  return out;
}

CellEdit editPlainCell(scr::Browse& b) {
  CellEdit out;
  scr::BrowseColumn& col = b.column(b.colPos());
  rt::Value original = col.value ? col.value() : rt::Value();
  std::string picture = col.picture;
  const int width = rightOf(b) - leftOf(b) + 1;
  // A text wider than the browse gets a scrolling picture in place of the column's own; for
  // example, columns 3-75 give a width of 73, and a text over 71 characters gets @S71.
  if (original.isText() && static_cast<int>(original.text().size()) > width - 2)
    picture = "@S" + std::to_string(width - 2);
  OneFieldRead r = readOneField(b.cellRow(), b.cellCol(), original, picture, b.colour());
  out.exitKey = r.exitKey;
  out.value = r.value;
  // An unchanged value counts as not saved, so Enter without an edit takes no lock and writes
  // nothing.
  out.saved = !r.escaped && r.changed;
  return out;
}

}  // namespace

int editCell(scr::Browse& b, bool lock) {
  RT_FRAME("DBEDITA", "DOGET");
  scr::Screen& s = scr::screen();
  b.clearHits();
  // The browse is stabilised first so that colPos and the cell position match what is on screen.
  b.forceStable();
  if (b.columnCount() == 0) return 0;
  EditScope scope;
  ts::WorkArea* w = ts::store().currentArea();
  if (!w) return 0;
  const std::string keyText = w->orderKey();
  // The key is taken before the edit so that a change of key can be detected afterwards.
  const rt::Value keyBefore = keyText.empty() ? rt::Value() : w->keyValue();

  scr::BrowseColumn& col = b.column(b.colPos());
  const int memoField = fieldOfHeading(w, col.heading);
  // Memo status comes from the heading naming a memo field, not from how the column was built.
  const bool isMemo = memoField > 0 && w->structure()[static_cast<std::size_t>(memoField - 1)].type == 'M';
  if (!isMemo && !col.assign) {  // a column of an expression shows a value it cannot store
    s.bell();
    return 0;
  }
  CellEdit edit = isMemo ? editMemoCell(b, *w, memoField, rt::alltrim(col.heading)) : editPlainCell(b);

  bool orderChanged = false, appended = false;
  if (edit.saved) {
    bool ready = true;
    std::uint32_t lockedHere = 0;
    // Saving on the empty row past the last record appends a record for the value.
    if (w->eof()) {
      ready = tables::appendBlankWaiting();  // true only once the record is there
      appended = ready;
      if (ready) lockedHere = w->recNo();  // the append leaves the new record locked
    } else if (lock) {
      auto held = w->lockedRecords();
      // A lock that was already held, or a file lock, is left in place after the save.
      bool already = std::find(held.begin(), held.end(), w->recNo()) != held.end() || w->fileLocked();
      ready = tables::lockRecordWaiting();
      if (ready && !already) lockedHere = w->recNo();
    }
    if (ready) {
      w->refresh();  // what another workstation wrote while the cell was edited stays in the other fields
      if (isMemo) w->fieldPut(memoField, edit.value);
      else col.assign(edit.value);
      w->flush();
      // A changed key means the record moved within the order, so the page must be read again.
      if (!keyText.empty() && !sameValue(keyBefore, w->keyValue())) orderChanged = true;
      const std::string forCondition = w->orderFor();
      if (!forCondition.empty()) {
        QuietValue meets = evaluateQuietly(expr::compile(forCondition), w->number());
        // A result that is not logical, or nil after a failure, counts as meeting the condition.
        if (!meets.value.logicalOr(true)) {
          w->goTop();  // the record left the order: the page is read again from the top
          orderChanged = true;
        }
      }
      if (lockedHere) w->unlockRecord(lockedHere);
    }
  }

  if (orderChanged) {
    std::uint32_t edited = w->recNo();
    b.refreshAll();
    b.forceStable();
    if (w->eof()) {
      // The code steps up until the edited record is current again or the top is reached.
      while (w->recNo() != edited) {
        b.up();
        b.forceStable();
        if (b.hitTop()) break;
      }
    }
    return 0;
  }
  b.refreshCurrent();
  const int k = edit.exitKey;
  // PgDn and PgUp move one row, except after an append, where the refreshed browse is left as it
  // is.
  if (k == key::kPgDn) return appended ? 0 : key::kDown;
  if (k == key::kPgUp) return appended ? 0 : key::kUp;
  // Enter, or a character key that ended the read, goes to the next column; from the last column
  // it goes to the first column of the next row, or stays put on the last record.
  if (k == key::kEnter || (k >= 32 && k <= 255)) {
    if (b.colPos() < b.columnCount()) return key::kRight;
    if (!tableIsEmpty(w) && !onLastRecord(w)) {
      b.panHome();
      return key::kDown;
    }
    return 0;
  }
  if (k == key::kUp || k == key::kDown) return k;
  return 0;
}

// ---- CTRLDBEDIT ---------------------------------------------------------------------------

TableEditor::TableEditor(EditorOptions options) : options_(std::move(options)) {
  // The area current when the editor is built is the one it works on for its whole life.
  area_ = ts::store().current();
  columnFile_ = options_.columnFile.value_or(defaultColumnFile(ts::store().alias(area_)));
}

TableEditor::~TableEditor() { restoreHotKeys(); }

const rt::Value& TableEditor::objectFor(scr::Browse& b) {
  // The object is reused while the browse is the same; another browse gets a new binding.
  if (browseOf(object_) == &b) return object_;
  binding_ = std::make_unique<BrowseBinding>(b);
  object_ = binding_->object();
  return object_;
}

void TableEditor::restoreHotKeys() {
  if (!hotKeysSaved_) return;
  for (const auto& [k, action] : savedHotKeys_) scr::screen().setKey(k, action);
  savedHotKeys_.clear();
  hotKeysSaved_ = false;
}

void TableEditor::drawBar(scr::Browse& b, int mode) {
  // No bar is drawn when the column to the right of the browse is past the screen's last column.
  if (!options_.scrollBar || rightOf(b) + 1 > scr::screen().maxCol()) return;
  // Only modes -1, 0, 1, 2 and 4 redraw the bar.
  if (mode == -1 || mode == 0 || mode == 1 || mode == 2 || mode == 4) {
    scr::ColourSet colours = scr::parseColours(b.colour(), scr::screen().colours());
    scr::drawScrollBar(b, rightOf(b) + 1, colours.standard);
  }
}

void TableEditor::addColumnByUser(scr::Browse& b) {
  ts::WorkArea* w = areaNumbered(area_);
  if (!w) return;
  // 120 spaces bring the chosen name back padded to 120, which the @!S75 field scrolls through.
  std::string chosen = selectField(std::string(120, ' '));
  ui::InputWindowRequest ask;
  ask.title = "Campo da Tabela";
  ask.initial = rt::Value(chosen);
  ask.picture = "@!S75";
  ask.lookup = true;
  std::string expression = rt::alltrim(ui::inputWindow(ask).textOr(""));
  if (expression.empty()) return;
  std::string heading;
  // A field name becomes its upper-case heading without a question; any other expression asks for
  // a name and falls back to its title case.
  if (w->fieldPos(expression) > 0) {
    heading = rt::upper(expression);
  } else {
    ui::InputWindowRequest name;
    name.title = "Nome da Coluna";
    name.initial = rt::Value(rt::padRight(titleCase(expression), 30));
    name.picture = "@S20";
    heading = rt::alltrim(ui::inputWindow(name).textOr(""));
    if (heading.empty()) heading = titleCase(expression);
  }
  int before = b.columnCount();
  insertColumn(b, b.colPos(), heading, expression, false, area_);
  // The column is saved only when the count grew, so a moved existing column or a refused
  // expression leaves the file as it is.
  if (b.columnCount() > before && !columnFile_.empty()) saveColumn(columnFile_, heading, expression, b.colPos());
}

int TableEditor::handleKey(int k, int column, scr::Browse& b) {
  scr::Screen& s = scr::screen();
  ts::WorkArea* w = areaNumbered(area_);
  // A browse whose columns were all deleted (the language can) still answers its keys; what
  // needs a column sees an empty one.
  scr::BrowseColumn none;
  scr::BrowseColumn& current = b.columnCount() > 0 ? b.column(column) : none;
  if (auto it = options_.actions.find(k); it != options_.actions.end()) {
    // The key's own binding is taken away while the action runs and put back after it.
    scr::KeyAction held = s.setKey(k, rt::Value());
    s.clearKeys();
    int r = keyRoutineResult(it->second(b, column, current));
    s.setKey(k, held);
    return r;
  }
  if (k == key::kF1) {
    showEditorHelp();
    return 1;
  }
  // After the append the record is unlocked and an Enter is pushed, so with editOnEnter the new
  // row's cell is edited next.
  if (k == key::kIns && options_.appendOnIns && w) {
    if (tables::appendBlankWaiting()) {
      w->flush();
      w->unlockRecord(w->recNo());  // a blank record is not kept locked while nobody edits it
      b.refreshAll();
      s.pushKey(key::kEnter);
    }
    return 2;
  }
  if (k == key::kEnter && options_.editOnEnter) {
    editCell(b, true);
    return 1;
  }
  if (k == key::kEsc) return 0;
  // empty_ was set by operator() just before this call, so it reflects the current row.
  if (k == key::kDel && options_.deleteAllowed && options_.deleteAllowed() && w && !empty_) {
    if (ui::alertBox(rt::Value("Atenção!;Confirma a exclusão deste registro?"_cp850.str()), {"Sim", "Não"_cp850.str()}) == 1) {
      auto held = w->lockedRecords();
      bool already = std::find(held.begin(), held.end(), w->recNo()) != held.end();
      tables::lockRecordWaiting();
      w->deleteRecord();
      w->flush();
      // A lock held before the deletion is kept.
      if (!already) w->unlockRecord(w->recNo());
      b.refreshAll();
      return 2;
    }
    return 1;
  }
  if (k == key::kCtrlIns) {
    addColumnByUser(b);
    return 2;
  }
  if (k == key::kCtrlDel) {
    // The last remaining column cannot be deleted; the column file loses the column first.
    if (b.columnCount() > 1) {
      if (!columnFile_.empty()) saveColumn(columnFile_, b.column(column).heading, std::nullopt, std::nullopt);
      b.deleteColumn(column);
      return 2;
    }
    return 1;
  }
  if (k == key::kCtrlDown || k == key::kCtrlUp) {
    if (!columnFile_.empty() && b.columnCount() > 0) {
      ColumnFileRead read = readColumnFile(columnFile_);
      ColumnFileContent content = read.content;
      // A column is moved in the file only when the file knows it by its title-cased heading, or
      // when the file is damaged.
      if (read.damaged || content.find(titleCase(rt::alltrim(b.column(column).heading))))
        saveColumn(columnFile_, b.column(column).heading, std::nullopt, column + (k == key::kCtrlDown ? 1 : -1));
    }
    return 1;
  }
  if (k == kAltG) {
    if (!columnFile_.empty() && os::exists(columnFile_))
      rt::registry().callIfRegistered("EDITINI", {rt::Value(columnFile_)});
    return 1;
  }
  if (k == kCtrlCopyKey) {
    // What the browse shows goes to the clipboard: its columns, under their headings.
    rt::registry().callIfRegistered("TABLETOCLIPBOARD", {objectFor(b), rt::Value(true)});
    return 1;
  }
  if (k == key::kAltIns) {
    rt::Value v = current.value ? current.value() : rt::Value();
    if (v.isText()) v = rt::Value(rt::alltrim(v.text()));
    rt::registry().callIfRegistered("COPYTOCLIPBOARD", {v});
    return 1;
  }
  return 1;
}

int TableEditor::operator()(int mode, int column, scr::Browse& b) {
  RT_FRAME("DBEDITA", "CTRLDBEDIT");
  scr::Screen& s = scr::screen();
  const int k = s.lastKey();
  ts::WorkArea* w = areaNumbered(area_);
  // A column number from a caller by name may be anything: the columns the browse has.
  column = std::clamp(column, 1, std::max(1, b.columnCount()));
  if (options_.highlightRow && mode != -1 && b.columnCount() > 0) {
    // The browse's standard colour inverted (set, not toggled, so that calls without a redraw
    // in between leave the row as it is); the current cell keeps its own colour.
    const int row = b.cellRow();
    const scr::Attr lit = inverted(scr::parseColours(b.colour(), s.colours()).standard);
    const int cellFrom = b.cellCol(), cellTo = b.cellCol() + b.cellWidth() - 1;
    for (int c = leftOf(b); c <= rightOf(b); ++c) {
      if (c >= cellFrom && c <= cellTo) continue;
      scr::Cell cell = s.cell(row, c);
      cell.attr = lit;
      s.putCell(row, c, cell);
    }
  }
  // Worked out on every call, so handleKey's Del check sees the row of this call.
  empty_ = tableIsEmpty(w);
  atLast_ = onLastRecord(w);
  drawBar(b, mode);

  int result = 1;
  if (mode == 4) {
    result = handleKey(k, column, b);
  } else if (mode == 1 && options_.endAtTop) {
    result = 0;
  } else if (mode == -1) {
    if (!hotKeysSaved_) {
      // The action keys lose their own bindings on the first setup, so they reach handleKey as
      // keys; they are restored when the result is 0 or in the destructor.
      for (const auto& [actionKey, action] : options_.actions) savedHotKeys_[actionKey] = s.setKey(actionKey, rt::Value());
      hotKeysSaved_ = true;
    }
    b.setFrozen(options_.frozen);
    if (options_.setUp) options_.setUp(b);
    // The column file is loaded once per browse, however often mode -1 comes back.
    if (!b.setUpDone()) {
      b.markSetUpDone();
      if (!columnFile_.empty()) {
        ColumnFileRead read = readColumnFile(columnFile_);
        if (read.damaged) {
          ui::alertBox(rt::Value(damagedColumnFileMessage(columnFile_, read)));
        } else {
          for (const auto& section : read.content.sections) {
            auto field = section.get(kFieldKey);
            if (!field) continue;
            // A section without an order goes to 1, and std::max keeps 0 or negative orders at 1.
            int position = static_cast<int>(std::strtol(section.get(kOrderKey).value_or("1").c_str(), nullptr, 10));
            insertColumn(b, std::max(1, position), section.name, *field, true, area_);
          }
        }
      }
    }
    drawBar(b, mode);
  } else if (mode == 0 && options_.idle) {
    rt::Value r = options_.idle();
    // Only 0 to 2 are taken from the idle hook; any other answer leaves 1.
    if (r.isNumber() && r.asInt() >= 0 && r.asInt() <= 2) result = static_cast<int>(r.asInt());
  }
  if (result == 0) restoreHotKeys();
  return result;
}

int browseTable(scr::Browse& browse, EditorOptions options) {
  TableEditor editor(std::move(options));
  // The editor lives for the whole run, which ends when the key routine returns 0.
  return browse.run(editor.keyRoutine());
}

}  // namespace tabedit
