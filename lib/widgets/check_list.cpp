// The list is browsed straight over the options (the platform browse over a source of
// callbacks), so no work table is needed for it.
#include "lib/widgets/check_list.h"

#include <algorithm>
#include <cmath>

#include "lib/ui/message_box.h"
#include "lib/widgets/form_values.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/browse.h"
#include "platform/screen/screen.h"

namespace widgets {

namespace {

std::string element(const rt::Value& option, std::size_t i) {
  if (!option.isArray() || option.arr().size() <= i) return "";
  return option.arr()[i].textOr("");
}
bool markedOption(const rt::Value& option) {
  return option.isArray() && option.arr().size() > 1 && option.arr()[1].logicalOr(false);
}

}  // namespace

void checkList(const CheckListRequest& r) {
  RT_FRAME("HBWINCRV", "CHECK_BOX2");
  scr::Screen& s = scr::screen();
  if (!r.options.isArray() || r.options.arr().empty()) return;
  rt::Value options = r.options;  // shares the caller's list
  auto& list = options.arr();
  const long long count = static_cast<long long>(list.size());

  const std::string window = schemeColourOr("CCORJAN", "N/W,W+/N");
  std::string colour = s.setColour(window + "," + window + "," + window);
  rt::Value image = ui::saveWholeScreen();
  EventMaskScope events(scr::mask::kKeyboard | scr::mask::kLeftDown | scr::mask::kWheel);
  KeyUnbound tabFree(scr::key::kTab);
  scr::CursorShape cursor = s.setCursor(scr::CursorShape::None);
  ui::messageLine("[ESPAÇO]=Marca/Desmarca, [ESC/TAB]=Sai"_cp850.str());

  int w = 0;
  for (const auto& o : list) w = std::max(w, static_cast<int>(element(o, 0).size()));
  const int top = r.top.value_or(std::max(2, static_cast<int>(std::floor(s.maxRow() / 2.0 - count / 2.0))));
  const int left = r.left.value_or(static_cast<int>(std::floor(s.maxCol() / 2.0 - w / 2.0)));
  const int bottom = std::min(top + static_cast<int>(count), s.maxRow() - 2);
  ui::WindowRequest wr;
  if (!r.title.empty()) wr.title = r.title;
  ui::drawWindow(top, left, bottom, left + w + 8, wr);

  long long at = 0;  // the current option, 0-based
  scr::BrowseSource source;
  source.skip = [&at, count](long long n) {
    long long to = std::clamp(at + n, 0LL, count - 1);
    long long moved = to - at;
    at = to;
    return moved;
  };
  source.goTop = [&at] { at = 0; };
  source.goBottom = [&at, count] { at = count - 1; };
  source.empty = [] { return false; };
  source.position = [&at] { return at + 1; };
  source.count = [count] { return count; };
  scr::Browse browse(top + 1, left + 1, std::max(top + 1, bottom - 1), left + w + 6, source);
  browse.addColumn({"", [&] { return rt::Value(markedOption(list[static_cast<std::size_t>(at)]) ? "[X]" : "[ ]"); }, "", 3, ""});
  browse.addColumn({"", [&] { return rt::Value(rt::padRight(element(list[static_cast<std::size_t>(at)], 0), static_cast<std::size_t>(w))); }, "", w, ""});
  browse.addColumn({"", [&] { return rt::Value(element(list[static_cast<std::size_t>(at)], 2)); }, "", 0, ""});

  browse.run([&](int mode, int, scr::Browse& b) {
    if (mode != 4) return 1;
    int k = s.lastKey();
    if (k == scr::key::kSpace || k == scr::key::kLeftDoubleClick) {
      rt::Value& o = list[static_cast<std::size_t>(at)];
      if (o.isArray()) {
        if (o.arr().size() < 2) o.arr().resize(2);
        o.arr()[1] = rt::Value(!markedOption(o));
      }
      b.refreshCurrent();
      return 1;
    }
    if (k == scr::key::kTab) s.pushKey(scr::key::kEsc);
    if (k == scr::key::kEsc) return 0;
    return 1;
  });

  s.setCursor(cursor);
  s.setColour(colour);
  ui::restoreWholeScreen(image);
}

namespace {

using rt::arg;

rt::Value checkBox2Routine(std::span<rt::Value> a) {
  CheckListRequest r;
  r.options = arg(a, 0);
  r.title = arg(a, 1).textOr("");
  if (arg(a, 2).isNumber()) r.top = static_cast<int>(arg(a, 2).asInt());
  if (arg(a, 3).isNumber()) r.left = static_cast<int>(arg(a, 3).asInt());
  checkList(r);
  return rt::Value();
}

const rt::RoutineRegistration kRegistration{{"CHECK_BOX2", checkBox2Routine}};

}  // namespace

}  // namespace widgets
