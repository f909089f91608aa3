// MOUSEAREA and CLICKAREA: whether the mouse (or its last left click) lies inside a box.
#include "lib/ui/message_box.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/screen/screen.h"

namespace ui {
namespace {

// The mouse position from the console's MROW/MCOL routines; nothing when no mouse is known.
std::optional<std::pair<int, int>> mousePosition() {
  rt::Registry& routines = rt::registry();
  // Without both MROW and MCOL registered, no position is known and every area test is false.
  if (!routines.has("MROW") || !routines.has("MCOL")) return std::nullopt;
  rt::Value row = routines.call("MROW");
  rt::Value col = routines.call("MCOL");
  // A non-numeric answer from either routine also counts as no mouse.
  if (!row.isNumber() || !col.isNumber()) return std::nullopt;
  return std::pair<int, int>(static_cast<int>(row.asInt()), static_cast<int>(col.asInt()));
}

}  // namespace

// The top row counts as inside, but the bottom row and both side columns do not. For the box (5,
// 10, 7, 20), rows 5 to 6 and columns 11 to 19 hit, while row 7, column 10 and column 20 miss.
bool pointInArea(int mouseRow, int mouseCol, int top, int left, int bottom, int right) {
  return mouseRow >= top && mouseRow <= bottom - 1 && mouseCol >= left + 1 && mouseCol <= right - 1;
}

bool mouseInArea(int top, int left, int bottom, int right) {
  RT_FRAME("DUZAZERO", "MOUSEAREA");
  auto mouse = mousePosition();
  return mouse && pointInArea(mouse->first, mouse->second, top, left, bottom, right);
}

bool clickedInArea(int top, int left, int bottom, int right) {
  RT_FRAME("DUZAZERO", "CLICKAREA");
  // The last key is checked first, so the mouse routines are only called after a left button
  // press.
  return scr::screen().lastKey() == scr::key::kLeftDown && mouseInArea(top, left, bottom, right);
}

namespace {

// A missing or non-numeric argument becomes 0.
int intArg(std::span<rt::Value> args, std::size_t n) { return static_cast<int>(rt::arg(args, n).intOr(0)); }

rt::Value mouseAreaRoutine(std::span<rt::Value> args) {
  return mouseInArea(intArg(args, 0), intArg(args, 1), intArg(args, 2), intArg(args, 3));
}
rt::Value clickAreaRoutine(std::span<rt::Value> args) {
  return clickedInArea(intArg(args, 0), intArg(args, 1), intArg(args, 2), intArg(args, 3));
}

const rt::RoutineRegistration kRegistration{{"MOUSEAREA", mouseAreaRoutine}, {"CLICKAREA", clickAreaRoutine}};

}  // namespace
}  // namespace ui
