/*
 * TROCACOR changes the attribute of every cell in a screen rectangle that has exactly one colour
 * to another, leaving the characters alone. recolourRegion returns the list {from, to, top, left,
 * bottom, right}. Passing that list back, to undoRecolouring or as TROCACOR's only argument, runs
 * the same swap from `to` to `from` and yields an empty list.
 */
#include "lib/widgets/region_colours.h"

#include "platform/runtime/registry.h"
#include "platform/screen/screen.h"

namespace widgets {

namespace {

// Only cells whose attribute equals `from`'s are changed, and other colours in the region stay as
// they were.
void swapColour(const std::string& from, const std::string& to, int top, int left, int bottom, int right) {
  scr::Screen& s = scr::screen();
  scr::Attr a = scr::colourAttr(from), b = scr::colourAttr(to);
  std::string saved = s.saveRegion(top, left, bottom, right);
  // The saved region alternates character and attribute, so attributes sit at the odd indexes.
  for (std::size_t i = 1; i < saved.size(); i += 2)
    if (static_cast<scr::Attr>(saved[i]) == a) saved[i] = static_cast<char>(b);
  s.restoreRegion(top, left, bottom, right, saved);
}

}  // namespace

rt::Value recolourRegion(const Recolouring& r) {
  swapColour(r.from, r.to, r.top, r.left, r.bottom, r.right);
  return rt::Value::array({rt::Value(r.from), rt::Value(r.to), rt::Value(r.top), rt::Value(r.left), rt::Value(r.bottom),
                           rt::Value(r.right)});
}

rt::Value undoRecolouring(const rt::Value& list) {
  if (list.isArray() && list.arr().size() >= 6) {
    const auto& l = list.arr();
    // The swap runs in reverse, so every cell in the region now in `to` goes to `from`, whatever
    // colour it had before the recolouring.
    swapColour(l[1].textOr(""), l[0].textOr(""), static_cast<int>(l[2].intOr(0)), static_cast<int>(l[3].intOr(0)),
               static_cast<int>(l[4].intOr(0)), static_cast<int>(l[5].intOr(0)));
  }
  // The list is empty whether or not anything was undone, and a list shorter than six does
  // nothing.
  return rt::Value::array();
}

namespace {

using rt::arg;

rt::Value trocaCorRoutine(std::span<rt::Value> a) {
  // An array as the first argument means "undo this".
  if (arg(a, 0).isArray()) return undoRecolouring(arg(a, 0));
  scr::Screen& s = scr::screen();
  Recolouring r;
  r.from = arg(a, 0).textOr("");
  r.to = arg(a, 1).textOr("");
  r.top = static_cast<int>(arg(a, 2).intOr(0));
  r.left = static_cast<int>(arg(a, 3).intOr(0));
  // An omitted corner defaults to the whole screen: top and left 0, bottom and right the screen's
  // last row and column.
  r.bottom = static_cast<int>(arg(a, 4).intOr(s.maxRow()));
  r.right = static_cast<int>(arg(a, 5).intOr(s.maxCol()));
  return recolourRegion(r);
}

const rt::RoutineRegistration kRegistration{{"TROCACOR", trocaCorRoutine}};

}  // namespace

}  // namespace widgets
