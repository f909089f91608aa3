/*
 * Edits the active field with a drop-down history. editWithHistory loads the stored entries,
 * publishes a HistoryState through current() and binds Alt+Down and double click to COMBOLOCKUP
 * and CLICKCOMBO. It then rereads the field until the value is accepted. Those key routines reach
 * dropHistory, which lists the entries under the field and writes the chosen one back. After the
 * read, a new value is stored as entry 1, the old bindings come back and a key is pushed for the
 * enclosing form.
 */
#include "lib/widgets/input_history.h"

#include <algorithm>

#include "lib/config/settings_file.h"
#include "lib/ui/message_box.h"
#include "lib/widgets/form_values.h"
#include "platform/expr/expr.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/choice_list.h"
#include "platform/screen/form.h"
#include "platform/screen/screen.h"

namespace widgets {

namespace {

constexpr char kDownTriangle = '\x1F';

struct HistoryState {
  std::vector<std::string> entries;
  std::string name;   // the variable
  int row = 0, col = 0, width = 0;
  int bufferLength = 0;
  // Width of the list's item column: at least 1, widened to the longest entry.
  std::size_t longest = 1;
};

// Shared by editWithHistory and the key routines it binds; it is null when no history edit runs,
// and the key routines then do nothing.
HistoryState*& current() {
  static HistoryState* state = nullptr;
  return state;
}

std::string entryKey(const std::string& name, int i) { return name + std::to_string(i); }

// The display width of a field: the number after "S" in its picture's function part, else the
// buffer's length.
int fieldWidth(const std::string& picture, int bufferLength) {
  // Only the function part before the first blank is searched, in upper case: "@s20 XXX" gives 20,
  // while "@!" or "@S0" falls back to the buffer length.
  if (!picture.empty() && picture[0] == '@') {
    std::string functions = rt::upper(picture.substr(0, picture.find(' ')));
    std::size_t at = functions.find('S');
    if (at != std::string::npos) {
      int n = 0;
      for (std::size_t i = at + 1; i < functions.size() && rt::isDigitChar(functions[i]); ++i) n = n * 10 + (functions[i] - '0');
      if (n > 0) return n;
    }
  }
  return bufferLength;
}

}  // namespace

std::vector<std::string> readHistory(const std::string& variable, int entries) {
  std::vector<std::string> out;
  std::string name = rt::upper(variable);
  // Keys 1 to entries are read, so the result is shorter than entries when keys are missing, blank
  // or repeated.
  for (int i = 1; i <= entries; ++i) {
    auto v = cfg::readSetting(entryKey(name, i), true, kHistoryFile);
    if (!v) continue;
    std::string t = rt::alltrim(*v);
    if (t.empty() || std::find(out.begin(), out.end(), t) != out.end()) continue;
    out.push_back(t);
  }
  return out;
}

void dropHistory() {
  RT_FRAME("HBLOCKUP", "COMBOLOCKUP");
  HistoryState* st = current();
  if (!st || st->entries.empty()) return;
  scr::Screen& s = scr::screen();
  // While the list waits, these two keys run no routine, so COMBOLOCKUP and CLICKCOMBO cannot open
  // a second list on top of it.
  KeyUnbound altDown(scr::key::kAltDown), doubleClick(scr::key::kLeftDoubleClick);
  int count = static_cast<int>(st->entries.size());
  int row = st->row, col = st->col;
  // The list hangs from the field; it is kept on the screen (a field near the bottom gets
  // the rows that are left).
  int bottom = std::min(row + std::min(count, s.maxRow()), s.maxRow() - 1);
  if (bottom <= row) return;
  int right = col + static_cast<int>(st->longest);
  std::string saved = s.saveRegion(row - 1, col - 2, bottom + 2, right + 2);
  ui::drawShadow(row + 1, col, bottom + 1, right + 1);
  s.box(row + 1, col, bottom + 1, right + 1, scr::kSingleFrame, s.standardAttr());
  // These two writes cover the frame's top corners, and the items then cover its top edge, so the
  // list hangs from the field open at the top.
  s.write(row + 1, col, "\xB3");
  s.write(row + 1, right + 1, "\xB3");
  scr::ChoiceList list;
  list.top = row + 1;
  list.left = col + 1;
  list.bottom = bottom;
  list.right = right;
  for (const auto& e : st->entries) list.items.push_back(rt::padRight(e, st->longest));
  // chosen is 1-based; 0 or less leaves the value as it was.
  int chosen = scr::chooseFrom(list).chosen;
  s.restoreRegion(row - 1, col - 2, bottom + 2, right + 2, saved);
  if (chosen > 0) {
    // Padded back to the buffer's length, e.g. "A" in an 8-wide buffer becomes "A" followed by
    // seven blanks.
    std::string value = rt::padRight(rt::alltrim(st->entries[static_cast<std::size_t>(chosen - 1)]),
                                     static_cast<std::size_t>(std::max(st->bufferLength, 0)));
    formValues().set(st->name, rt::Value(value));
  }
}

void clickHistory() {
  HistoryState* st = current();
  if (!st) return;
  scr::Screen& s = scr::screen();
  // Only a click on the field's own row, within its display width, opens the list.
  if (s.mouseRow() == st->row && s.mouseCol() >= st->col && s.mouseCol() < st->col + st->width) dropHistory();
}

bool editWithHistory(const HistoryRequest& r) {
  RT_FRAME("HBLOCKUP", "LOCKUPMEMO");
  scr::Screen& s = scr::screen();
  scr::Field* field = activeField();
  if (!field) return true;
  scr::FormVariables& vars = formValues();
  const std::string caller = !r.caller.empty() ? r.caller : rt::procName(1);

  scr::KeyAction altDown = s.setKey(scr::key::kAltDown, rt::Value("COMBOLOCKUP"));
  scr::KeyAction doubleClick = s.setKey(scr::key::kLeftDoubleClick, rt::Value("CLICKCOMBO"));
  // Exit lets the inner read end on Up, which is then passed on to the enclosing form.
  rt::ScopedSetting arrowsLeave(rt::SetId::Exit, rt::Value(true));
  rt::ScopedSetting exact(rt::SetId::Exact, rt::Value(true));
  std::string lastRow = s.saveRegion(s.maxRow(), 0, s.maxRow(), s.maxCol());
  EventMaskScope events(scr::mask::kAll);

  HistoryState state;
  state.name = rt::upper(field->name);
  rt::Value buffer = vars.get(field->name);
  state.bufferLength = buffer.isText() ? static_cast<int>(buffer.text().size()) : 0;
  const std::string rememberKey = rt::upper(caller) + state.name;
  if (r.rememberLast && buffer.isText() && rt::alltrim(buffer.text()).empty()) {
    std::string last = cfg::readSetting(rememberKey).value_or("");
    vars.set(field->name, rt::Value(rt::padRight(last, buffer.text().size())));
  }
  ui::messageLine(r.message.empty() ? "[Alt+\x19]=Lista histórico"_cp850.str() : r.message);

  state.entries = readHistory(state.name, r.entries);
  for (const auto& e : state.entries) state.longest = std::max(state.longest, e.size());
  state.row = field->row;
  state.col = field->col;
  // Example: a field at column 10 with width 8 gets the sign at column 18.
  state.width = fieldWidth(field->picture, state.bufferLength);
  std::string fieldRow = s.saveRegion(field->row, 0, field->row, s.maxCol());
  std::optional<std::string> janColour;
  if (auto v = rt::variables().getIf("CCORJAN", 'C'); v && !rt::alltrim(v->text()).empty()) janColour = v->text();
  if (janColour) s.write(field->row, field->col + state.width, std::string(1, kDownTriangle), *janColour);
  else s.write(field->row, field->col + state.width, std::string(1, kDownTriangle));

  // The outer state is put back right after the loop, before state goes out of scope, so nested
  // history edits each see their own.
  HistoryState* outer = current();
  current() = &state;
  int exitKey = 0;
  bool escaped = false;
  // Each pass reads a fresh one-field form on the same value table; it repeats until Esc, or until
  // the validator is absent or accepts.
  for (;;) {
    scr::Form form(vars);
    scr::Field& edit = form.add(field->row, field->col, field->name, field->picture);
    edit.colour = field->colour;
    edit.hidden = field->hidden;
    scr::ReadResult read = form.read();
    exitKey = read.exitKey;
    escaped = read.escaped;
    if (escaped || !r.valid || r.valid()) break;
  }
  current() = outer;
  s.restoreRegion(field->row, 0, field->row, s.maxCol(), fieldRow);

  rt::Value result = vars.get(field->name);
  std::string typed = result.isText() ? rt::alltrim(result.text()) : std::string();
  // A trimmed, new value becomes key 1 and up to entries old values move down one key each: {B, A}
  // plus C gives C, B, A. A value already listed stores nothing.
  if (!typed.empty() && std::find(state.entries.begin(), state.entries.end(), typed) == state.entries.end()) {
    cfg::putMemo(entryKey(state.name, 1), true, typed, kHistoryFile);
    int shift = std::min(r.entries, static_cast<int>(state.entries.size()));
    for (int i = 1; i <= shift; ++i)
      cfg::putMemo(entryKey(state.name, i + 1), true, state.entries[static_cast<std::size_t>(i - 1)], kHistoryFile);
  }
  // Stored right-trimmed under caller plus field name, even when blank, and read back by the next
  // call with rememberLast.
  if (r.rememberLast && result.isText()) cfg::putMemo(rememberKey, false, rt::rtrim(result.text()));

  s.setKey(scr::key::kAltDown, altDown);
  s.setKey(scr::key::kLeftDoubleClick, doubleClick);
  // The enclosing form moves on by this key: Esc after an escape, Up when the read ended on Up,
  // Enter otherwise.
  s.pushKey(escaped ? scr::key::kEsc : exitKey == scr::key::kUp ? scr::key::kUp : scr::key::kEnter);
  s.restoreRegion(s.maxRow(), 0, s.maxRow(), s.maxCol(), lastRow);
  return true;
}

namespace {

using rt::arg;

rt::Value lockupRoutine(std::span<rt::Value> a) {
  HistoryRequest r;
  r.message = arg(a, 0).textOr("");
  r.entries = static_cast<int>(arg(a, 1).intOr(10));
  // Any result of the block that is not logical counts as accepted.
  if (arg(a, 2).isBlock()) {
    rt::Value block = arg(a, 2);
    r.valid = [block]() {
      return expr::evalBlock(block).logicalOr(true);
    };
  }
  r.rememberLast = arg(a, 3).logicalOr(false);
  return rt::Value(editWithHistory(r));
}

const rt::RoutineRegistration kRegistration{
    {"LOCKUPMEMO", lockupRoutine},
    {"COMBOLOCKUP", [](std::span<rt::Value>) { dropHistory(); return rt::Value(); }},
    {"CLICKCOMBO", [](std::span<rt::Value>) { clickHistory(); return rt::Value(); }},
};

}  // namespace

}  // namespace widgets
