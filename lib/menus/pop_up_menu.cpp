/*
 * Runs pop-up menus on top of the pull-down menu code and marks hot characters in option lists.
 * popUpMenu saves the whole screen, picks the starting option, marks hot characters on its own
 * list and turns each option into a four-field item whose routine is kAlwaysLinked. It then lets
 * pullDownMenu choose, runs the chosen option's action and puts the screen back.
 */
#include "lib/menus/pop_up_menu.h"

#include <algorithm>
#include <set>

#include "lib/config/settings_file.h"
#include "lib/ui/routine_args.h"
#include "lib/menus/pull_down_menu.h"
#include "lib/ui/message_box.h"
#include "platform/expr/expr.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"

namespace menus {

namespace {

constexpr const char* kRememberKey = "POPMENU";
// The routine every pop-up item names: always linked, so every item is drawn as enabled.
constexpr const char* kAlwaysLinked = "Alert()";

// The text to mark is the option itself or the first element of an array option; any other shape
// gives null and is skipped.
rt::Value* textSlot(rt::Value& option) {
  if (option.isText()) return &option;
  if (option.isArray() && !option.arr().empty() && option.arr()[0].isText()) return &option.arr()[0];
  return nullptr;
}

}  // namespace

void markHotCharacters(rt::Value& options) {
  if (!options.isArray()) return;
  // First pass: every character already following an "&" is taken, upper-cased, before any option
  // gets a new mark.
  std::set<char> taken{' ', '-'};
  for (rt::Value& o : options.arr()) {
    rt::Value* t = textSlot(o);
    if (!t) continue;
    std::size_t amp = t->text().find('&');
    if (amp != std::string::npos && amp + 1 < t->text().size()) taken.insert(rt::upperChar(t->text()[amp + 1]));
  }
  for (rt::Value& o : options.arr()) {
    rt::Value* t = textSlot(o);
    if (!t || t->text().find('&') != std::string::npos) continue;
    std::string& text = t->text();
    // For "Abrir" with A taken, i = 1 gives "A&brir" and takes B; the last position is never
    // tried.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      char c = rt::upperChar(text[i]);
      if (taken.count(c)) continue;
      taken.insert(c);
      text = text.substr(0, i) + "&" + text.substr(i);
      break;
    }
  }
}

int popUpMenu(const PopMenuRequest& r) {
  RT_FRAME("DUZAZERO", "POPMENU");
  scr::Screen& s = scr::screen();
  if (!r.options.isArray() || r.options.arr().empty()) return 0;
  rt::Value image = ui::saveWholeScreen();
  rt::Value options = r.options;
  const int count = static_cast<int>(options.arr().size());
  int current = r.current < 1 || r.current > count ? 1 : r.current;
  int top = r.top.value_or(s.row());
  // Keeps the box, its items plus two border rows, above the last row: 3 options opened at row 22
  // with maxRow 24 give 27 > 24, so the box moves up to row 19.
  if (top + count + 2 > s.maxRow()) top = s.maxRow() - (count + 2);
  if (r.remember) {
    // A remembered choice replaces request.current; a stored number outside 1..count falls back to
    // 1.
    long long stored = cfg::readMemo(kRememberKey, false, rt::Value(1)).intOr(1);
    current = stored < 1 || stored > count ? 1 : static_cast<int>(stored);
  }
  markHotCharacters(options);

  rt::Value list = rt::Value::array();
  for (const rt::Value& o : options.arr()) {
    if (o.isArray()) {
      const auto& row = o.arr();
      // The fourth field becomes kAlwaysLinked, so the option's action is never looked up as a
      // routine and never disables the item.
      list.arr().push_back(rt::Value::array({row.size() > 0 ? row[0] : rt::Value(""), row.size() > 1 ? row[1] : rt::Value(true),
                                             row.size() > 2 ? row[2] : rt::Value(), rt::Value(kAlwaysLinked)}));
    } else {
      list.arr().push_back(rt::Value::array({o, rt::Value(true), rt::Value(), rt::Value(kAlwaysLinked)}));
    }
  }
  MenuRequest m;
  m.top = top;
  m.left = r.left;
  m.bottom = r.bottom;
  m.right = r.right;
  m.items = menuItems(list);
  m.current = current;
  m.restore = r.restore;
  int chosen = pullDownMenu(m);

  if (chosen > 0) {
    const rt::Value& o = options.arr()[static_cast<std::size_t>(chosen - 1)];
    // Only an array option with exactly four elements has an action; a blank text runs nothing,
    // and a block receives the option's number.
    if (o.isArray() && o.arr().size() == 4) {
      const rt::Value& action = o.arr()[3];
      if (action.isText() && !rt::alltrim(action.text()).empty()) expr::evaluate(action.text());
      else if (action.isBlock()) {
        std::vector<rt::Value> args{rt::Value(chosen)};
        expr::evalBlock(action, args);
      }
    }
    // Stored only after a choice, so leaving with 0 keeps the previously remembered option.
    if (r.remember) cfg::putMemo(kRememberKey, false, std::to_string(chosen));
  }
  // The screen saved on entry is restored whatever request.restore says.
  ui::restoreWholeScreen(image);
  return chosen;
}

namespace {

using rt::arg;

rt::Value popMenuRoutine(std::span<rt::Value> a) {
  PopMenuRequest r;
  r.options = arg(a, 0);
  r.top = ui::optionalInt(arg(a, 1));
  r.left = ui::optionalInt(arg(a, 2));
  r.bottom = ui::optionalInt(arg(a, 3));
  r.right = ui::optionalInt(arg(a, 4));
  r.remember = arg(a, 5).logicalOr(false);
  r.current = static_cast<int>(arg(a, 6).intOr(1));
  r.restore = arg(a, 7).logicalOr(false);
  return rt::Value(popUpMenu(r));
}

rt::Value ecomercialRoutine(std::span<rt::Value> a) {
  if (a.empty()) return rt::Value();
  markHotCharacters(a[0]);
  return a[0];
}

const rt::RoutineRegistration kRegistration{{"POPMENU", popMenuRoutine}, {"ECOMERCIAL", ecomercialRoutine}};

}  // namespace

}  // namespace menus
