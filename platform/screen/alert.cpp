// The alert box: message lines, a row of buttons, chosen by arrows and Enter or a button's
// first letter; Esc or the time-out give 0. It restores what it covered.
#include <algorithm>
#include <cmath>

#include "platform/runtime/text.h"
#include "platform/screen/screen_impl.h"

namespace scr {

namespace {

// Lines are wrapped at this width before the box is sized.
constexpr int kMaxTextWidth = 60;  // message lines wrap at this width
constexpr int kButtonGap = 3;      // blanks between two buttons
constexpr std::string_view kDefaultColours = "W+/R,W+/B";

// A ";" starts a new line, and each line is trimmed. An empty message still yields one empty line
// so the box has a text row. Lines beyond kRows - 4 are dropped, because the box adds two frame
// rows, a blank row and the button row.
std::vector<std::string> messageLines(std::string_view message) {
  std::string text = rt::replaceAll(message, ";", "\r\n");
  std::vector<std::string> lines;
  for (auto& line : rt::memoLines(text, kMaxTextWidth, 4, false)) lines.push_back(rt::alltrim(line));
  if (lines.empty()) lines.emplace_back();
  int maxLines = kRows - 4;
  if (static_cast<int>(lines.size()) > maxLines) lines.resize(static_cast<std::size_t>(maxLines));
  return lines;
}

}  // namespace

int Screen::alert(std::string_view message, const std::vector<std::string>& buttonsIn, std::string_view colour,
                  double timeoutSeconds) {
  std::vector<std::string> buttons;
  // Each button is trimmed and cut to kCols - 8 characters. An empty list gets a single "Ok".
  for (const auto& b : buttonsIn) buttons.push_back(rt::alltrim(b).substr(0, kCols - 8));
  if (buttons.empty()) buttons.emplace_back("Ok");

  // Parts missing from a given colour string are filled from the default scheme.
  ColourSet scheme = parseColours(colour.empty() ? kDefaultColours : colour, parseColours(kDefaultColours));
  Attr normal = scheme.standard;
  Attr high = scheme.enhanced;
  // When only one colour is given, the highlight is that colour swapped.
  if (!colour.empty() && colour.find(',') == std::string_view::npos) high = swapped(normal);

  std::vector<std::string> lines = messageLines(message);
  // Buttons that do not fit one row are cut down to what fits.
  int buttonsWidth = 0;
  // Each button has a blank on each side, plus the gaps between buttons. "Sim" and a
  // three-character second button take 5 + 5 + 3 = 13 columns.
  for (const auto& b : buttons) buttonsWidth += static_cast<int>(b.size()) + 2;
  buttonsWidth += kButtonGap * (static_cast<int>(buttons.size()) - 1);
  int textWidth = 0;
  for (const auto& l : lines) textWidth = std::max(textWidth, static_cast<int>(l.size()));
  // The inner width is capped at kCols - 4 so the frame and its two margin columns stay on screen.
  int inner = std::min(std::max(textWidth, buttonsWidth), kCols - 4);
  int width = inner + 4;
  int height = static_cast<int>(lines.size()) + 4;
  int top = (kRows - height) / 2;
  int left = (kCols - width) / 2;
  int bottom = top + height - 1;
  int right = left + width - 1;
  int buttonRow = bottom - 1;

  // The covered area is saved before any drawing and restored before returning.
  std::string saved = saveRegion(top, left, bottom, right);
  CursorShape previousCursor = setCursor(CursorShape::None);
  impl_->waitingFor = rt::replaceAll(message, ";", " / ");

  // Where each button starts, centred as a group.
  std::vector<int> starts;
  // The group starts half the spare inner room to the right. With inner 22 and buttons 13, that is
  // left + 2 + 4.
  int x = left + 2 + std::max(0, (inner - buttonsWidth) / 2);
  for (const auto& b : buttons) {
    starts.push_back(x);
    x += static_cast<int>(b.size()) + 2 + kButtonGap;
  }

  // Redrawn on every key, so only the selected button shows in the highlight colour.
  auto drawButtons = [&](int selected) {
    DrawBatch batch(*this);
    for (std::size_t i = 0; i < buttons.size(); ++i)
      drawText(buttonRow, starts[i], " " + buttons[i] + " ", static_cast<int>(i) == selected ? high : normal);
  };

  {
    DrawBatch batch(*this);
    box(top, left, bottom, right, kSingleFrame, normal, ' ');
    for (std::size_t i = 0; i < lines.size(); ++i)
      drawText(top + 1 + static_cast<int>(i), left + 2, rt::padCentre(lines[i], static_cast<std::size_t>(inner)), normal);
  }

  std::optional<std::int64_t> deadline;
  // The deadline is absolute time on the backend clock. With no time-out it stays empty and the
  // wait has no limit.
  if (timeoutSeconds > 0) deadline = backend_->nowMs() + static_cast<std::int64_t>(std::llround(timeoutSeconds * 1000));
  int count = static_cast<int>(buttons.size());
  int selected = 0;
  int result = 0;
  for (;;) {
    drawButtons(selected);
    int k = takeKey(deadline, mask::kKeyboard, true);
    // A 0 key with a deadline means the time ran out, and result stays 0.
    if (k == 0 && deadline) break;  // time-out
    lastKey_ = k;
    if (k == key::kEsc) break;
    if (k == key::kEnter) {
      result = selected + 1;
      break;
    }
    // Moves wrap with modulo, so Left from the first button goes to the last.
    if (k == key::kRight || k == key::kTab || k == key::kDown) selected = (selected + 1) % count;
    else if (k == key::kLeft || k == key::kShiftTab || k == key::kUp) selected = (selected + count - 1) % count;
    else if (k == key::kHome) selected = 0;
    else if (k == key::kEnd) selected = count - 1;
    else if (k > 32 && k < 256) {
      char typed = rt::upperChar(static_cast<char>(k));
      auto it = std::find_if(buttons.begin(), buttons.end(),
                             [&](const std::string& b) { return !b.empty() && rt::upperChar(b[0]) == typed; });
      if (it != buttons.end()) {
        result = static_cast<int>(it - buttons.begin()) + 1;
        break;
      }
    }
  }

  impl_->waitingFor.clear();
  restoreRegion(top, left, bottom, right, saved);
  setCursor(previousCursor);
  return result;
}

}  // namespace scr
