// PROGBAR: the 40-cell progress bar with its percentage, message and remaining time.
//
//   row       ┌───────Processando, Aguarde... 50%───────┐   message centred in 39 cells of "─"
//   row + 1   │████████████████████░░░░░░░░░░░░░░░░░░░░│   f = whole part of p / 2.5 cells of "█"
//   row + 2   └────Tempo restante: 2 Minutos───────────┘   only with a start time and a message
//             column                                column + 41
//
// Long loops call it for every record; it draws only when something visible changes: below
// 2 %, from 99 %, at whole percentages and at halves; it looks at the keyboard on the first
// step, when it draws, and otherwise every 100 ms.
#include <cmath>

#include "lib/text/time_left.h"
#include "lib/ui/colour_scheme.h"
#include "lib/ui/message_box.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/number.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/colour_kept.h"
#include "platform/tablestore/table_store.h"

namespace ui {
namespace {

constexpr int kBarCells = 40;
constexpr char kTrackChar = '\xB0';  // ░
constexpr char kBarChar = '\xDB';    // █
constexpr char kEdgeChar = '\xC4';   // ─
// A loop calls the bar for every record: the keyboard is looked at on its first step, when the
// bar is drawn, and otherwise once this much time has passed (by the screen's clock), so a key
// costs nothing per record and an Esc is still answered at once to the eye.
constexpr std::int64_t kKeyPollMs = 100;

// Whether this call looks at the keyboard. The clock is the backend's, which tests step
// themselves; a clock that went back (another backend) starts again.
bool keyPollDue(scr::Screen& s, const ProgressRequest& request, bool draws) {
  static std::int64_t lastPoll = 0;
  static bool polled = false;
  const std::int64_t now = s.backend().nowMs();
  const bool firstStep = request.current && *request.current <= 1;
  if (!firstStep && !draws && polled && now >= lastPoll && now - lastPoll < kKeyPollMs) return false;
  polled = true;
  lastPoll = now;
  return true;
}

HostWindowDrawer& hostWindow() {
  static HostWindowDrawer drawer;
  return drawer;
}

// The text centred in `width` cells filled with "─", a longer text cut to its first cells.
std::string onEdge(const std::string& text, int width) {
  return rt::padCentre(text.substr(0, std::min<std::size_t>(text.size(), width)), width, kEdgeChar);
}

// The current work area's record position and count (PROGBAR's defaults): the record number,
// or under an active order the record's position in that order.
long long currentPosition() {
  ts::WorkArea* area = ts::store().currentArea();
  if (!area) return 0;
  return area->order() > 0 ? static_cast<long long>(area->keyNo()) : area->recNo();
}
long long currentCount() {
  ts::WorkArea* area = ts::store().currentArea();
  return area ? area->recCount() : 0;
}

}  // namespace

double progressPercent(long long current, long long total) {
  if (total == 0) return 0;
  return rt::roundHalfAway(static_cast<double>(current) / static_cast<double>(total) * 100.0, 2);
}

bool progressDraws(double p) {
  const double fraction = p - std::floor(p);
  const bool whole = std::fabs(fraction) < 1e-9 || std::fabs(fraction - 1) < 1e-9;
  const bool half = std::fabs(fraction - 0.5) < 1e-9;
  return p < 2 || p >= 99 || whole || half;
}

void setProgressWindowFacility(HostWindowDrawer drawer) { hostWindow() = std::move(drawer); }

bool progressBar(const ProgressRequest& request) {
  RT_FRAME("DUZAZERO", "PROGBAR");
  scr::Screen& s = scr::screen();
  detail::CursorGuard cursor(scr::CursorShape::None);
  bool goOn = true;

  const long long current = request.current ? *request.current : currentPosition();
  const long long total = request.total ? *request.total : currentCount();
  const double p = progressPercent(current, total);
  const bool draws = progressDraws(p);

  if (request.cancellable && keyPollDue(s, request, draws) && s.inkey() == scr::key::kEsc) {
    goOn = s.alert("Atenção !;Cancela o procedimento ?"_cp850.str(), {"Sim", "Não"_cp850.str()}) != 1;
  }
  if (!goOn || !draws) return goOn;

  scr::ColourKept colour;
  detail::ScreenDeviceGuard device;
  const int row = request.row ? *request.row : static_cast<int>(s.maxRow() / 2.0 - 3);
  const int col = request.column;
  const int filled = std::clamp(static_cast<int>(p / 2.5), 0, kBarCells);
  const std::string percent = rt::padLeft(std::to_string(static_cast<long long>(p)), 3);

  std::string remaining;
  if (request.startSeconds) {
    remaining = "Tempo restante: " + text::estimateTimeLeft(*request.startSeconds, static_cast<double>(current),
                                                              static_cast<double>(total));
  }
  std::string message;
  if (request.message) {
    message = *request.message;
  } else if (!remaining.empty()) {
    message = remaining;
    remaining.clear();  // shown as the message, not on a line of its own
  } else {
    message = "Processando, Aguarde...";
  }

  auto jan = detail::schemeColour("CCORJAN");
  auto barra = detail::schemeColour("CCORBARRA");
  const scr::Attr trackAttr = scr::colourAttr(jan.value_or("N/W"));
  const scr::Attr barAttr = scr::colourAttr(barra.value_or("W/N"));

  scr::DrawBatch batch(s);
  if (hostWindow()) {
    // The host's own window: coloured blanks for the bar, the percentage in the bar.
    hostWindow()(row - 1, col - 1, row + 2, col + 42);
    const scr::Attr emptyAttr = scr::colourAttr("GR*+/B*");
    const scr::Attr fullAttr = scr::colourAttr("B/GR*");
    s.write(row + 1, 20, std::string(kBarCells, ' '), emptyAttr);
    s.write(row - 1, 19, rt::padCentre(message, 43), scr::colourAttr("W+/B"));
    s.write(row + 1, 20, std::string(filled, ' '), fullAttr);
    const std::string digits = percent + "%";
    const int reach[] = {20, 20, 21, 22};
    for (int i = 0; i < 4; ++i) {
      s.write(row + 1, 38 + i, digits.substr(i, 1), filled >= reach[i] ? fullAttr : emptyAttr);
    }
    if (!remaining.empty()) s.write(row + 2, col + 1, onEdge(remaining, 39), trackAttr);
    return goOn;
  }

  WindowRequest window;
  window.titleStyle = kTitleTopCentre;
  drawWindow(row, col, row + 2, col + 41, window);
  s.write(row + 1, col + 1, std::string(kBarCells, kTrackChar), trackAttr);
  s.write(row, col + 1, onEdge(message + percent + "%", 39), trackAttr);
  if (!remaining.empty()) s.write(row + 2, col + 1, onEdge(remaining, 39), trackAttr);
  if (filled > 0) s.write(row + 1, col + 1, std::string(filled, kBarChar), barAttr);
  return goOn;
}

namespace {

rt::Value progBarRoutine(std::span<rt::Value> args) {
  ProgressRequest request;
  if (rt::arg(args, 0).isNumber()) request.current = rt::arg(args, 0).asInt();
  if (rt::arg(args, 1).isNumber()) request.total = rt::arg(args, 1).asInt();
  if (rt::arg(args, 2).isText()) request.message = rt::arg(args, 2).text();
  if (rt::arg(args, 3).isNumber()) request.row = static_cast<int>(rt::arg(args, 3).asInt());
  request.column = static_cast<int>(rt::arg(args, 4).intOr(19));
  request.cancellable = rt::arg(args, 5).logicalOr(false);
  if (rt::arg(args, 6).isNumber()) request.startSeconds = rt::arg(args, 6).asDouble();
  return progressBar(request);
}

const rt::RoutineRegistration kRegistration{{"PROGBAR", progBarRoutine}};

}  // namespace
}  // namespace ui
