/*
 * Paints the main screen (MENUPRINC) and its desktop form (VLMENUPRINC). paintMainScreen draws the
 * title row, the menu line, a filled background and the notice line with the maker's mark, then
 * optionally shows an about box until Enter. It finally blanks the menu line, sets the entry
 * colour and binds Alt+Q, Alt+F1 and Alt+B to linked routines, only where those keys are free.
 * paintDesktopScreen draws the background through the DesktopFacility set by setDesktopFacility,
 * or through paintMainScreen when none is set, and then shows the about texts in a box in two
 * styles.
 */
#include "lib/menus/main_screen.h"

#include <algorithm>

#include "lib/menus/maker_identity.h"
#include "lib/menus/menu_colours.h"
#include "lib/ui/message_box.h"
#include "platform/expr/expr.h"
#include "platform/os/files.h"
#include "platform/os/system_info.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"

namespace menus {

namespace {

// 59 + 21 = 80, so the mark ends at the last column of an 80-column row.
constexpr int kMarkColumn = 59;  // the 21 columns the bottom-line messages leave free
constexpr int kMarkWidth = 21;
constexpr int kAboutWidth = 47;
constexpr int kAltQ = 272;
constexpr int kAltB = 304;

// Starts empty and is replaced whole by setDesktopFacility. Empty members make paintDesktopScreen
// use its own drawing.
DesktopFacility& facility() {
  static DesktopFacility f;
  return f;
}

std::string centred(const std::string& text, int width) { return rt::padCentre(text, static_cast<std::size_t>(width)); }

// The about box's texts by row: company, head office, branch office, the rule, web, e-mail.
struct AboutLine {
  int row;
  std::string text;
};
// Rows 8 and 10 to 16 inside the box; row 9 is left blank.
std::vector<AboutLine> aboutLines() {
  const MakerIdentity& m = maker();
  return {{8, m.companyName},
          {10, m.headOffice[0]},
          {11, m.headOffice[1]},
          {12, m.branchOffice[0]},
          {13, m.branchOffice[1]},
          {14, std::string(kAboutWidth, '\xC4')},
          {15, "Web site: " + m.web},
          {16, "e-mail: " + m.email}};
}

// Binds a free key to a linked routine, called without arguments.
void bindFree(int key, const char* routine, std::vector<rt::Value> args = {}) {
  scr::Screen& s = scr::screen();
  // Does nothing when the key already has a binding or the routine is not registered. The
  // arguments are captured by value, and the key passed to the handler is ignored.
  if (!s.getKey(key).isNil() || !rt::registry().has(routine)) return;
  s.bindKey(key, [routine, args](int) { rt::registry().call(routine, args); });
}

}  // namespace

std::string makerMark() {
  // Padded to the 21 columns of kMarkWidth.
  return rt::padRight("\xB3 " + maker().shortName + " Informática"_cp850.str(), kMarkWidth);
}

void paintMainScreen(const MainScreenRequest& r) {
  RT_FRAME("DUZAZERO", "MENUPRINC");
  scr::Screen& s = scr::screen();
  scr::CursorShape cursor = s.setCursor(scr::CursorShape::None);
  rt::Variables& vars = rt::variables();
  std::string title;
  if (r.title) {
    vars.set("CTIT_SIST", rt::Value(*r.title));
    // Calls BREAKSIST when it is registered. In interrupt_key.cpp that arms Alt+C when LSTTBREAK
    // is not yet true.
    rt::registry().callIfRegistered("BREAKSIST");
    title = *r.title;
  } else {
    title = vars.getIf("CTIT_SIST", 'C').value_or(rt::Value("")).text();
  }
  std::string shown = rt::alltrim(title).empty() ? std::string() : " " + rt::alltrim(title) + " ";

  s.beginDraw();
  bool batchOpen = true;
  s.clearScreen();
  s.setPos(0, 0);
  const std::string titleColour = menuColour("CCORTITULO", "N/BG");
  s.write(0, 0, std::string(static_cast<std::size_t>(s.cols()), ' '), titleColour);
  // Centred by integer division, e.g. " Vendas " (8 characters) on 80 columns starts at column 36.
  s.write(0, (s.cols() - static_cast<int>(shown.size())) / 2, shown, reversedColour("CCORTITULO", "BG/N"));
  rt::registry().callIfRegistered("WINTITULO", {rt::Value(rt::alltrim(title))});
  const std::string menu = menuColour("CCORMENU", "N/W, W+/N");
  s.write(1, 0, centred(r.menuLine, s.cols()), menu);
  const std::string background = menuColour("CCORTELA", "BG+/N");
  // Fills rows 2 to maxRow() - 1; the last row is the notice line.
  for (int row = 2; row < s.maxRow(); ++row) s.write(row, 0, std::string(static_cast<std::size_t>(s.cols()), '\xB0'), background);
  rt::registry().callIfRegistered("SHOWDESKTOP");
  const std::string notice = menuColour("CCORAVISO", "N+/BG");
  s.write(s.maxRow(), 0, std::string(static_cast<std::size_t>(s.cols()), ' '), notice);
  s.write(s.maxRow(), kMarkColumn, makerMark(), notice);

  if (r.aboutBox) {
    // The whole screen is saved before the window and put back after the key.
    rt::Value image = ui::saveWholeScreen();
    ui::drawWindow(7, 16, 17, 64);
    const std::string text = menuColour("CCORJAN", "N/W");
    for (const AboutLine& l : aboutLines()) s.write(l.row, 17, centred(l.text, kAboutWidth), text);
    if (r.extraDrawing.isBlock()) expr::evalBlock(r.extraDrawing);
    s.endDraw();
    batchOpen = false;
    ui::promptKey(" [Enter]=Continua ");
    ui::messageLine(" ");
    ui::restoreWholeScreen(image);
  }
  if (!batchOpen) s.beginDraw();
  s.write(1, 0, std::string(static_cast<std::size_t>(s.cols()), ' '), menu);
  s.setColour(menuColour("CCORGET", "N+/BG"));
  s.endDraw();

  auto execComm = vars.getIf("EXECCOMM", 'L');
  // Alt+Q is bound when EXECCOMM is missing or true; a logical false leaves it.
  if (!execComm || execComm->logical()) bindFree(kAltQ, "RODADOS");
  // Alt+F1 needs CRIAATALHO registered, and it binds SHORTCUT with the executable's full path,
  // which bindFree also requires to be registered.
  if (rt::registry().has("CRIAATALHO"))
    bindFree(scr::key::kAltF1, "SHORTCUT", {rt::Value(os::fullPath(os::executablePath()))});
  bindFree(kAltB, "CAMPOVALOR");
  s.setCursor(cursor);
}

void setDesktopFacility(DesktopFacility f) { facility() = std::move(f); }

void paintDesktopScreen(const std::string& title, const std::string& subtitle, const std::string& colour) {
  RT_FRAME("DUZAZERO", "VLMENUPRINC");
  scr::Screen& s = scr::screen();
  // Title and subtitle are joined with one space.
  std::string full = title + " " + subtitle;
  if (facility().drawDesktop) {
    facility().drawDesktop(full, colour);
  } else {
    MainScreenRequest own;
    own.title = full;
    own.aboutBox = false;
    paintMainScreen(own);
  }
  const std::string notice = menuColour("CCORAVISO", "N+/BG");
  // maxCol() + 1 - 21 places the mark at column 59 on an 80-column screen, the same column as
  // kMarkColumn.
  s.write(s.maxRow(), s.maxCol() + 1 - kMarkWidth, makerMark(), notice);
  rt::Value image = ui::saveWholeScreen();
  auto box = [&](int style) {
    if (facility().drawBox) facility().drawBox(6, 15, 18, 65, style);
    else ui::drawWindow(6, 15, 18, 65);
  };
  auto texts = [&](const char* textColour) {
    for (const AboutLine& l : aboutLines()) s.write(l.row, 17, centred(l.text, kAboutWidth), textColour);
    s.write(s.maxRow(), 1, " [Enter]=Continua ", notice);
  };
  // Shown with style 2 and "B/W" until a key, then redrawn with style 1 and "B+/W" for a
  // 0.2-second inkey before the screen is restored.
  box(2);
  texts("B/W");
  s.waitKey();
  box(1);
  texts("B+/W");
  s.inkey(0.2);
  ui::messageLine(" ");
  ui::restoreWholeScreen(image);
}

namespace {

using rt::arg;

rt::Value menuPrincRoutine(std::span<rt::Value> a) {
  MainScreenRequest r;
  if (arg(a, 0).isText()) r.title = arg(a, 0).text();
  r.menuLine = arg(a, 1).textOr("");
  // The about box is shown unless the third argument is a logical false.
  r.aboutBox = arg(a, 2).logicalOr(true);
  r.extraDrawing = arg(a, 3);
  paintMainScreen(r);
  return rt::Value();
}

const rt::RoutineRegistration kRegistration{
    {"MENUPRINC", menuPrincRoutine},
    {"VLMENUPRINC",
     [](std::span<rt::Value> a) {
       paintDesktopScreen(arg(a, 0).textOr(""), arg(a, 1).textOr(""), arg(a, 2).textOr(""));
       return rt::Value();
     }},
};

}  // namespace

}  // namespace menus
