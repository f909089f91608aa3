// MSG_BOX: the centred please-wait box, opened with a message and closed with its token.
//
// The open-box registry _ID_MSG keeps, for every box opened in this run, its token, its
// rectangle including the shadow (top, left, bottom + 1, right + 1) and the cells it covered.
// Closing a box restores those cells and leaves the entry in place, so the registry only grows
// and a token stays valid until the end of the run.
#include <cmath>

#include "lib/ui/colour_scheme.h"
#include "lib/ui/message_box.h"
#include "platform/os/system_info.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/colour_kept.h"

namespace ui {
namespace {

constexpr int kMinBoxWidth = 40;

struct OpenBox {
  BoxToken token;
  int top;
  int left;
  int bottomPlus1;
  int rightPlus1;
  std::string saved;
};

std::vector<OpenBox>& registry() {
  static std::vector<OpenBox> boxes;
  return boxes;
}

const OpenBox* findBox(BoxToken token) {
  for (const OpenBox& box : registry()) {
    if (box.token == token) return &box;
  }
  return nullptr;
}

// A token not in use yet (a repeated token would make the later box unreachable).
BoxToken newToken() {
  BoxToken token;
  do {
    token = os::randomInt(1, 999999);
  } while (findBox(token));
  return token;
}

// The box colour: the given colour's first pair; else CCORJAN; else the current standard colour
// with foreground and background swapped.
std::string boxColour(const std::string& given) {
  if (!given.empty()) return scr::pairText(scr::colourAttr(given));
  if (auto c = detail::schemeColour("CCORJAN")) return scr::pairText(scr::colourAttr(*c));
  return scr::pairText(scr::swapped(scr::screen().standardAttr()));
}

// Waits as MSG_BOX's wait argument asks: 0 for a key; n seconds during which keys are taken and
// dropped without ending the pause.
void waitAfterDrawing(double seconds) {
  scr::Screen& s = scr::screen();
  if (seconds <= 0) {
    s.inkey(0.0);
    return;
  }
  const std::int64_t deadline = s.backend().nowMs() + static_cast<std::int64_t>(seconds * 1000);
  for (std::int64_t now = s.backend().nowMs(); now < deadline; now = s.backend().nowMs()) {
    s.inkey(static_cast<double>(deadline - now) / 1000.0);
  }
}

// Draws the box of a message and returns the rectangle and saved cells (token left 0).
OpenBox drawBox(const rt::Value& message, const MessageBoxRequest& request) {
  scr::Screen& s = scr::screen();
  const int maxRow = s.maxRow();
  const int maxCol = s.maxCol();
  const std::string text = detail::messageText(message, "\r\n");
  // Lines are counted wrapped two columns short of the screen, but shown wrapped at its full
  // width: a 78-character line takes two rows and is shown whole on the first.
  const int n = static_cast<int>(rt::memoLines(text, maxCol - 2, 4, false).size());
  const std::vector<std::string> shown = rt::memoLines(text, maxCol, 4, false);
  int w = kMinBoxWidth;
  for (const std::string& line : shown) w = std::max(w, static_cast<int>(rt::alltrim(line).size()));

  // Positions are worked out with halves and truncated toward zero where used; all of one box
  // derive from the same bases, so the box stays consistent.
  const double topBase = request.top ? *request.top : maxRow / 2.0 - n / 2.0 - 2;
  const double leftBase = (maxCol - w) / 2.0 - 1;
  auto at = [](double v) { return static_cast<int>(std::trunc(v)); };
  OpenBox box{0, at(topBase), at(leftBase), at(topBase + n + 1) + 1, at(leftBase + w + 2) + 1, ""};
  const int bottom = box.bottomPlus1 - 1;
  const int right = box.rightPlus1 - 1;

  s.setColour(boxColour(request.colour));
  box.saved = s.saveRegion(box.top, box.left, box.bottomPlus1, box.rightPlus1);
  scr::DrawBatch batch(s);
  WindowRequest window;
  if (!request.title.empty()) window.title = request.title;
  window.titleStyle = kTitleTopCentre;
  window.colour = s.colour();
  window.shadow = request.shadow;
  drawWindow(box.top, box.left, bottom, right, window);
  for (int i = 1; i <= n; ++i) {
    std::string line = i <= static_cast<int>(shown.size()) ? rt::alltrim(shown[i - 1]) : "";
    s.write(at(topBase + i), at(leftBase + 2), rt::padCentre(line, static_cast<std::size_t>(w)), s.standardAttr());
  }
  return box;
}

}  // namespace

bool closeMessageBox(BoxToken token) {
  RT_FRAME("DUZAZERO", "MSG_BOX");
  const OpenBox* box = findBox(token);
  if (!box) return false;
  scr::screen().restoreRegion(box->top, box->left, box->bottomPlus1, box->rightPlus1, box->saved);
  return true;
}

BoxToken openMessageBox(const rt::Value& message, const MessageBoxRequest& request) {
  RT_FRAME("DUZAZERO", "MSG_BOX");
  scr::ColourKept colour;
  OpenBox box = drawBox(message, request);
  box.token = newToken();
  const BoxToken token = box.token;
  registry().push_back(std::move(box));
  if (request.waitSeconds) waitAfterDrawing(*request.waitSeconds);
  return token;
}

rt::Value messageBoxRoutine(const rt::Value& messageOrToken, const MessageBoxRequest& request) {
  RT_FRAME("DUZAZERO", "MSG_BOX");
  if (messageOrToken.isNil()) return {};
  if (messageOrToken.isNumber()) {
    if (closeMessageBox(messageOrToken.asInt())) return {};
    // A number that was never a token is shown as a message, not registered, and returned.
    scr::ColourKept colour;
    drawBox(messageOrToken, request);
    if (request.waitSeconds) waitAfterDrawing(*request.waitSeconds);
    return messageOrToken;
  }
  return rt::Value(openMessageBox(messageOrToken, request));
}

namespace {

rt::Value msgBoxRoutine(std::span<rt::Value> args) {
  MessageBoxRequest request;
  request.colour = rt::arg(args, 1).textOr("");
  if (rt::arg(args, 2).isNumber()) request.top = static_cast<int>(rt::arg(args, 2).asInt());
  if (rt::arg(args, 3).isNumber()) request.waitSeconds = rt::arg(args, 3).asDouble();
  request.title = rt::arg(args, 4).textOr("");
  if (rt::arg(args, 5).isLogical()) request.shadow = rt::arg(args, 5).logical();
  return messageBoxRoutine(rt::arg(args, 0), request);
}

const rt::RoutineRegistration kRegistration{{"MSG_BOX", msgBoxRoutine}};

}  // namespace
}  // namespace ui
