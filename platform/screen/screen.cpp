// The screen model: cells, colours, cursor, batching and console output on the screen.
// The keyboard lives in keyboard.cpp, the alert box in alert.cpp, the output devices and the
// printer channel in devices.cpp.
#include "platform/screen/screen.h"

#include <algorithm>

#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/screen/keyboard_state.h"
#include "platform/screen/screen_impl.h"

namespace scr {

namespace {

// Holds the process's single screen. It stays empty until screen() or useScreenBackend() creates
// it, and screenStarted() tests it.
std::unique_ptr<Screen>& theScreen() {
  static std::unique_ptr<Screen> s;
  return s;
}

}  // namespace

Screen::Screen(std::unique_ptr<Backend> backend) : impl_(std::make_unique<Impl>()) { reset(std::move(backend)); }

Screen::~Screen() { close(); }

void Screen::reset(std::unique_ptr<Backend> backend) {
  // Before the new backend is installed, the current one is closed (last changes shown, printer
  // target and extra file closed). The constructor has no backend yet and skips this.
  if (backend_) close();
  backend_ = std::move(backend);
  // A fresh Impl drops the queued keys, the caches and the closed and suspended counts, so a
  // screen closed earlier works again with the new backend.
  impl_ = std::make_unique<Impl>();
  impl_->decoder.setEscapePrefixesAlt(backend_->escapePrefixesAlt());
  setLastKeyModifiers(0);  // no key read from this device yet
  resetState();
}

void Screen::resetState() {
  // Bumping cellsVersion stops drawText() from skipping a repeated text that was last drawn on the
  // old grid.
  cells_.assign(static_cast<std::size_t>(kRows * kCols), Cell{});
  ++impl_->cellsVersion;
  // Every row is marked dirty so the first refresh sends the whole blank grid to the backend.
  dirty_.assign(kRows, true);
  anyDirty_ = true;
  colours_ = ColourSet{};
  rt::settings().set(rt::SetId::Color, rt::Value(colourText(colours_)));
  cursorRow_ = cursorCol_ = 0;
  cursor_ = CursorShape::Normal;
  drawDepth_ = 0;
  // Putting the last present far in the past makes the first clock check in maybeRefresh() refresh
  // at once.
  lastPresent_ = -1'000'000;
  lastKey_ = 0;
  printRow_ = printCol_ = 0;
  title_.clear();
  rt::settings().set(rt::SetId::Device, rt::Value("SCREEN"));
  rt::settings().set(rt::SetId::Console, rt::Value(true));
  rt::settings().set(rt::SetId::Printer, rt::Value(false));
  rt::settings().set(rt::SetId::PrintFile, rt::Value(""));
  rt::settings().set(rt::SetId::Extra, rt::Value(false));
  rt::settings().set(rt::SetId::ExtraFile, rt::Value(""));
  rt::settings().set(rt::SetId::EventMask, rt::Value(mask::kKeyboard));
}

void Screen::suspend() {
  if (!backend_ || impl_->closed) return;
  // The post-increment lets only the first of nested calls (0 to 1) flush and hand over the
  // terminal. Later calls only count.
  if (impl_->suspended++ > 0) return;
  refresh();
  backend_->suspend();
}

void Screen::resume() {
  // A resume() without a matching suspend() is ignored. Only the call that brings the count back
  // to 0 takes the terminal back.
  if (!backend_ || impl_->closed || impl_->suspended == 0) return;
  if (--impl_->suspended > 0) return;
  backend_->resume();
  // All rows are marked dirty because the program that ran may have drawn over the terminal.
  std::fill(dirty_.begin(), dirty_.end(), true);
  anyDirty_ = true;
  refresh();
}

// The closing statuses are ignored. Setting the closed flag makes a second close() do nothing.
void Screen::close() {
  if (!backend_ || impl_->closed) return;
  refresh();
  (void)closePrinterTarget();
  (void)impl_->extraFile.close();
  backend_->close();
  impl_->closed = true;
}

// ---- Cells ------------------------------------------------------------------------------

Cell Screen::cell(int row, int col) const {
  // Reading outside the grid gives a default Cell, not an error.
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return Cell{};
  return cells_[static_cast<std::size_t>(row * kCols + col)];
}

void Screen::putCell(int row, int col, Cell c) {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return;
  auto& target = cells_[static_cast<std::size_t>(row * kCols + col)];
  // Writing the same cell again neither marks its row nor triggers a refresh.
  if (target == c) return;
  target = c;
  markRow(row);
  maybeRefresh();
}

std::string Screen::rowText(int row) const {
  std::string s;
  if (row < 0 || row >= kRows) return s;
  s.reserve(kCols);
  // Only the characters are collected; the attributes are dropped. A row outside the grid gives an
  // empty text.
  for (int c = 0; c < kCols; ++c) s += cells_[static_cast<std::size_t>(row * kCols + c)].ch;
  return s;
}

std::string Screen::screenText() const {
  std::string s;
  // Reserves 25 × (80 + 2) = 2050 bytes: each row plus its CR LF.
  s.reserve(kRows * (kCols + 2));
  for (int r = 0; r < kRows; ++r) {
    s += rowText(r);
    s += "\r\n";
  }
  return s;
}

// Every real change bumps cellsVersion, which stops drawText() from skipping a repeat. The row is
// not range-checked, so callers must pass 0..kRows-1.
void Screen::markRow(int row) {
  ++impl_->cellsVersion;
  dirty_[static_cast<std::size_t>(row)] = true;
  anyDirty_ = true;
}

// ---- Colours ----------------------------------------------------------------------------

std::string Screen::colour() const { return colourText(colours_); }

std::string Screen::setColour(std::string_view colours) {
  std::string previous = colour();
  // An empty or all-blank text restores the default colours. Any other text is parsed over the
  // current set, so pairs it leaves empty keep their slot.
  colours_ = rt::alltrim(colours).empty() ? ColourSet{} : parseColours(colours, colours_);
  rt::settings().set(rt::SetId::Color, rt::Value(colour()));
  return previous;
}

// ---- Drawing ----------------------------------------------------------------------------

void Screen::drawText(int row, int col, std::string_view text, Attr attr) {
  Impl::LastText& last = impl_->lastText;
  // "again" means the same text, place and attribute as the last call, with no cell changed since.
  // The copy is then skipped, but the cursor still moves.
  const bool again = last.version == impl_->cellsVersion && last.row == row && last.col == col &&
                     last.attr == attr && last.text == text;
  // On a row outside the grid the cells and the cache stay untouched, but the cursor is still set
  // below.
  if (!again && row >= 0 && row < kRows) {
    // The visible part of the text: columns [start, end).
    int start = std::max(col, 0);
    // Adding in long long keeps a column near the int limit plus a long text from overflowing.
    long long endLong = static_cast<long long>(col) + static_cast<long long>(text.size());
    int end = static_cast<int>(std::min<long long>(endLong, kCols));
    // For col -3 and "hello", start is 0, end is 2, and t begins at offset 3, so "lo" lands in
    // columns 0 and 1. For col 78 only "he" is written.
    if (start < end) {
      Cell* cells = &cells_[static_cast<std::size_t>(row * kCols)];
      const char* t = text.data() + (start - col);
      bool changed = false;
      for (int c = start; c < end; ++c, ++t) {
        if (cells[c].ch != *t || cells[c].attr != attr) {
          cells[c].ch = *t;
          cells[c].attr = attr;
          changed = true;
        }
      }
      // The row is marked only on a real change, so the cached version taken after this matches
      // the grid as it now stands.
      if (changed) markRow(row);
    }
    last.row = row, last.col = col, last.attr = attr, last.text.assign(text);
    last.version = impl_->cellsVersion;
  }
  cursorRow_ = row;
  // The cursor column is capped at kCols, one past the last column. Writing "hello" at column 78
  // leaves it at 80. refresh() clamps it when the cursor is shown.
  cursorCol_ = static_cast<int>(std::min<long long>(static_cast<long long>(col) + static_cast<long long>(text.size()), kCols));
  maybeRefresh();
}

void Screen::write(int row, int col, std::string_view text) { drawText(row, col, text, colours_.standard); }

void Screen::write(int row, int col, std::string_view text, std::string_view colour) {
  // Progress lines repeat one colour string per record: parse it once.
  if (colour != impl_->lastColourText || colours_.standard != impl_->lastColourBase) {
    impl_->lastColourText = std::string(colour);
    impl_->lastColourBase = colours_.standard;
    impl_->lastColourAttr = colourAttr(colour, colours_.standard);
  }
  drawText(row, col, text, impl_->lastColourAttr);
}

void Screen::write(int row, int col, std::string_view text, Attr attr) { drawText(row, col, text, attr); }

void Screen::writeAtCursor(std::string_view text, Attr attr) { drawText(cursorRow_, cursorCol_, text, attr); }

void Screen::box(int top, int left, int bottom, int right, std::string_view frame, Attr attr,
                 std::optional<char> fill) {
  // Corners may come in any order: top 10 with bottom 5 draws rows 5 to 10.
  if (top > bottom) std::swap(top, bottom);
  if (left > right) std::swap(left, right);
  // A frame character missing from a short frame string draws as a blank.
  auto frameChar = [&](std::size_t i) { return i < frame.size() ? frame[i] : ' '; };
  // An explicit fill wins over the frame's 9th character.
  if (!fill && frame.size() >= 9) fill = frame[8];
  // Inside the batch nothing is presented halfway. Once the batch ends, at return, maybeRefresh()
  // runs.
  DrawBatch batch(*this);
  auto put = [&](int r, int c, char ch) {
    if (r < 0 || r >= kRows || c < 0 || c >= kCols) return;
    auto& cell = cells_[static_cast<std::size_t>(r * kCols + c)];
    Cell n{ch, attr};
    if (cell != n) {
      cell = n;
      markRow(r);
    }
  };
  // A box one row high uses only the top character (index 1), and one a column wide uses only the
  // right side (index 3). A single cell falls in the first case.
  if (top == bottom) {
    for (int c = left; c <= right; ++c) put(top, c, frameChar(1));
  } else if (left == right) {
    for (int r = top; r <= bottom; ++r) put(r, left, frameChar(3));
  } else {
    // Frame indexes run 0 top-left, 1 top, 2 top-right, 3 right, 4 bottom-right, 5 bottom, 6
    // bottom-left, 7 left.
    put(top, left, frameChar(0));
    put(top, right, frameChar(2));
    put(bottom, right, frameChar(4));
    put(bottom, left, frameChar(6));
    for (int c = left + 1; c < right; ++c) {
      put(top, c, frameChar(1));
      put(bottom, c, frameChar(5));
    }
    for (int r = top + 1; r < bottom; ++r) {
      put(r, right, frameChar(3));
      put(r, left, frameChar(7));
      if (fill)
        for (int c = left + 1; c < right; ++c) put(r, c, *fill);
    }
  }
  // The cursor is left just inside the top-left corner, even when that lies off the grid.
  cursorRow_ = top + 1;
  cursorCol_ = left + 1;
}

void Screen::clear(int top, int left, int bottom, int right, std::optional<Attr> attr) {
  Attr a = attr ? *attr : colours_.standard;
  // The region is clipped to the grid. When nothing of it is left, the loops do nothing. The
  // cursor does not move.
  top = std::max(top, 0), left = std::max(left, 0);
  bottom = std::min(bottom, kRows - 1), right = std::min(right, kCols - 1);
  for (int r = top; r <= bottom; ++r) {
    bool changed = false;
    for (int c = left; c <= right; ++c) {
      auto& cell = cells_[static_cast<std::size_t>(r * kCols + c)];
      if (cell != Cell{' ', a}) cell = Cell{' ', a}, changed = true;
    }
    if (changed) markRow(r);
  }
  maybeRefresh();
}

void Screen::clearScreen() {
  clear(0, 0, kRows - 1, kCols - 1);
  cursorRow_ = cursorCol_ = 0;
}

void Screen::scroll(int top, int left, int bottom, int right, int rows, int cols) {
  top = std::max(top, 0), left = std::max(left, 0);
  bottom = std::min(bottom, kRows - 1), right = std::min(right, kCols - 1);
  if (top > bottom || left > right) return;
  int height = bottom - top + 1, width = right - left + 1;
  // A shift of 0 rows and 0 columns clears the region instead of moving anything.
  if (rows == 0 && cols == 0) {
    clear(top, left, bottom, right);
    return;
  }
  // The region is copied first because source and destination cells overlap.
  std::vector<Cell> copy;
  copy.reserve(static_cast<std::size_t>(height * width));
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) copy.push_back(cells_[static_cast<std::size_t>(r * kCols + c)]);
  Cell blank{' ', colours_.standard};
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      int sr = r + rows, sc = c + cols;
      // With rows = 1, row r takes source row r+1, and the last row's source falls outside, so it
      // is blanked. With rows = -1, row 0 is blanked. A shift of the full height or more blanks
      // everything.
      Cell v = (sr >= 0 && sr < height && sc >= 0 && sc < width) ? copy[static_cast<std::size_t>(sr * width + sc)] : blank;
      cells_[static_cast<std::size_t>((top + r) * kCols + left + c)] = v;
    }
    // Every row of the region is marked, even when its contents came out the same.
    markRow(top + r);
  }
  maybeRefresh();
}

void Screen::recolour(int top, int left, int bottom, int right, Attr attr) {
  top = std::max(top, 0), left = std::max(left, 0);
  bottom = std::min(bottom, kRows - 1), right = std::min(right, kCols - 1);
  for (int r = top; r <= bottom; ++r) {
    bool changed = false;
    for (int c = left; c <= right; ++c) {
      auto& cell = cells_[static_cast<std::size_t>(r * kCols + c)];
      // Only the attribute is compared and changed; the characters stay.
      if (cell.attr != attr) cell.attr = attr, changed = true;
    }
    if (changed) markRow(r);
  }
  maybeRefresh();
}

// ---- Saving and restoring ---------------------------------------------------------------

std::string Screen::saveRegion(int top, int left, int bottom, int right) const {
  top = std::max(top, 0), left = std::max(left, 0);
  bottom = std::min(bottom, kRows - 1), right = std::min(right, kCols - 1);
  std::string out;
  // A region that is empty after clipping gives an empty text.
  if (top > bottom || left > right) return out;
  // Two bytes per cell, so a 2 × 3 region gives 12 bytes.
  out.reserve(static_cast<std::size_t>((bottom - top + 1) * (right - left + 1) * 2));
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      const Cell& cell = cells_[static_cast<std::size_t>(r * kCols + c)];
      out += cell.ch;
      out += static_cast<char>(cell.attr);
    }
  return out;
}

void Screen::restoreRegion(int top, int left, int bottom, int right, std::string_view saved) {
  top = std::max(top, 0), left = std::max(left, 0);
  bottom = std::min(bottom, kRows - 1), right = std::min(right, kCols - 1);
  std::size_t i = 0;
  for (int r = top; r <= bottom; ++r) {
    bool changed = false;
    for (int c = left; c <= right; ++c, i += 2) {
      // A short value ends the row here. i no longer advances, so every later row breaks at once
      // and its cells keep their contents. Bytes beyond the rectangle are ignored.
      if (i + 1 >= saved.size()) break;
      Cell n{saved[i], static_cast<Attr>(saved[i + 1])};
      auto& cell = cells_[static_cast<std::size_t>(r * kCols + c)];
      if (cell != n) cell = n, changed = true;
    }
    if (changed) markRow(r);
  }
  maybeRefresh();
}

// ---- Cursor -----------------------------------------------------------------------------

void Screen::setPos(int row, int col) {
  // The position is stored without clamping and without a refresh. Drawing and refresh() clamp it
  // when used.
  cursorRow_ = row;
  cursorCol_ = col;
}

CursorShape Screen::setCursor(CursorShape shape) {
  CursorShape previous = cursor_;
  cursor_ = shape;
  // The shape is mirrored into the Cursor setting as its number.
  rt::settings().set(rt::SetId::Cursor, rt::Value(static_cast<int>(shape)));
  return previous;
}

// ---- Batching and refresh ---------------------------------------------------------------

void Screen::beginDraw() { ++drawDepth_; }

void Screen::endDraw() {
  // Extra endDraw() calls never push the depth below 0. maybeRefresh() acts only once the
  // outermost batch has ended.
  if (drawDepth_ > 0) --drawDepth_;
  maybeRefresh();
}

void Screen::maybeRefresh() {
  if (drawDepth_ > 0 || !anyDirty_) return;
  // The first change after a refresh looks at the clock (so a lone change after a quiet
  // spell is shown at once); in a burst of changes only every 16th does.
  constexpr int kChangesPerClockLook = 16;
  // After a refresh the count is 0, so the next change looks at the clock and sets the count to 1.
  // Changes 2 to 16 only count, and the 17th looks again. In a burst, the clock is read once per
  // 16 changes.
  if (impl_->changesUnchecked > 0 && impl_->changesUnchecked < kChangesPerClockLook) {
    ++impl_->changesUnchecked;
    return;
  }
  impl_->changesUnchecked = 1;
  // A refresh happens only when at least kRefreshIntervalMs (40 ms) have passed since the last
  // present.
  if (backend_->nowMs() - lastPresent_ >= kRefreshIntervalMs) refresh();
}

void Screen::refresh() {
  int shownRow = std::clamp(cursorRow_, 0, kRows - 1), shownCol = std::clamp(cursorCol_, 0, kCols - 1);
  // Skips the refresh when no row changed and the shown cursor position and shape are unchanged.
  if (!anyDirty_ && shownRow == impl_->shownRow && shownCol == impl_->shownCol && cursor_ == impl_->shownShape) return;
  impl_->shownRow = shownRow, impl_->shownCol = shownCol, impl_->shownShape = cursor_;
  std::vector<int> rows;
  for (int r = 0; r < kRows; ++r)
    if (dirty_[static_cast<std::size_t>(r)]) rows.push_back(r);
  Frame frame;
  // The whole grid is sent, and changedRows tells the backend which rows to redraw.
  frame.cells = cells_;
  frame.changedRows = rows;
  frame.cursorRow = std::clamp(cursorRow_, 0, kRows - 1);
  frame.cursorCol = std::clamp(cursorCol_, 0, kCols - 1);
  frame.cursor = cursor_;
  backend_->present(frame);
  std::fill(dirty_.begin(), dirty_.end(), false);
  anyDirty_ = false;
  // The time is taken after present(), so a slow present does not count toward the interval.
  lastPresent_ = backend_->nowMs();
  impl_->changesUnchecked = 0;
}

// ---- Console ----------------------------------------------------------------------------

void Screen::consoleToScreen(std::string_view text, bool newLine) {
  // cursorRow_ passes the last row by at most 1 here, so the whole screen scrolls up one line.
  auto lineFeed = [&] {
    ++cursorRow_;
    if (cursorRow_ > kRows - 1) {
      scroll(0, 0, kRows - 1, kCols - 1, cursorRow_ - (kRows - 1));
      cursorRow_ = kRows - 1;
    }
  };
  cursorRow_ = std::clamp(cursorRow_, 0, kRows - 1);
  // Column kCols is allowed: it marks a line filled to its end, which wraps only when another
  // character arrives.
  cursorCol_ = std::clamp(cursorCol_, 0, kCols);
  if (newLine) {
    cursorCol_ = 0;
    lineFeed();
  }
  std::string run;
  for (char ch : text) {
    if (ch == '\n') {
      cursorCol_ = 0;
      lineFeed();
    } else if (ch == '\r') {
      cursorCol_ = 0;
    } else if (ch == '\a') {
      backend_->bell();
    } else if (ch == '\b') {
      if (cursorCol_ > 0) --cursorCol_;
    } else {
      // The wrap is deferred, so a text that exactly fills a line adds no blank line after it.
      if (cursorCol_ >= kCols) {
        cursorCol_ = 0;
        lineFeed();
      }
      // Cells are written directly, with a single refresh check at the end rather than one per
      // character.
      auto& cell = cells_[static_cast<std::size_t>(cursorRow_ * kCols + cursorCol_)];
      Cell n{ch, colours_.standard};
      if (cell != n) cell = n, markRow(cursorRow_);
      ++cursorCol_;
    }
  }
  maybeRefresh();
}

bool Screen::keepErrorReport(std::string_view text) {
  if (!backend_ || impl_->closed || !backend_->keepErrorReport(text)) return false;
  // Only when the backend keeps the report is it also shown, continuing at the cursor without
  // first starting a new line.
  consoleToScreen(text, false);
  return true;
}

// ---- Sounds and title -------------------------------------------------------------------

void Screen::bell() { backend_->bell(); }
void Screen::tone(double frequencyHz, double seconds) { backend_->tone(frequencyHz, seconds); }
void Screen::setTitle(std::string_view title) {
  title_ = std::string(title);
  backend_->setTitle(title);
}

// ---- The process's screen ---------------------------------------------------------------

Screen& screen() {
  auto& s = theScreen();
  // The first call without a screen creates one with the default backend.
  if (!s) s = std::make_unique<Screen>(makeDefaultBackend());
  return *s;
}

Screen& useScreenBackend(std::unique_ptr<Backend> backend) {
  auto& s = theScreen();
  if (!s) s = std::make_unique<Screen>(std::move(backend));
  else s->reset(std::move(backend));
  return *s;
}

bool screenStarted() { return theScreen() != nullptr; }

}  // namespace scr
