/*
 * Draws and runs pull-down menus. menuItems turns the list form into MenuItem values; pullDownMenu
 * sizes the window from the first item's text, saves the area under it, draws the window and hands
 * a Menu to keyLoop. keyLoop redraws every item through drawItems before each key and returns the
 * chosen number or 0. itemEnabled is asked again on every draw and key, evaluating a block enabled
 * value and checking the item's routine in the registry.
 */
#include "lib/menus/pull_down_menu.h"

#include <algorithm>

#include "lib/menus/menu_colours.h"
#include "lib/ui/routine_args.h"
#include "lib/ui/message_box.h"
#include "lib/widgets/form_values.h"
#include "lib/widgets/hot_characters.h"
#include "platform/expr/expr.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"

namespace menus {

namespace {

constexpr int kClickAwayKey = 234;  // pushed after Esc when a click falls outside the menu

std::string routineName(const std::string& name) {
  std::string n = rt::alltrim(name);
  // Drops a trailing "()" so that "ROTINA()" is looked up in the registry as "ROTINA".
  if (n.size() >= 2 && n.substr(n.size() - 2) == "()") n.resize(n.size() - 2);
  return n;
}

bool flatWindows() {
  auto v = rt::variables().getIf("NEWWINDOW", 'L');
  return v && v->logical();
}

// The state of one running menu.
struct Menu {
  std::vector<MenuItem>& items;
  int left = 0;          // the window's left edge
  int firstRow = 0;      // row of item 1
  // Column where the item texts start; pullDownMenu puts it just inside the left border.
  int itemCol = 0;
  int current = 1;       // 1-based
  int count() const { return static_cast<int>(items.size()); }
  int lastRow() const { return firstRow + count() - 1; }
  MenuItem& item(int n) { return items[static_cast<std::size_t>(n - 1)]; }
};

void drawItems(Menu& m) {
  scr::Screen& s = scr::screen();
  const std::string normal = menuColour("CCORMENU", "N/W");
  const std::string disabled = menuColour("CCORDESAT", "BG/W");
  const std::string hot = menuColour("CCORDEST", "R/W");
  const std::string currentColour = reversedColour("CCORMENU", "W/N");
  const bool flat = flatWindows();
  scr::DrawBatch batch(s);
  for (int n = 1; n <= m.count(); ++n) {
    MenuItem& it = m.item(n);
    int row = m.firstRow + n - 1;
    if (isSeparator(it)) {
      // A separator becomes a rule as wide as its text with an end character on each side,
      // starting at the window's left edge; with NEWWINDOW on nothing is drawn for it.
      if (!flat) s.write(row, m.left, "\xC3" + std::string(it.text.size(), '\xC4') + "\xB4", normal);
      continue;
    }
    bool on = itemEnabled(it);
    s.write(row, m.itemCol, it.text, on ? normal : disabled);
    if (on && it.hotAt >= 0 && it.hotAt < static_cast<int>(it.text.size()))
      s.write(row, m.itemCol + it.hotAt, std::string(1, it.text[static_cast<std::size_t>(it.hotAt)]), hot);
  }
  // The current item is drawn last, in the reversed colour, so it covers its hot character's
  // colour.
  if (m.current >= 1 && m.current <= m.count()) {
    MenuItem& cur = m.item(m.current);
    if (!(isSeparator(cur) && flat)) s.write(m.firstRow + m.current - 1, m.itemCol, cur.text, currentColour);
  }
}

int keyLoop(Menu& m) {
  scr::Screen& s = scr::screen();
  widgets::EventMaskScope events(scr::mask::kAll);
  const bool wrap = rt::settings().get(rt::SetId::Wrap).logicalOr(false);
  using namespace scr::key;
  // One step up or down; false when the step stops at an end.
  auto step = [&](int direction) {
    int next = m.current + direction;
    if (next < 1 || next > m.count()) {
      if (!wrap) return false;
      // With wrap on, 5 items and current 5, Down gives next 6 and lands on item 1.
      next = next < 1 ? m.count() : 1;
    }
    m.current = next;
    return true;
  };
  for (;;) {
    drawItems(m);
    s.setPos(m.firstRow + m.current - 1, m.itemCol);
    int k;
    {
      widgets::HotKeysQuiet quiet;
      k = s.inkey(0.0);
    }
    // Left and Right return 0 just as Esc does, which lets a menu bar move on to a neighbouring
    // menu.
    if (k == kLeft || k == kEsc || k == kRight) return 0;
    if (k == kHome || k == kPgUp || k == kCtrlHome || k == kCtrlPgUp) {
      m.current = 1;
      continue;
    }
    if (k == kEnd || k == kPgDn || k == kCtrlEnd || k == kCtrlPgDn) {
      m.current = m.count();
      continue;
    }
    if (k == kUp || k == kWheelForward || k == kDown || k == kWheelBackward) {
      int direction = k == kUp || k == kWheelForward ? -1 : +1;
      int from = m.current;
      if (!step(direction)) continue;
      if (isSeparator(m.item(m.current))) {
        // The separator is skipped by the same key again; where no item lies beyond it (the
        // end of a menu that does not wrap) the cursor stays where it was.
        int probe = m.current + direction;
        bool beyond = wrap || (probe >= 1 && probe <= m.count());
        // Pushing the key again makes the next pass step once more, so consecutive separators are
        // all skipped: from item 2 of five, Down lands on the separator at 3 and the pushed Down
        // reaches 4. When the separator is the last item and wrap is off, the cursor returns to
        // where it was.
        if (beyond) s.pushKey(k);
        else m.current = from;
      }
      continue;
    }
    if (k == kLeftDown) {
      int row = s.mouseRow(), col = s.mouseCol();
      int width = static_cast<int>(m.item(m.current).text.size());
      // The row may be any item row, but the column range comes from the current item's text
      // width.
      bool inside = row >= m.firstRow && row <= m.lastRow() && col >= m.itemCol + 1 && col <= m.itemCol + width - 1;
      if (!inside) {
        s.pushKey(kEsc);
        // A click outside pushes Esc, which ends this menu with 0, together with kClickAwayKey.
        s.pushKey(kClickAwayKey);
      } else if (!isSeparator(m.item(row - m.firstRow + 1))) {
        m.current = row - m.firstRow + 1;
        // The click moves the cursor and pushes Enter, so the enabled check below still applies; a
        // click on a separator row is ignored.
        s.pushKey(kEnter);
      }
      continue;
    }
    if (k == kEnter || k == kSpace) {
      if (itemEnabled(m.item(m.current))) return m.current;
      continue;
    }
    if (k >= 32 && k <= 255) {
      char wanted = rt::upperChar(static_cast<char>(k));
      // The first enabled item whose hot character matches, ignoring case, is chosen at once; a
      // key that matches no item does nothing.
      for (int n = 1; n <= m.count(); ++n) {
        MenuItem& it = m.item(n);
        if (it.hotAt < 0 || it.hotAt >= static_cast<int>(it.text.size())) continue;
        if (rt::upperChar(it.text[static_cast<std::size_t>(it.hotAt)]) != wanted || !itemEnabled(it)) continue;
        m.current = n;
        drawItems(m);
        return n;
      }
    }
  }
}

}  // namespace

std::vector<MenuItem> menuItems(const rt::Value& list) {
  std::vector<MenuItem> out;
  if (!list.isArray()) return out;
  for (const rt::Value& e : list.arr()) {
    MenuItem it;
    std::string raw;
    rt::Value hotPosition;
    if (e.isArray()) {
      const auto& row = e.arr();
      raw = row.size() > 0 ? row[0].textOr("") : "";
      if (row.size() > 1 && !row[1].isNil()) it.enabled = row[1];
      if (row.size() > 2) hotPosition = row[2];
      if (row.size() > 3) it.routine = row[3].textOr("");
    } else {
      raw = e.textOr("");
    }
    // An explicit 1-based hot position wins and the text keeps any "&": a position of 3 gives
    // hotAt 2. Otherwise splitHot removes the "&" and supplies its position.
    if (hotPosition.isNumber() && hotPosition.asInt() > 0) {
      it.text = raw;
      it.hotAt = static_cast<int>(hotPosition.asInt()) - 1;
    } else {
      widgets::HotText h = widgets::splitHot(raw);
      it.text = h.shown;
      it.hotAt = h.hotAt;
    }
    out.push_back(std::move(it));
  }
  return out;
}

bool enabledValue(const rt::Value& enabled) {
  // A block is evaluated on every call, so each redraw and key sees its current result; a
  // non-logical result counts as true.
  if (enabled.isBlock()) return expr::evalBlock(enabled).logicalOr(true);
  return enabled.logicalOr(true);
}

bool itemEnabled(const MenuItem& item) {
  if (!enabledValue(item.enabled)) return false;
  std::string name = routineName(item.routine);
  // An item with no routine named is decided by its enabled value alone.
  return name.empty() || rt::registry().has(name);
}

bool isSeparator(const MenuItem& item) { return rt::alltrim(item.text) == "-"; }

int pullDownMenu(const MenuRequest& r) {
  RT_FRAME("DUZAZERO", "MENUGERAL");
  scr::Screen& s = scr::screen();
  std::vector<MenuItem> items = r.items;
  if (items.empty()) return 0;
  std::string colour = s.colour();
  scr::CursorShape cursor = s.cursor();
  const int count = static_cast<int>(items.size());
  const int firstLen = static_cast<int>(items[0].text.size());
  int left = r.left.value_or(s.col());
  // Shifts the window left so that it fits: 80 columns, a first text of 8 and cursor column 75
  // give 75 + 9 >= 80, so left becomes 69 and right 78.
  if (left + firstLen + 1 >= s.cols()) left = s.cols() - 3 - firstLen;
  int top = r.top;
  // With top 2 and 3 items the bottom border falls on row 6, leaving rows 3 to 5 for the items.
  int bottom = r.bottom.value_or(top + count + 1);
  int right = r.right.value_or(left + firstLen + 1);
  // The saved area reaches one row below and one column to the right of the window; the same area
  // is restored at the end.
  std::string saved = s.saveRegion(top, left, bottom + 1, right + 1);

  s.setCursor(scr::CursorShape::None);
  ui::WindowRequest w;
  w.menuWindow = true;
  ui::drawWindow(top, left, bottom, right, w);
  // Items start one row below and one column to the right of the window's corner, and current is
  // clamped into 1..count.
  Menu m{items, left, top + 1, left + 1, std::clamp(r.current, 1, count)};
  int chosen = keyLoop(m);

  // Colour and cursor shape are put back on every return; the area under the window only when
  // restore is set.
  s.setColour(colour);
  s.setCursor(cursor);
  if (r.restore) s.restoreRegion(top, left, bottom + 1, right + 1, saved);
  return chosen;
}

namespace {

using rt::arg;

rt::Value menuGeralRoutine(std::span<rt::Value> a) {
  MenuRequest r;
  r.top = static_cast<int>(arg(a, 0).intOr(2));
  r.left = ui::optionalInt(arg(a, 1));
  r.bottom = ui::optionalInt(arg(a, 2));
  r.right = ui::optionalInt(arg(a, 3));
  r.items = menuItems(arg(a, 4));
  r.current = static_cast<int>(arg(a, 5).intOr(1));
  r.restore = arg(a, 6).logicalOr(false);
  return rt::Value(pullDownMenu(r));
}

// MOSTRAITENS and CONTRTECLAS by name work on a menu drawn where MENUGERAL would draw it.
rt::Value showItemsRoutine(std::span<rt::Value> a) {
  std::vector<MenuItem> items = menuItems(arg(a, 0));
  if (items.empty()) return rt::Value();
  scr::Screen& s = scr::screen();
  Menu m{items, s.col() - 1, s.row(), s.col(), 1};
  drawItems(m);
  return rt::Value();
}

rt::Value keysRoutine(std::span<rt::Value> a) {
  std::vector<MenuItem> items = menuItems(arg(a, 0));
  if (items.empty()) return rt::Value(0);
  scr::Screen& s = scr::screen();
  Menu m{items, s.col() - 1, s.row(), s.col(), 1};
  return rt::Value(keyLoop(m));
}

const rt::RoutineRegistration kRegistration{
    {"MENUGERAL", menuGeralRoutine},
    {"MOSTRAITENS", showItemsRoutine},
    {"CONTRTECLAS", keysRoutine},
    {"HABILITAMENU",
     [](std::span<rt::Value> a) {
       const rt::Value& v = arg(a, 0);
       // A block's result is returned; any other value comes back unchanged.
       if (v.isBlock()) return expr::evalBlock(v);
       return v;
     }},
};

}  // namespace

}  // namespace menus
