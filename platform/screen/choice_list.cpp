/*
 * Runs an interactive pick-one list inside a screen rectangle, and offers it to scripts as the
 * ACHOICE routine. Chooser keeps the current item and the first item in the window, both 1-based.
 * run draws the list, reads one key at a time and moves past disabled items. It then either
 * returns or reports a mode to the optional key routine, whose answer can abort, select, jump by
 * letter or go on. achoiceRoutine builds a ChoiceList from script arguments and returns only the
 * chosen number.
 */
#include "platform/screen/choice_list.h"

#include <algorithm>
#include <optional>

#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"

namespace scr {

namespace {

class Chooser {
 public:
  // At least one row even if bottom is above top; width 0 if right is left of left.
  explicit Chooser(const ChoiceList& list)
      : list_(list),
        s_(screen()),
        n_(static_cast<int>(list.items.size())),
        rows_(std::max(1, list.bottom - list.top + 1)),
        width_(std::max(0, list.right - list.left + 1)) {}

  ChoiceResult run() {
    const auto& routine = list_.keyRoutine;
    // Starts from the requested item clamped into range, then takes the nearest enabled item
    // forward, else backward. When no item is enabled the no-item path runs.
    int start = std::clamp(list_.current, 1, std::max(1, n_));
    cur_ = nextEnabled(start, +1);
    if (!cur_) cur_ = nextEnabled(start, -1);
    if (!cur_) return noItem();
    // Example: 20 items, 5 rows, current 10 and initialRow 2 give first 8. Current 19 with row 0
    // would give 19, held at 16 so the window stays full.
    int row = list_.initialRow >= 0 ? std::min(list_.initialRow, rows_ - 1) : 0;
    first_ = std::clamp(cur_ - row, 1, std::max(1, n_ - rows_ + 1));
    first_ = std::min(first_, cur_);
    for (;;) {
      show();
      // With a routine and no key waiting, the routine gets an idle call before inkey waits.
      if (routine && s_.nextKey() == 0) {
        if (auto done = answer(ask(choice::kIdle))) return *done;
        show();
      }
      int k = s_.inkey(0.0);
      int mode = -1;
      switch (k) {
        case key::kUp:
        // A move that fails becomes a hit-top or hit-bottom report; -1 means there is nothing to
        // report.
        case key::kWheelForward: mode = step(-1) ? -1 : choice::kHitTop; break;
        case key::kDown:
        case key::kWheelBackward: mode = step(+1) ? -1 : choice::kHitBottom; break;
        case key::kPgUp: mode = page(-1) ? -1 : choice::kHitTop; break;
        case key::kPgDn: mode = page(+1) ? -1 : choice::kHitBottom; break;
        case key::kHome:
        case key::kCtrlPgUp: moveTo(nextEnabled(1, +1)); break;
        case key::kEnd:
        case key::kCtrlPgDn: moveTo(nextEnabled(n_, -1)); break;
        case key::kCtrlHome: moveTo(firstInWindow()); break;
        case key::kCtrlEnd: moveTo(lastInWindow()); break;
        case key::kLeftDown: {
          int item = itemAt(s_.mouseRow(), s_.mouseCol());
          // A click outside the list, or on a disabled or blank row, does nothing.
          if (!item) break;
          moveTo(item);
          if (!routine) return done(cur_);
          mode = choice::kException;
          break;
        }
        default:
          // With a routine, every other key is reported as an exception and the routine decides.
          if (routine) {
            mode = choice::kException;
          } else if (k == key::kEnter) {
            return done(cur_);
          } else if (k == key::kEsc || k == key::kLeft || k == key::kRight) {
            return done(0);
          } else if (k >= 32 && k <= 255) {
            gotoLetter(k);
          }
          break;
      }
      if (mode >= 0 && routine) {
        show();
        if (auto done = answer(ask(mode))) return *done;
      }
    }
  }

 private:
  bool enabled(int i) const {
    if (i < 1 || i > n_) return false;
    auto u = static_cast<std::size_t>(i - 1);
    // Items past the end of the enabled list count as enabled.
    return u >= list_.enabled.size() || list_.enabled[u];
  }
  // The first enabled item from `from` (inclusive) in `direction`; 0 when none.
  int nextEnabled(int from, int direction) const {
    for (int i = from; i >= 1 && i <= n_; i += direction)
      if (enabled(i)) return i;
    return 0;
  }
  int firstInWindow() const {
    int i = nextEnabled(first_, +1);
    // When no enabled item is in the window, the current item stays.
    return i && i < first_ + rows_ ? i : cur_;
  }
  int lastInWindow() const {
    int i = nextEnabled(std::min(n_, first_ + rows_ - 1), -1);
    return i >= first_ ? i : cur_;
  }
  void moveTo(int i) {
    if (!i) return;
    cur_ = i;
    // Scrolls the window only as far as needed to show the item.
    if (cur_ < first_) first_ = cur_;
    if (cur_ >= first_ + rows_) first_ = cur_ - rows_ + 1;
  }
  bool step(int direction) {
    int i = nextEnabled(cur_ + direction, direction);
    if (!i) return false;
    moveTo(i);
    return true;
  }
  // A page up or down: the window moves by its height and the current item with it.
  bool page(int direction) {
    // Example: 20 items, 5 rows, current 3 with first 1. PgDn aims at 8 and moves first to 6; if 8
    // is disabled it takes the next enabled item after 8, else the one before.
    if (!nextEnabled(cur_ + direction, direction)) return false;
    int maxFirst = std::max(1, n_ - rows_ + 1);
    int target = std::clamp(cur_ + direction * rows_, 1, n_);
    first_ = std::clamp(first_ + direction * rows_, 1, maxFirst);
    int i = nextEnabled(target, direction);
    if (!i) i = nextEnabled(target, -direction);
    moveTo(i);
    return true;
  }
  int itemAt(int row, int col) const {
    if (row < list_.top || row > list_.bottom || col < list_.left || col > list_.right) return 0;
    int i = first_ + (row - list_.top);
    return enabled(i) ? i : 0;
  }
  void gotoLetter(int k) {
    if (k < 32 || k > 255) return;
    char wanted = rt::upperChar(static_cast<char>(k));
    // Searches round from the item after the current one and never tries the current itself. With
    // 5 items and current 4 it tries 5, 1, 2, 3. Leading blanks and case are ignored.
    for (int step = 1; step < n_; ++step) {
      int i = (cur_ - 1 + step) % n_ + 1;
      std::string t = rt::ltrim(list_.items[static_cast<std::size_t>(i - 1)]);
      if (enabled(i) && !t.empty() && rt::upperChar(t[0]) == wanted) {
        moveTo(i);
        return;
      }
    }
  }
  // The routine gets the current item and its 0-based row in the window.
  int ask(int mode) { return list_.keyRoutine(mode, cur_, cur_ - first_); }
  std::optional<ChoiceResult> answer(int a) {
    switch (a) {
      case choice::kAbort: return done(0);
      case choice::kSelect: return done(cur_);
      case choice::kGotoLetter: gotoLetter(s_.lastKey()); break;
      default: break;
    }
    return std::nullopt;
  }
  ChoiceResult done(int chosen) const { return {chosen, cur_}; }

  ChoiceResult noItem() {
    cur_ = std::clamp(list_.current, 1, std::max(1, n_));
    first_ = 1;
    show();
    if (!list_.keyRoutine) return {0, 0};
    for (;;) {
      // Asked again after each key until it answers abort or select; either way nothing is chosen.
      int a = list_.keyRoutine(choice::kNoItem, 0, 0);
      if (a == choice::kAbort || a == choice::kSelect) return {0, 0};
      s_.inkey(0.0);  // the routine may push the key that ends it; otherwise wait for one
    }
  }

  void show() {
    const ColourSet& c = s_.colours();
    DrawBatch batch(s_);
    for (int r = 0; r < rows_; ++r) {
      int i = first_ + r;
      std::string text = i <= n_ ? list_.items[static_cast<std::size_t>(i - 1)] : std::string();
      // Rows past the items are blank in the standard colour. The current enabled item is
      // enhanced, and disabled items use the unselected colour.
      Attr attr = i > n_ ? c.standard : i == cur_ && enabled(i) ? c.enhanced : enabled(i) ? c.standard : c.unselected;
      s_.write(list_.top + r, list_.left, rt::padRight(text, static_cast<std::size_t>(width_)), attr);
    }
    // The cursor goes to the current item's row, or to the first row when that item is out of
    // view.
    int row = cur_ >= first_ && cur_ < first_ + rows_ ? cur_ - first_ : 0;
    s_.setPos(list_.top + row, list_.left);
  }

  const ChoiceList& list_;
  Screen& s_;
  int n_;
  int rows_;
  int width_;
  int cur_ = 0;
  int first_ = 1;
};

// ACHOICE(top, left, bottom, right, items, [selectable], [key routine], [item], [row]):
// selectable is a logical for every item or a list of them; the key routine a routine name
// or a block.
rt::Value achoiceRoutine(std::span<rt::Value> args) {
  ChoiceList list;
  list.top = static_cast<int>(rt::arg(args, 0).intOr(0));
  list.left = static_cast<int>(rt::arg(args, 1).intOr(0));
  list.bottom = static_cast<int>(rt::arg(args, 2).intOr(screen().maxRow()));
  list.right = static_cast<int>(rt::arg(args, 3).intOr(screen().maxCol()));
  // Without an item array nothing is drawn and 0 is returned.
  if (!rt::arg(args, 4).isArray()) return rt::Value(0);
  for (const auto& e : rt::arg(args, 4).arr()) list.items.push_back(e.isText() ? e.text() : std::string());
  const rt::Value& selectable = rt::arg(args, 5);
  if (selectable.isLogical()) list.enabled.assign(list.items.size(), selectable.logical());
  else if (selectable.isArray())
    for (const auto& e : selectable.arr()) list.enabled.push_back(e.logicalOr(true));
  rt::Value routine = rt::arg(args, 6);
  if (routine.isBlock() || (routine.isText() && !rt::alltrim(routine.text()).empty())) {
    list.keyRoutine = [routine](int mode, int current, int row) {
      std::vector<rt::Value> a{rt::Value(mode), rt::Value(current), rt::Value(row)};
      rt::Value r;
      if (routine.isBlock()) {
        if (routine.blockRef()->body) r = routine.blockRef()->body(a);
      } else {
        r = rt::registry().call(rt::alltrim(routine.text()), a);
      }
      // A result that gives no integer counts as choice::kGoOn.
      return static_cast<int>(r.intOr(choice::kGoOn));
    };
  }
  list.current = static_cast<int>(rt::arg(args, 7).intOr(1));
  // -1 when absent, so the current item starts on the first window row.
  list.initialRow = static_cast<int>(rt::arg(args, 8).intOr(-1));
  return rt::Value(chooseFrom(list).chosen);
}

const rt::RoutineRegistration kRegistration{{"ACHOICE", achoiceRoutine}};

}  // namespace

ChoiceResult chooseFrom(const ChoiceList& list) { return Chooser(list).run(); }

}  // namespace scr
