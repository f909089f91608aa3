// DESJAN (framed or flat window with title), BOXSHADOW, and the whole-screen GT/RT.
#include "lib/ui/colour_scheme.h"
#include "lib/ui/message_box.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/colour_kept.h"

namespace ui {
namespace {

// Holds whatever setMousePointerFacility last stored; it starts default-constructed.
MousePointerFacility& mousePointer() {
  static MousePointerFacility facility;
  return facility;
}

// The window colour: the given one; else, with the colour scheme on, CCORMENU for menu windows
// and CCORJAN for others; else "N/W".
scr::Attr windowAttr(const WindowRequest& request) {
  // An explicit colour wins even with the colour scheme off; a missing scheme entry falls through
  // to "N/W".
  if (!request.colour.empty()) return scr::colourAttr(request.colour);
  if (detail::colourSchemeOn()) {
    if (auto c = detail::schemeColour(request.menuWindow ? "CCORMENU" : "CCORJAN")) return scr::colourAttr(*c);
  }
  return scr::colourAttr("N/W");
}

}  // namespace

bool drawWindow(int top, int left, int bottom, int right, const WindowRequest& request) {
  RT_FRAME("DUZAZERO", "DESJAN");
  scr::Screen& s = scr::screen();
  scr::ColourKept colour;
  detail::CursorGuard cursor(scr::CursorShape::None);
  // The NEWWINDOW flag switches to a flat window: the area is cleared with no frame.
  const bool flat = detail::flagOn("NEWWINDOW");
  const scr::Attr attr = windowAttr(request);

  if (flat) {
    s.clear(top, left, bottom, right, attr);
    s.setPos(top, left);
  } else {
    // The framed window draws a single frame and fills its inside with blanks.
    s.box(top, left, bottom, right, scr::kSingleFrame, attr, ' ');
  }
  // Without an explicit request the shadow follows the style: framed windows get one, flat ones do
  // not.
  if (request.shadow.value_or(!flat)) drawShadow(top, left, bottom, right);

  if (request.title) {
    const std::string& title = *request.title;
    const int length = static_cast<int>(title.size());
    if (flat) {
      auto alertColour = detail::schemeColour("CCORALERT");
      scr::Attr barAttr = alertColour ? scr::colourAttr(*alertColour) : attr;
      // The flat title is centred over the full width, right - left + 1 cells, on the top row. It
      // uses CCORALERT when that entry exists, even with the colour scheme off, and the window
      // colour otherwise.
      s.write(top, left, rt::padCentre(title, static_cast<std::size_t>(std::max(0, right - left + 1))), barAttr);
    } else {
      // A titleStyle below 20 puts the title on the top row, otherwise on the bottom row. The last
      // digit picks the column: 1 gives left + 2, 3 ends the title two cells before the right
      // side, and anything else centres it. For left 0, right 41 and a 9-character title, a last
      // digit of 3 gives column 30, and centring gives (41 - 9) / 2 = 16.
      const int row = request.titleStyle < 20 ? top : bottom;
      const int digit = request.titleStyle % 10;
      const int col = digit == 1 ? left + 2 : digit == 3 ? right - (2 + length) : left + ((right - left) - length) / 2;
      s.write(row, col, title, attr);
    }
  }
  return true;
}

void drawShadow(int top, int left, int bottom, int right) {
  RT_FRAME("DUZAZERO", "BOXSHADOW");
  scr::Screen& s = scr::screen();
  // The shadow is the row below and the column right of the box, clamped to the screen edge. Only
  // attributes are changed, so the characters underneath stay. For (2, 5, 8, 20) that is row 9,
  // columns 6 to 21, and column 21, rows 3 to 8.
  const int c = std::min(right + 1, s.maxCol());
  const int r = std::min(bottom + 1, s.maxRow());
  s.recolour(r, left + 1, r, c, scr::kShadowAttr);
  s.recolour(top + 1, c, bottom, c, scr::kShadowAttr);
}

rt::Value saveWholeScreen() {
  RT_FRAME("DUZAZERO", "GT");
  const MousePointerFacility& pointer = mousePointer();
  // The pointer is only handled when all three callbacks are set.
  const bool hidePointer = pointer.isShown && pointer.hide && pointer.show;
  // The pointer is hidden around the save and shown again only if it was shown before.
  const bool wasShown = hidePointer && pointer.isShown();
  if (wasShown) pointer.hide();
  rt::Value image(scr::screen().saveAll());
  if (wasShown) pointer.show();
  return image;
}

void restoreWholeScreen(const rt::Value& image) {
  RT_FRAME("DUZAZERO", "RT");
  // Anything other than text, nil included, is ignored.
  if (image.isText()) scr::screen().restoreAll(image.text());
}

void setMousePointerFacility(const MousePointerFacility& facility) { mousePointer() = facility; }

namespace {

int intArg(std::span<rt::Value> args, std::size_t n, int dflt = 0) {
  return static_cast<int>(rt::arg(args, n).intOr(dflt));
}

rt::Value desjanRoutine(std::span<rt::Value> args) {
  WindowRequest request;
  // Arguments 0 to 3 are the corners; 4 selects the menu colour, 5 the title, 6 the title style
  // (default kTitleTopRight) and 7 the colour.
  request.menuWindow = rt::arg(args, 4).logicalOr(false);
  if (rt::arg(args, 5).isText()) request.title = rt::arg(args, 5).text();
  request.titleStyle = intArg(args, 6, kTitleTopRight);
  request.colour = rt::arg(args, 7).textOr("");
  // The shadow is only overridden by a logical value; otherwise drawWindow's style default
  // applies.
  if (rt::arg(args, 8).isLogical()) request.shadow = rt::arg(args, 8).logical();
  return drawWindow(intArg(args, 0), intArg(args, 1), intArg(args, 2), intArg(args, 3), request);
}

rt::Value boxShadowRoutine(std::span<rt::Value> args) {
  drawShadow(intArg(args, 0), intArg(args, 1), intArg(args, 2), intArg(args, 3));
  return {};
}

rt::Value gtRoutine(std::span<rt::Value>) { return saveWholeScreen(); }
rt::Value rtRoutine(std::span<rt::Value> args) {
  restoreWholeScreen(rt::arg(args, 0));
  return {};
}

const rt::RoutineRegistration kRegistration{
    {"DESJAN", desjanRoutine}, {"BOXSHADOW", boxShadowRoutine}, {"GT", gtRoutine}, {"RT", rtRoutine}};

}  // namespace
}  // namespace ui
