// MSGEXP (information line) and MSGOPC (one-key prompt) on the bottom rows of the screen.
#include "lib/ui/colour_scheme.h"
#include "lib/ui/message_box.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/colour_kept.h"

namespace ui {
namespace {

// Writes the text on `row` so that it slides in from the left edge: the last k characters for
// k = 1..width. Each step is handed to the terminal like any other drawing, which paces it.
void slideIn(int row, const std::string& text, int width, scr::Attr attr) {
  // The row is blanked across the full width first, so cells the growing text has not reached yet
  // show blanks. Each step writes the last k characters at column 0. For "HI" and width 5 the
  // steps write "I", "HI", "HI", "HI", "HI", leaving "HI" at the left.
  scr::Screen& s = scr::screen();
  s.write(row, 0, std::string(static_cast<std::size_t>(std::max(width, 0)), ' '), attr);
  for (int k = 1; k <= width; ++k) {
    // Capping at the text's size keeps text.size() - take from wrapping below zero when the width
    // is longer than the text.
    std::size_t take = std::min(static_cast<std::size_t>(k), text.size());
    s.write(row, 0, text.substr(text.size() - take), attr);
  }
}

// PadL/PadR/PadC as the system's messages use them: a longer text keeps its first characters.
std::string fitted(const std::string& text, int width, const std::string& side, char fill) {
  // A negative width counts as zero. The text is cut to the width before padding. For example,
  // "ABCDEF" with width 4 and side "R" gives "ABCD".
  const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
  std::string cut = text.substr(0, std::min(text.size(), w));
  // Only "L" and "R" are recognised; any other side, empty included, centres.
  if (side == "L") return rt::padLeft(cut, w, fill);
  if (side == "R") return rt::padRight(cut, w, fill);
  return rt::padCentre(cut, w, fill);
}

}  // namespace

// Draws on one row, from column 0 across w cells, and always returns true.
bool messageLine(const std::string& text, std::optional<int> row, std::optional<int> width,
                 const std::string& fillSide, char fill, bool slide) {
  RT_FRAME("DUZAZERO", "MSGEXP");
  scr::Screen& s = scr::screen();
  scr::ColourKept colour;
  detail::ScreenDeviceGuard device;
  const int r = row.value_or(s.maxRow());
  // With no width given, the line stops 21 columns short of the right edge; for example, maxCol 79
  // gives 58 cells.
  const int w = width.value_or(s.maxCol() - 21);
  // CCORAVISO is only consulted with the colour scheme on; when it is off, or the entry is
  // missing, "N/BG" is used.
  std::optional<std::string> scheme = detail::colourSchemeOn() ? detail::schemeColour("CCORAVISO") : std::nullopt;
  const scr::Attr attr = scr::colourAttr(scheme.value_or("N/BG"));
  s.setColour(scr::pairText(attr));

  // The side is upper-cased, so "l" and "r" select as well.
  std::string line = fitted(text, w, rt::upper(fillSide), fill);
  if (slide && detail::networkName().empty()) {
    slideIn(r, rt::rtrim(line), w, attr);
  } else {
    s.write(r, 0, line, attr);
  }
  return true;
}

// Shows the text, optionally beeps, waits for a keyboard key and returns its code, putting the
// covered screen back by default.
int promptKey(const std::string& text, std::optional<int> row, bool beep, std::optional<int> width, bool restore) {
  RT_FRAME("DUZAZERO", "MSGOPC");
  scr::Screen& s = scr::screen();
  scr::ColourKept colour;
  detail::ScreenDeviceGuard device;
  detail::CursorGuard cursor(scr::CursorShape::None);
  const int r = row.value_or(s.maxRow());
  const int w = width.value_or(s.maxCol() - 21);
  const scr::Attr attr = detail::colourSchemeOn() ? s.standardAttr() : scr::colourAttr("N/W");

  // The text is padded to w and then trimmed of trailing blanks again, so slideIn ends with the
  // text at the left; the else branch blanks the row itself.
  std::string line = rt::rtrim(rt::padRight(text, static_cast<std::size_t>(std::max(w, 0))));
  // Saves rows r to the bottom and columns 0 to w before anything is drawn, so the restore below
  // covers what the prompt overwrote.
  const std::string saved = s.saveRegion(r, 0, s.maxRow(), w);
  if (detail::networkName().empty() && detail::flagOn("LROLAGEM")) {
    slideIn(r, line, w, attr);
  } else {
    if (w > 0) s.write(r, 0, std::string(static_cast<std::size_t>(w), ' '), attr);
    s.write(r, 0, line, attr);
  }
  if (beep) s.tone(500, 1.0 / 18.2);
  // Keys typed before the prompt appeared are discarded, so they cannot answer it.
  s.clearKeys();
  // The keyboard mask keeps mouse events from answering the prompt.
  const int key = s.inkey(0.0, scr::mask::kKeyboard);
  if (restore) s.restoreRegion(r, 0, s.maxRow(), w, saved);
  return key;
}

namespace {

// A non-number, nil included, gives nullopt, so messageLine and promptKey pick their own row or
// width.
std::optional<int> optionalInt(const rt::Value& v) {
  if (v.isNumber()) return static_cast<int>(v.asInt());
  return std::nullopt;
}

rt::Value msgExpRoutine(std::span<rt::Value> args) {
  // An empty fill argument falls back to a blank; only its first character is used.
  std::string fill = rt::arg(args, 4).textOr(" ");
  // Argument order: text, row, width, side (default "R"), fill, slide.
  return messageLine(rt::arg(args, 0).textOr(""), optionalInt(rt::arg(args, 1)), optionalInt(rt::arg(args, 2)),
                     rt::arg(args, 3).textOr("R"), fill.empty() ? ' ' : fill[0], rt::arg(args, 5).logicalOr(false));
}

rt::Value msgOpcRoutine(std::span<rt::Value> args) {
  // Argument order: text, row, beep (default on), width, restore (default on).
  return promptKey(rt::arg(args, 0).textOr(""), optionalInt(rt::arg(args, 1)), rt::arg(args, 2).logicalOr(true),
                   optionalInt(rt::arg(args, 3)), rt::arg(args, 4).logicalOr(true));
}

const rt::RoutineRegistration kRegistration{{"MSGEXP", msgExpRoutine}, {"MSGOPC", msgOpcRoutine}};

}  // namespace
}  // namespace ui
