/*
 * LIST_BOX runs a drop-down field. It works out the display, code and list variable names from the
 * active field, builds equal-width item texts with choiceTexts and can narrow them to the enabled
 * items. It then either waits on the closed field for a key or opens a ChoiceList window. While
 * the window is open, its ListState sits on a static stack, which choiceKeyRoutine (FCT_ACH) reads
 * to draw scroll indicators and to run a type-ahead search by pushing movement keys. After a
 * choice it writes the code and display variables, pushes the key that moves the form on and
 * stores the last key read in NTECLA2.
 */
#include "lib/widgets/choice_field.h"

#include <algorithm>

#include "lib/text/value_text.h"
#include "lib/ui/routine_args.h"
#include "lib/ui/message_box.h"
#include "lib/widgets/form_values.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/choice_list.h"
#include "platform/screen/screen.h"

namespace widgets {

namespace {

constexpr char kDownTriangle = '\x1F';
constexpr char kUpTriangle = '\x1E';
constexpr char kTrack = '\xB1';  // ▒
constexpr const char* kIndicatorColour = "W/B";
constexpr int kHelpWidth = 55;
constexpr std::int64_t kSearchPauseMs = 2000;  // a longer pause starts a new search text
constexpr int kAltA = 286;

// The list state FCT_ACH shares with its LIST_BOX.
struct ListState {
  std::vector<std::string> items;
  // row and col are the field's position, width the item text width and visible the number of list
  // lines in the window.
  int row = 0, col = 0, width = 0, visible = 0;
  int listTop = 0;  // the window's top edge
  // The typed search text, the time of its last key and whether any search key came since the list
  // opened.
  std::string search;
  std::int64_t lastSearchMs = 0;
  bool searched = false;
};

// A stack of the open lists; choiceKeyRoutine reads only the back, so a LIST_BOX opened inside
// another one sees its own state.
std::vector<ListState*>& openLists() {
  static std::vector<ListState*> lists;
  return lists;
}

// Pushes on construction and pops on destruction, so entries leave in reverse order of arrival;
// copying is deleted so each push pairs with exactly one pop.
class ListOpen {
 public:
  explicit ListOpen(ListState& s) { openLists().push_back(&s); }
  ~ListOpen() { openLists().pop_back(); }
  ListOpen(const ListOpen&) = delete;
  ListOpen& operator=(const ListOpen&) = delete;
};

std::string itemText(const rt::Value& v) { return text::valueToText(v); }

// The number in a code text ("002" -> 2); 0 for anything else.
int codeNumber(const rt::Value& code) {
  if (code.isNumber()) return static_cast<int>(code.asInt());
  if (!code.isText()) return 0;
  std::string t = rt::alltrim(code.text());
  int n = 0;
  // Leading digits of the trimmed text are read up to the first non-digit, so " 12a" gives 12 and
  // "a1" gives 0.
  for (char c : t) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    // The cap stops long digit runs from overflowing int; the result may end just above 1000000.
    if (n > 1000000) break;
  }
  return n;
}

// The code text: the number zero-padded to the larger of the old code's length and its own.
rt::Value codeValue(const rt::Value& old, int n) {
  std::string digits = std::to_string(n);
  // A numeric code stays numeric; for text, "002" with n 3 gives "003" and "2" with n 15 gives
  // "15"; nil gives the bare digits.
  if (old.isNumber()) return rt::Value(n);
  std::size_t len = old.isText() ? old.text().size() : 0;
  return rt::Value(rt::padLeft(digits, std::max(len, digits.size()), '0'));
}

// Nil or blank text counts as empty, and such a field opens its list at once.
bool isEmptyCode(const rt::Value& code) {
  return code.isNil() || (code.isText() && rt::alltrim(code.text()).empty());
}

// Stop keys of the wait before the list opens; the first group opens the list.
bool opensList(int k) {
  return k == scr::key::kAltDown || k == scr::key::kCtrlDown || k == scr::key::kSpace;
}
// These keys end the wait on the closed field without opening the list, leaving the code as it
// was.
bool keepsChoice(int k) {
  using namespace scr::key;
  return k == kEnter || k == kPgUp || k == kPgDn || k == kUp || k == kDown || k == kEsc || k == kCtrlEnd ||
         k == kCtrlHome;
}

// Enter, Esc and any other key map to Down; so a field entered by Space with an empty code pushes
// Enter, and one entered by Enter pushes Down.
int keyMovingOn(int deciding) {
  using namespace scr::key;
  if (deciding == kAltDown || deciding == kCtrlDown || deciding == kSpace) return kEnter;
  if (deciding == kDown || deciding == kUp || deciding == kPgDn || deciding == kPgUp) return deciding;
  return kDown;
}

std::string cut(const std::string& text, int width) {
  // A negative width gives an empty text.
  return text.substr(0, static_cast<std::size_t>(std::max(0, width)));
}

bool confirmed(const std::string& question) {
  // An empty question counts as a yes without asking; otherwise only the first button answers yes.
  if (question.empty()) return true;
  return scr::screen().alert(question, {"Sim", "Näo"_cp850.str()}) == 1;
}

}  // namespace

std::vector<std::string> choiceTexts(const rt::Value& items, std::optional<int> column) {
  std::vector<std::string> out;
  if (!items.isArray()) return out;
  for (const rt::Value& e : items.arr()) {
    std::string text;
    if (e.isArray()) {
      const auto& parts = e.arr();
      if (column) {
        // A column outside the row leaves the text empty, and it is still padded below.
        if (*column >= 1 && *column <= static_cast<int>(parts.size()))
          text = itemText(parts[static_cast<std::size_t>(*column - 1)]);
      } else {
        for (const rt::Value& p : parts) {
          if (!text.empty()) text += "-";
          text += itemText(p);
        }
      }
    } else {
      text = itemText(e);
    }
    out.push_back(std::move(text));
  }
  std::size_t longest = 0;
  for (const auto& t : out) longest = std::max(longest, t.size());
  for (auto& t : out) t = rt::padRight(t, longest);
  return out;
}

std::string choiceHelp(int variant) {
  switch (variant) {
    case 1: return " [Alt \x19]=Lista Opçôes   [PgDn]=Próx.Tela "_cp850.str();
    case 2: return " [Alt \x19]=Lista Opçôes   [PgDn]=Próx.Tela   [PgUp]=Tela Ant. "_cp850.str();
    case 3: return " [Alt \x19]=Lista Opçôes   [Enter]=Confirma                    "_cp850.str();
    default: return " [Alt \x19]=Lista Opçôes   [PgDn]=Próx.Tela   [Esc]=Sai "_cp850.str();
  }
}

int choiceKeyRoutine(int mode, int current, int row) {
  scr::Screen& s = scr::screen();
  // Null when no LIST_BOX list is open, as when FCT_ACH is called on its own; then nothing is
  // drawn and no search runs.
  ListState* st = openLists().empty() ? nullptr : openLists().back();
  // Indicators are drawn on every call, but only for windows of more than 4 lines.
  if (st && st->visible > 4) {
    // Scroll indicators on the window's right edge. The down-triangle shows while items
    // remain below the window.
    int first = current - row;
    int edge = st->col + st->width + 1;
    int n = static_cast<int>(st->items.size());
    s.write(st->listTop + 1, edge, std::string(1, first > 1 ? kUpTriangle : kTrack), kIndicatorColour);
    // With 6 items, 5 lines and first 1, 1 + 5 - 1 = 5 < 6, so the down-triangle shows on the
    // bottom line.
    s.write(st->listTop + st->visible, edge, std::string(1, first + st->visible - 1 < n ? kDownTriangle : kTrack),
            kIndicatorColour);
  }
  // Only the exception mode reads keys; every other mode lets the list go on.
  if (mode != scr::choice::kException) return scr::choice::kGoOn;
  int k = s.lastKey();
  using namespace scr::key;
  if (k == kEnter || k == kLeftDown) return scr::choice::kSelect;
  if (k == kEsc || k == kAltA) return scr::choice::kAbort;
  bool letter = k >= 0 && k <= 255 && ((k >= 'A' && k <= 'Z') || (k >= 'a' && k <= 'z'));
  // Digits and space always search; letters search only in lists of more than 10 items, and
  // otherwise kGotoLetter hands them back to the list's jump by initial.
  bool searchKey = (k >= '0' && k <= '9') || k == ' ' || (letter && st && st->items.size() > 10);
  if (!searchKey || !st) return scr::choice::kGotoLetter;
  char c = rt::upperChar(static_cast<char>(k));
  std::int64_t now = s.backend().nowMs();
  // A key within 2000 ms extends the text, and a later one restarts it. For example, "z" lands on
  // Zeta; an "m" right after makes "ZM", which matches nothing, so the list stays put.
  if (st->searched && now - st->lastSearchMs <= kSearchPauseMs) st->search += c;
  else st->search = std::string(1, c);
  st->searched = true;
  st->lastSearchMs = now;
  // The first item containing the text anywhere, upper-cased, wins. The list is moved by pushing
  // Ctrl+PgUp to reach the top, then i Downs, which the list reads after this returns.
  for (std::size_t i = 0; i < st->items.size(); ++i) {
    if (rt::upper(st->items[i]).find(st->search) == std::string::npos) continue;
    s.pushKey(kCtrlPgUp);
    for (std::size_t d = 0; d < i; ++d) s.pushKey(kDown);
    break;
  }
  return scr::choice::kGoOn;
}

int firstItemWithLetter(const std::vector<std::string>& items, const std::string& key) {
  // An empty key, or no item whose trimmed text begins with its letter, gives 1.
  if (key.empty()) return 1;
  char wanted = rt::upperChar(key[0]);
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::string t = rt::alltrim(items[i]);
    if (!t.empty() && rt::upperChar(t[0]) == wanted) return static_cast<int>(i) + 1;
  }
  return 1;
}

bool listBox(const ListBoxRequest& r) {
  RT_FRAME("HBWINCRV", "LIST_BOX");
  scr::Screen& s = scr::screen();
  scr::FormVariables& vars = formValues();
  scr::Field* field = activeField();

  rt::Value image = ui::saveWholeScreen();
  scr::CursorShape cursor = s.setCursor(scr::CursorShape::Normal);
  EventMaskScope events(scr::mask::kAll);
  KeyUnbound tabFree(scr::key::kTab);
  // The field's own enter key when set, else the key read last; it decides which key is pushed at
  // the end.
  const int enterKey = field && field->enterKey ? field->enterKey : s.lastKey();
  auto giveUp = [&] {
    s.setCursor(cursor);
    return false;
  };

  // Names after the naming rule.
  std::string name = field ? field->name : std::string();
  std::string displayName = name, codeName = name, listName = name;
  if (!name.empty()) {
    listName = "a" + name.substr(1);
    if (rt::upperChar(name[0]) == 'G') codeName = "C" + name.substr(1);
  }
  rt::Value source = r.items.isNil() && !listName.empty() ? vars.get(listName) : r.items;
  std::vector<std::string> all = choiceTexts(source, r.column);
  const rt::Value codeBefore = codeName.empty() ? rt::Value() : vars.get(codeName);
  rt::Value code = codeBefore;

  // Without a request variant, nTelaAtual is used when it is defined as a number, else 1.
  int variant = r.helpVariant.value_or(static_cast<int>(rt::variables().getIf("nTelaAtual", 'N').value_or(rt::Value(1)).asInt()));
  std::string help = choiceHelp(variant);

  // Enabled flags: only the enabled items are offered; `positions` maps them back.
  std::vector<int> positions;
  std::vector<std::string> items;
  bool filtered = r.enabled.isArray();
  for (std::size_t i = 0; i < all.size(); ++i) {
    bool on = true;
    if (filtered) {
      const auto& flags = r.enabled.arr();
      // Flags beyond the end of the list, and non-logical flags, count as enabled.
      on = i < flags.size() ? flags[i].logicalOr(true) : true;
    }
    if (!on) continue;
    positions.push_back(static_cast<int>(i) + 1);
    items.push_back(all[i]);
  }
  // With no enabled item the field is refused and no variable changes.
  if (items.empty()) return giveUp();
  if (filtered) {
    // The stored code is renumbered among the enabled items: with flags T,F,T the positions are
    // {1,3}, so code "3" becomes "2" and is written back. A code that is not an enabled position
    // is left as it is.
    int full = codeNumber(code);
    auto at = std::find(positions.begin(), positions.end(), full);
    if (at != positions.end()) {
      code = codeValue(code, static_cast<int>(at - positions.begin()) + 1);
      if (!codeName.empty()) vars.set(codeName, code);
    }
  }

  const int n = static_cast<int>(items.size());
  const int row = r.row.value_or(field ? field->row : s.row());
  const int col = r.col.value_or(field ? field->col : s.col());
  // Every item has the same padded length, so the first one gives the width of all.
  const int width = r.width.value_or(static_cast<int>(items[0].size()));
  const int visible = std::min(n, std::max(1, r.lines));
  int position = codeNumber(code);
  // A zero code, from an empty or non-numeric value, falls back to defaultPosition.
  if (position == 0) position = r.defaultPosition;

  int deciding = enterKey;
  int lastRead = 0;
  bool open = isEmptyCode(code);
  if (!open) {
    rt::registry().callIfRegistered("DESATCONS", {rt::Value(" ")});
    ui::messageLine(help, std::nullopt, kHelpWidth);
    int shown = std::clamp(position, 1, n);
    s.write(row, col, rt::padRight(cut(rt::alltrim(items[static_cast<std::size_t>(shown - 1)]), width),
                                   static_cast<std::size_t>(width)),
            s.enhancedAttr());
    s.write(row, col + width, std::string(1, kDownTriangle), kIndicatorColour);
    // Loops until an opening key, a click in the field's text columns or a keeping key arrives;
    // any other key is dropped.
    for (;;) {
      s.setPos(row, col + width);
      int k;
      {
        HotKeysQuiet quiet;
        k = s.inkey(0.0);
      }
      bool click = k == scr::key::kLeftDown && s.mouseRow() == row && s.mouseCol() >= col + 1 &&
                   s.mouseCol() <= col + width;
      if (opensList(k) || click) {
        open = true;
        // The opening key counts as Enter, so keyMovingOn later pushes Down.
        deciding = scr::key::kEnter;
        break;
      }
      if (keepsChoice(k)) {
        deciding = k;
        break;
      }
    }
    lastRead = s.lastKey();
  }

  int chosen = 0;
  if (open) {
    lastRead = scr::key::kAltDown;
    ui::messageLine(" [ \x18 \x19 ]=Seleciona   [Enter]=Confirma   [Esc]=Sai ", std::nullopt, kHelpWidth);
    int top = r.listTop.value_or(row);
    // The window takes visible lines plus two borders. It is shifted up to end on maxRow: with top
    // 22 and 5 lines, bottom 28 moves to 24 and top to 18.
    int bottom = top + visible + 1;
    if (bottom > s.maxRow()) {
      top -= bottom - s.maxRow();
      bottom = s.maxRow();
    }
    ui::drawWindow(top, col - 1, bottom, col + width + 1);
    // The track column is drawn only when the items do not all fit.
    if (n > visible)
      for (int i = 1; i <= visible; ++i) s.write(top + i, col + width + 1, std::string(1, kTrack));
    ListState state;
    state.items = items;
    state.row = row;
    state.col = col;
    state.width = width;
    state.visible = visible;
    state.listTop = top;
    // The state stays registered only for this block, which covers the whole chooseFrom call that
    // invokes the key routine.
    ListOpen registered(state);
    scr::ChoiceList list;
    list.top = top + 1;
    list.left = col;
    list.bottom = top + visible;
    list.right = col + width;
    list.items = items;
    list.keyRoutine = [](int mode, int current, int at) { return choiceKeyRoutine(mode, current, at); };
    list.current = std::clamp(position, 1, n);
    s.pushKey(scr::key::kRight);  // the key routine runs once at the start and draws its indicators
    chosen = scr::chooseFrom(list).chosen;
    lastRead = s.lastKey();
  }

  bool made = false;
  // A positive choice is the 1-based position among the offered items. It is stored only after the
  // question, if any, is answered yes. Leaving the open list with Esc gives 0 and changes nothing.
  if (chosen > 0) {
    if (confirmed(r.question)) {
      made = true;
      code = codeValue(code, chosen);
      if (!codeName.empty()) vars.set(codeName, code);
      if (!displayName.empty())
        vars.set(displayName, rt::Value(cut(rt::alltrim(items[static_cast<std::size_t>(chosen - 1)]), width)));
    }
  } else if (!open) {
    // On a closed field the display is refreshed from the kept code, falling back to item 1 when
    // the code is out of range. It is skipped when display and code share one variable, so the
    // text never overwrites the code.
    int keep = codeNumber(code);
    if (keep < 1 || keep > n) keep = 1;
    if (!displayName.empty() && displayName != codeName)
      vars.set(displayName, rt::Value(cut(rt::alltrim(items[static_cast<std::size_t>(keep - 1)]), width)));
  }

  // Worked out before the screen is restored, but pushed only after the chosen text is redrawn on
  // it.
  int push = keyMovingOn(deciding);
  ui::restoreWholeScreen(image);
  if (made) {
    s.write(r.listTop.value_or(row), col, cut(items[static_cast<std::size_t>(chosen - 1)], width) + " ");
    if (filtered) {
      // With enabled flags, the code is turned back into the item's position in the full list, and
      // the display comes from the unfiltered texts.
      int full = positions[static_cast<std::size_t>(chosen - 1)];
      if (r.question.empty() || confirmed(r.question)) {
        code = codeValue(code, full);
        if (!codeName.empty()) vars.set(codeName, code);
        if (!displayName.empty())
          vars.set(displayName, rt::Value(cut(rt::alltrim(all[static_cast<std::size_t>(full - 1)]), width)));
      }
    }
  }
  s.pushKey(push);
  // The key that ended the list, or the wait on the closed field, for the form to inspect.
  formValues().set("NTECLA2", rt::Value(lastRead));

  s.setCursor(cursor);
  // The field is marked changed only when the code variable differs from its value on entry.
  if (field && !codeName.empty() && !vars.get(codeName).sameAs(codeBefore)) field->changed = true;
  return true;
}

namespace {

using rt::arg;

// Arguments in order: items, row, col, width, enabled flags, help variant, list top, question,
// lines (default 5), column and default position (default 1).
rt::Value listBoxRoutine(std::span<rt::Value> a) {
  ListBoxRequest r;
  r.items = arg(a, 0);
  r.row = ui::optionalInt(arg(a, 1));
  r.col = ui::optionalInt(arg(a, 2));
  r.width = ui::optionalInt(arg(a, 3));
  r.enabled = arg(a, 4);
  r.helpVariant = ui::optionalInt(arg(a, 5));
  r.listTop = ui::optionalInt(arg(a, 6));
  r.question = arg(a, 7).textOr("");
  r.lines = static_cast<int>(arg(a, 8).intOr(5));
  r.column = ui::optionalInt(arg(a, 9));
  r.defaultPosition = static_cast<int>(arg(a, 10).intOr(1));
  return rt::Value(listBox(r));
}

rt::Value elemAchRoutine(std::span<rt::Value> a) {
  std::vector<std::string> items;
  if (arg(a, 0).isArray())
    for (const auto& e : arg(a, 0).arr()) items.push_back(e.isText() ? e.text() : std::string());
  return rt::Value(firstItemWithLetter(items, arg(a, 1).textOr("")));
}

const rt::RoutineRegistration kRegistration{
    {"LIST_BOX", listBoxRoutine},
    {"FCT_ACH",
     [](std::span<rt::Value> a) {
       return rt::Value(choiceKeyRoutine(static_cast<int>(arg(a, 0).intOr(0)), static_cast<int>(arg(a, 1).intOr(1)),
                                         static_cast<int>(arg(a, 2).intOr(0))));
     }},
    {"ELEM_ACH", elemAchRoutine},
};

}  // namespace

}  // namespace widgets
