/*
 * Draws radio buttons and check boxes where the text goes, each option framed by "( ) " or "[ ] "
 * with its hot character highlighted, and runs a key loop until a leaving key. Radio buttons
 * return the 1-based selected option. Check boxes flip marks held in the caller's option arrays,
 * may run a routine per option and may keep their states in the settings. applyMask and maskOf
 * convert between those marks and an integer in which the first option is worth 1, the second 2,
 * the third 4.
 */
#include "lib/widgets/option_buttons.h"

#include <algorithm>
#include <cmath>

#include "lib/config/settings_file.h"
#include "lib/ui/routine_args.h"
#include "lib/ui/message_box.h"
#include "lib/widgets/form_values.h"
#include "lib/widgets/hot_characters.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"

namespace widgets {

namespace {

constexpr char kBullet = '\x07';
// Leaves both widgets, as Esc, PgUp and PgDn do.
constexpr int kCtrlW = 535;
constexpr double kRefusalToneHz = 300;

struct Placed {
  int row = 0, col = 0;  // where "( ) " / "[ ] " starts
  HotText text;
};

// Lays the options out from (row, col): downwards by `step` rows, or rightwards by the text's
// length (with its "&") plus `step` columns.
std::vector<Placed> place(const std::vector<std::string>& marked, int row, int col, bool horizontal, int step) {
  std::vector<Placed> out;
  for (const std::string& t : marked) {
    out.push_back({row, col, splitHot(t)});
    // The width counts the "&": "&Sim" with step 5 puts the next option 9 columns further on.
    if (horizontal) col += static_cast<int>(t.size()) + step;
    else row += step;
  }
  return out;
}

void drawOption(const Placed& p, const char* frame, const std::string& normal, const std::string& say) {
  scr::Screen& s = scr::screen();
  s.write(p.row, p.col, std::string(frame) + p.text.shown, normal);
  // The frame takes 4 columns, so the hot character lies at col + 4 + hotAt.
  if (p.text.hotAt >= 0) s.write(p.row, p.col + 4 + p.text.hotAt, std::string(1, p.text.hot()), say);
}

// The option whose hot character is `k` (either case); -1 when none.
int optionWithHot(const std::vector<Placed>& placed, int k) {
  // Negative function-key codes and codes above 255 never pick an option.
  if (k < 32 || k > 255) return -1;
  char wanted = rt::upperChar(static_cast<char>(k));
  for (std::size_t i = 0; i < placed.size(); ++i)
    if (placed[i].text.hotAt >= 0 && rt::upperChar(placed[i].text.hot()) == wanted) return static_cast<int>(i);
  return -1;
}

bool isLetterOrDigit(int k) { return k >= 0 && k <= 255 && (rt::isAlphaChar(static_cast<char>(k)) || rt::isDigitChar(static_cast<char>(k))); }

// The bottom row, put back at the end of the scope.
class BottomRowKept {
 public:
  BottomRowKept() : saved_(scr::screen().saveRegion(scr::screen().maxRow(), 0, scr::screen().maxRow(), scr::screen().maxCol())) {}
  ~BottomRowKept() {
    scr::Screen& s = scr::screen();
    s.restoreRegion(s.maxRow(), 0, s.maxRow(), s.maxCol(), saved_);
  }
  BottomRowKept(const BottomRowKept&) = delete;
  BottomRowKept& operator=(const BottomRowKept&) = delete;

 private:
  std::string saved_;
};

// Moves the focus by one with wrapping; nullopt when the move leaves the widget.
std::optional<int> neighbour(int focus, int direction, int count, bool wrap) {
  // Example: focus 0 moving back among 3 options gives 2 with wrap, nullopt without.
  int next = focus + direction;
  if (next >= 0 && next < count) return next;
  if (!wrap) return std::nullopt;
  return direction > 0 ? 0 : count - 1;
}

}  // namespace

int radioButtons(const RadioRequest& r) {
  RT_FRAME("HBWINCRV", "RADIO_BUTTON");
  scr::Screen& s = scr::screen();
  // Nothing is drawn without options.
  if (r.options.empty()) return 0;
  BottomRowKept bottomRow;
  scr::CursorShape cursor = s.setCursor(scr::CursorShape::Normal);
  const int count = static_cast<int>(r.options.size());
  // A start outside 1 to count selects the first option.
  int selected = r.selected < 1 || r.selected > count ? 0 : r.selected - 1;
  std::vector<std::string> marked;
  for (const auto& o : r.options) marked.push_back(withHotMark(o));
  const std::string normal = schemeColourOr("CCORJAN", "N/W,W+/N");
  const std::string say = schemeColourOr("CCORSAY", "B/W");

  ui::messageLine("[Espaço]=Seleciona, [Enter]=Confirma, [\x1D\x12]=Movimenta"_cp850.str());
  int row = r.row.value_or(s.row()), col = r.col.value_or(s.col());
  // Default spacing: 5 columns between horizontal options, 1 row between vertical ones.
  std::vector<Placed> placed = place(marked, row, col, r.horizontal, r.step.value_or(r.horizontal ? 5 : 1));
  for (const Placed& p : placed) drawOption(p, "( ) ", normal, say);
  auto bullet = [&](int i, bool on) {
    s.write(placed[static_cast<std::size_t>(i)].row, placed[static_cast<std::size_t>(i)].col + 1,
            std::string(1, on ? kBullet : ' '), on ? say : normal);
  };
  // Only clears the old bullet; the new one is drawn at the top of the loop.
  auto select = [&](int i) {
    if (i != selected) bullet(selected, false);
    selected = i;
  };

  // Focus and selection differ: arrows and Tab move only the focus, and Space or Enter select the
  // focused option. Only Enter also leaves.
  int focus = selected;
  for (bool leaving = false; !leaving;) {
    bullet(selected, true);
    s.setPos(placed[static_cast<std::size_t>(focus)].row, placed[static_cast<std::size_t>(focus)].col + 1);
    int k = s.inkey(0.0);
    using namespace scr::key;
    if (k == kUp || k == kLeft || k == kShiftTab || k == kDown || k == kRight || k == kTab) {
      int direction = k == kUp || k == kLeft || k == kShiftTab ? -1 : +1;
      // At an end without wrap, the move leaves the widget.
      auto next = neighbour(focus, direction, count, r.wrap);
      if (next) focus = *next;
      else leaving = true;
    } else if (k == kSpace || k == kEnter) {
      select(focus);
      leaving = k == kEnter;
    } else if (k == kEsc || k == kPgDn || k == kPgUp || k == kCtrlW) {
      leaving = true;
    } else if (isLetterOrDigit(k)) {
      // A hot character moves focus and selection together without leaving.
      int i = optionWithHot(placed, k);
      if (i >= 0) {
        focus = i;
        select(i);
      }
    }
  }
  bullet(selected, true);
  s.setCursor(cursor);
  return selected + 1;
}

void applyMask(rt::Value& options, long long mask, int column) {
  if (!options.isArray()) return;
  auto& list = options.arr();
  // Walks from the last option down. The option at index i is worth 2^i (capped at 2^62) and is
  // marked when its worth still fits in the mask: mask 5 on three options marks the third (4) and
  // the first (1).
  for (std::size_t i = list.size(); i-- > 0;) {
    long long worth = 1LL << std::min<std::size_t>(i, 62);
    bool on = mask >= worth;
    if (on) mask -= worth;
    rt::Value& o = list[i];
    if (o.isArray()) {
      auto& row = o.arr();
      // For an option array, element column (1-based) takes the mark, and a column outside the
      // array is ignored; any other option is replaced by the logical itself.
      if (column >= 1 && static_cast<std::size_t>(column) <= row.size()) row[static_cast<std::size_t>(column - 1)] = rt::Value(on);
    } else {
      o = rt::Value(on);
    }
  }
}

long long maskOf(const rt::Value& options, int column) {
  if (!options.isArray()) return 0;
  long long mask = 0;
  const auto& list = options.arr();
  // The inverse of applyMask over at most 63 options: marks T, F, T give 1 + 4 = 5.
  for (std::size_t i = 0; i < list.size() && i < 63; ++i) {
    const rt::Value& o = list[i];
    bool on = false;
    if (o.isArray()) {
      const auto& row = o.arr();
      if (column >= 1 && static_cast<std::size_t>(column) <= row.size()) on = row[static_cast<std::size_t>(column - 1)].logicalOr(false);
    } else {
      on = o.logicalOr(false);
    }
    if (on) mask += 1LL << i;
  }
  return mask;
}

namespace {

std::string optionText(const rt::Value& o) {
  // An option is either a bare text or an array holding the text, the mark and, optionally, a
  // routine name.
  if (o.isArray() && !o.arr().empty()) return o.arr()[0].textOr("");
  return o.textOr("");
}
bool optionMarked(const rt::Value& o) { return o.isArray() && o.arr().size() > 1 && o.arr()[1].logicalOr(false); }
void setMarked(rt::Value& o, bool on) {
  if (!o.isArray()) return;
  auto& row = o.arr();
  // A short array grows to two elements so the mark has a place; a non-array option stays
  // unmarked.
  if (row.size() < 2) row.resize(2);
  row[1] = rt::Value(on);
}

// The settings key of an option's remembered state: the caller and the text in upper case
// without "&" and blanks.
std::string rememberKey(const std::string& caller, const std::string& text) {
  // Example: caller "CADASTRO" and "&Ativo sim" give "CADASTROATIVOSIM".
  std::string key = caller;
  for (char c : rt::upper(text))
    if (c != '&' && c != ' ') key += c;
  return key;
}

}  // namespace

bool checkBoxes(const CheckBoxRequest& r) {
  RT_FRAME("HBWINCRV", "CHECK_BOX");
  scr::Screen& s = scr::screen();
  // Nothing is drawn when the options are not a non-empty array.
  if (!r.options.isArray() || r.options.arr().empty()) return true;
  rt::Value options = r.options;  // shares the caller's list
  auto& list = options.arr();
  const int count = static_cast<int>(list.size());
  BottomRowKept bottomRow;
  scr::CursorShape cursor = s.setCursor(scr::CursorShape::Normal);
  // The mask is applied before remembered states are read, so a remembered state wins for its
  // option.
  if (r.mask) applyMask(options, *r.mask);
  const std::string caller = !r.caller.empty() ? r.caller : rt::procName(1);

  // The window holds the longest option (the first one's length when they are padded alike).
  int firstLen = 0;
  for (const auto& o : list) firstLen = std::max(firstLen, static_cast<int>(optionText(o).size()));
  // Centred by default: maxRow 24 and 4 options give row 10; maxCol 79 and a 10-character longest
  // text give column 34.
  const int row = r.row.value_or(static_cast<int>(std::floor(s.maxRow() / 2.0 - count / 2.0)));
  const int col = r.col.value_or(static_cast<int>(std::floor(s.maxCol() / 2.0 - firstLen / 2.0)));
  if (r.title) {
    ui::WindowRequest w;
    w.title = *r.title;
    w.titleStyle = ui::kTitleTopCentre;
    if (r.noShadow) w.shadow = false;
    // The window frames the options one row and one column out; its width adds 4 for the "[ ] "
    // frame.
    ui::drawWindow(row - 1, col - 1, row + count, col + firstLen + 4, w);
  }
  std::vector<std::string> marked;
  for (auto& o : list) {
    std::string t = withHotMark(optionText(o));
    // The text with its "&" goes back into the caller's array, since the list is shared.
    if (o.isArray() && !o.arr().empty()) o.arr()[0] = rt::Value(t);
    marked.push_back(t);
    if (r.remember) {
      auto stored = cfg::readSetting(rememberKey(caller, t), true);
      // Only a stored ".T." marks the option; any other stored text unmarks it, and a missing key
      // leaves the mark alone.
      if (stored) setMarked(o, rt::alltrim(*stored) == ".T.");
    }
  }
  ui::messageLine("[Espaço]=Marca/Desmarca, [TAB]=Sai, [\x1D\x12]=Movimenta"_cp850.str());
  const std::string normal = schemeColourOr("CCORJAN", "N/W,W+/N");
  const std::string say = schemeColourOr("CCORSAY", "B/W");
  std::vector<Placed> placed = place(marked, row, col, r.horizontal, r.horizontal ? 5 : 1);
  auto mark = [&](int i) {
    const Placed& p = placed[static_cast<std::size_t>(i)];
    bool on = optionMarked(list[static_cast<std::size_t>(i)]);
    s.write(p.row, p.col + 1, on ? "X" : " ", on ? say : normal);
  };
  for (int i = 0; i < count; ++i) {
    drawOption(placed[static_cast<std::size_t>(i)], "[ ] ", normal, say);
    mark(i);
  }
  // The third element, a routine name with or without "()", is called with the 1-based option
  // number and the new state. It runs only when Space or Enter toggled; hot characters never run
  // it.
  auto toggle = [&](int i, bool runAction) {
    rt::Value& o = list[static_cast<std::size_t>(i)];
    bool on = !optionMarked(o);
    setMarked(o, on);
    mark(i);
    if (!runAction || !o.isArray() || o.arr().size() < 3 || !o.arr()[2].isText()) return;
    std::string routine = rt::alltrim(o.arr()[2].text());
    if (routine.size() > 2 && routine.substr(routine.size() - 2) == "()") routine.resize(routine.size() - 2);
    if (!routine.empty()) rt::registry().callIfRegistered(routine, {rt::Value(i + 1), rt::Value(on)});
  };

  int focus = 0;
  for (bool leaving = false; !leaving;) {
    mark(focus);
    s.setPos(placed[static_cast<std::size_t>(focus)].row, placed[static_cast<std::size_t>(focus)].col + 1);
    int k = s.inkey(0.0);
    using namespace scr::key;
    // Unlike the radio buttons, Tab leaves here and Enter only toggles.
    if (k == kUp || k == kLeft || k == kDown || k == kRight) {
      auto next = neighbour(focus, k == kUp || k == kLeft ? -1 : +1, count, r.wrap);
      if (next) focus = *next;
      else leaving = true;
    } else if (k == kSpace || k == kEnter) {
      toggle(focus, true);
    } else if (k == kTab || k == kShiftTab || k == kEsc || k == kPgDn || k == kPgUp || k == kCtrlW) {
      leaving = true;
    } else if (isLetterOrDigit(k)) {
      int i = optionWithHot(placed, k);
      if (i >= 0) {
        toggle(i, false);
        focus = i;
      } else {
        // A letter or digit that is no option's hot character sounds a short low tone.
        s.tone(kRefusalToneHz, 0.1);
      }
    }
  }
  // States are written on every exit, under the key they were read from.
  if (r.remember)
    for (int i = 0; i < count; ++i)
      cfg::putMemo(rememberKey(caller, marked[static_cast<std::size_t>(i)]), true,
                   optionMarked(list[static_cast<std::size_t>(i)]) ? ".T." : ".F.");
  s.setCursor(cursor);
  return true;
}

namespace {

using rt::arg;

rt::Value radioRoutine(std::span<rt::Value> a) {
  RadioRequest r;
  r.row = ui::optionalInt(arg(a, 0));
  r.col = ui::optionalInt(arg(a, 1));
  if (arg(a, 2).isArray())
    for (const auto& o : arg(a, 2).arr()) r.options.push_back(o.textOr(""));
  // Any fourth argument other than "H" (trimmed, either case) lays the options out vertically.
  r.horizontal = rt::upper(rt::alltrim(arg(a, 3).textOr("V"))) == "H";
  r.selected = static_cast<int>(arg(a, 4).intOr(1));
  r.wrap = arg(a, 5).logicalOr(true);
  r.step = ui::optionalInt(arg(a, 6));
  int chosen = radioButtons(r);
  // Inside a read, the number comes back as text, e.g. "2".
  if (activeField()) return rt::Value(std::to_string(chosen));
  return rt::Value(chosen);
}

rt::Value checkBoxRoutine(std::span<rt::Value> a) {
  CheckBoxRequest r;
  r.row = ui::optionalInt(arg(a, 0));
  r.col = ui::optionalInt(arg(a, 1));
  r.options = arg(a, 2);
  r.horizontal = rt::upper(rt::alltrim(arg(a, 3).textOr("V"))) == "H";
  r.wrap = arg(a, 4).logicalOr(true);
  if (arg(a, 5).isText()) r.title = arg(a, 5).text();
  r.noShadow = arg(a, 6).logicalOr(false);
  // The eighth argument is either the remember flag (logical) or a mask (number).
  if (arg(a, 7).isLogical()) r.remember = arg(a, 7).logical();
  if (arg(a, 7).isNumber()) r.mask = arg(a, 7).asInt();
  r.caller = rt::procName(0);  // the routine that called CHECK_BOX by name
  return rt::Value(checkBoxes(r));
}

rt::Value applyMaskRoutine(std::span<rt::Value> a) {
  // SETAOPCOES changes its first argument in place; the column defaults to 2, the mark's element.
  if (a.empty()) return rt::Value(true);
  applyMask(a[0], arg(a, 1).intOr(0), static_cast<int>(arg(a, 2).intOr(2)));
  return rt::Value(true);
}

const rt::RoutineRegistration kRegistration{
    {"RADIO_BUTTON", radioRoutine},
    {"CHECK_BOX", checkBoxRoutine},
    {"SETAOPCOES", applyMaskRoutine},
    {"SETAVALOP",
     [](std::span<rt::Value> a) { return rt::Value(maskOf(arg(a, 0), static_cast<int>(arg(a, 1).intOr(2)))); }},
};

}  // namespace

}  // namespace widgets
