/*
 * Implements the lazy browse: moves only change the current row and column and mark what needs
 * drawing, and stabilise() later draws it. Three kinds of mark exist: invalid_ for single rows,
 * all_ for a whole page, and layoutDirty_ for widths, visible columns and frame rows. After any
 * move or draw, the source's current record is the one shown at rowPos_, because every detour made
 * by skip() to reach another row is undone. layoutColumns() must run before any use of widths_,
 * visible_ or dataTop_, so every reader checks layoutDirty_ first. run() ties the key loop, the
 * navigation keys and the optional key routine together.
 */
#include "platform/screen/browse.h"

#include <algorithm>

#include "platform/runtime/date.h"
#include "platform/runtime/number.h"
#include "platform/runtime/text.h"
#include "platform/runtime/transform.h"
#include "platform/screen/screen.h"

namespace scr {

namespace {

// How a value shows in a cell without a picture.
std::string plainText(const rt::Value& v) {
  if (v.isText()) return v.text();
  if (v.isNumber()) return rt::defaultNumberText(v.num());
  if (v.isDate()) return rt::dateToText(v.date());
  if (v.isLogical()) return v.logical() ? "T" : "F";
  // Any other kind of value, an empty Value included, shows as a blank cell.
  return "";
}

}  // namespace

Browse::Browse(int top, int left, int bottom, int right, BrowseSource source)
    : top_(top), left_(left), bottom_(std::max(top, bottom)), right_(std::max(left, right)), source_(std::move(source)) {
  // This first count uses the whole rectangle, e.g. top 2 and bottom 10 give 9; layoutColumns()
  // later takes the frame rows off it.
  rows_ = bottom_ - top_ + 1;
  invalid_.assign(static_cast<std::size_t>(rows_), true);
}

void Browse::insertColumn(int pos, BrowseColumn c) {
  // Out-of-range positions insert at the front or the end: with 3 columns, position 9 appends a
  // 4th.
  pos = std::clamp(pos, 1, columnCount() + 1);
  columns_.insert(columns_.begin() + (pos - 1), std::move(c));
  layoutDirty_ = true;
}

void Browse::deleteColumn(int pos) {
  if (pos < 1 || pos > columnCount()) return;
  columns_.erase(columns_.begin() + (pos - 1));
  // Keeps the current column inside what remains; with no column left it is 0.
  colPos_ = std::clamp(colPos_, 0, std::max(0, columnCount() - 1));
  layoutDirty_ = true;
}

void Browse::setColPos(int pos) {
  int wanted = std::clamp(pos - 1, 0, std::max(0, columnCount() - 1));
  bool inView = std::find(visible_.begin(), visible_.end(), wanted) != visible_.end();
  // Column moves that need no scrolling skip the full layout, which would otherwise redraw every
  // row.
  if (!layoutDirty_ && inView) {  // only the current row changes: its cell cursor moved
    colPos_ = wanted;
    refreshCurrent();
    return;
  }
  colPos_ = wanted;
  layoutDirty_ = true;
}

int Browse::cellCol() {
  if (layoutDirty_) layoutColumns();
  int x = left_;
  for (int i : visible_) {
    if (i == colPos_) break;
    x += widths_[static_cast<std::size_t>(i)] + 1;
  }
  return x;
}

int Browse::cellWidth() {
  if (layoutDirty_) layoutColumns();
  if (columns_.empty()) return 0;
  // The width is clipped at the rectangle's right edge: with right_ 79 and a cell at column 75 of
  // width 10, it gives 5.
  return std::min(widths_[static_cast<std::size_t>(colPos_)], right_ - cellCol() + 1);
}

void Browse::setFrozen(int n) {
  frozen_ = std::max(0, n);
  layoutDirty_ = true;
}

void Browse::setColour(std::string c) {
  colour_ = std::move(c);
  layoutDirty_ = true;  // the headings, footings and separators too are drawn in it
}

void Browse::setHeadingSeparator(std::string sep) {
  headSep_ = std::move(sep);
  layoutDirty_ = true;
}

void Browse::setFootingSeparator(std::string sep) {
  footSep_ = std::move(sep);
  layoutDirty_ = true;
}

int Browse::dataTop() {
  if (layoutDirty_) layoutColumns();
  return dataTop_;
}

int Browse::dataBottom() {
  if (layoutDirty_) layoutColumns();
  return dataTop_ + rows_ - 1;
}

long long Browse::skip(long long n) {
  if (n == 0 || !source_.skip) return 0;
  long long moved = source_.skip(n);
  // Counts the distance actually moved, whatever its direction: skip(-3) that stops after 2 adds
  // 2.
  recordsSkipped_ += static_cast<std::uint64_t>(moved < 0 ? -moved : moved);
  return moved;
}

int Browse::columnWidth(std::size_t col) {
  BrowseColumn& c = columns_[col];
  if (c.width > 0) return c.width;
  int w = static_cast<int>(std::max(c.heading.size(), c.footing.size()));
  // An empty source is never asked for a value, so the width then comes from the heading and
  // footing alone.
  bool empty = source_.empty && source_.empty();
  if (!empty && c.value) {
    rt::Value v = c.value();
    w = std::max(w, static_cast<int>((c.picture.empty() ? plainText(v) : rt::transform(v, c.picture)).size()));
  }
  c.width = std::max(1, w);  // fixed from now on, as the grid is laid out once
  return c.width;
}

// Which columns are in view: the frozen ones, then the scrolling ones from leftCol_ on, as
// many as fit; leftCol_ moves so that the current column is in view.
void Browse::layoutColumns() {
  int n = columnCount();
  widths_.assign(static_cast<std::size_t>(n), 0);
  for (int i = 0; i < n; ++i) widths_[static_cast<std::size_t>(i)] = columnWidth(static_cast<std::size_t>(i));
  int frozen = std::min(frozen_, n);
  int space = right_ - left_ + 1;
  auto fill = [&] {
    visible_.clear();
    int used = 0;
    auto take = [&](int i) {
      // Each column after the first also needs the one blank before it.
      int need = widths_[static_cast<std::size_t>(i)] + (visible_.empty() ? 0 : 1);
      // The first column is always taken, even when it is wider than the space. Example: space 20
      // and widths 8, 8, 8 take 8, then 9 (17 in all), and stop because the third would need 26.
      if (!visible_.empty() && used + need > space) return false;
      visible_.push_back(i);
      used += need;
      return true;
    };
    for (int i = 0; i < frozen; ++i)
      if (!take(i)) return;
    for (int i = std::max(leftCol_, frozen); i < n; ++i)
      if (!take(i)) return;
  };
  // The scrolling part never starts inside the frozen columns.
  leftCol_ = std::max(leftCol_, frozen);
  // A current column that lies left of the view scrolls the view left to it.
  if (colPos_ >= frozen && colPos_ < leftCol_) leftCol_ = colPos_;
  fill();
  // Moves the view right one column at a time until the current column fits; it stops once the
  // current column is the first scrolling one.
  while (colPos_ >= frozen && std::find(visible_.begin(), visible_.end(), colPos_) == visible_.end() && leftCol_ < colPos_) {
    ++leftCol_;
    fill();
  }
  // The frame rows the rectangle holds besides one data row; a rectangle too low for all of
  // them gives up the footing separator first, then the heading separator, the footings and
  // the headings.
  bool headings = std::any_of(columns_.begin(), columns_.end(), [](const BrowseColumn& c) { return !c.heading.empty(); });
  bool footings = std::any_of(columns_.begin(), columns_.end(), [](const BrowseColumn& c) { return !c.footing.empty(); });
  bool headSep = !headSep_.empty(), footSep = !footSep_.empty();
  const int height = bottom_ - top_ + 1;
  for (bool* drop : {&footSep, &headSep, &footings, &headings}) {
    // Example: height 3 with all four frame rows gives 4 >= 3, so the footing separator goes; 3 >=
    // 3, so the heading separator goes; 2 < 3 stops, leaving heading, one data row and footing.
    if (int{headings} + int{headSep} + int{footings} + int{footSep} < height) break;
    *drop = false;
  }
  dataTop_ = top_ + int{headings} + int{headSep};
  int rows = std::max(1, bottom_ - int{footings} - int{footSep} - dataTop_ + 1);
  if (rows != rows_) {
    rows_ = rows;
    // Keeps the current row inside the new data area.
    rowPos_ = std::min(rowPos_, rows_ - 1);
  }
  invalid_.assign(static_cast<std::size_t>(rows_), true);
  drawFrame(headings, footings);
  if (headSep) drawSeparator(dataTop_ - 1, headSep_);
  if (footSep) drawSeparator(dataTop_ + rows_, footSep_);
  layoutDirty_ = false;
  // A new layout changes every row, so the next stabilise() reads the whole page again.
  all_ = true;
}

std::string Browse::cellText(std::size_t col, int width) {
  const BrowseColumn& c = columns_[col];
  rt::Value v = c.value ? c.value() : rt::Value();
  std::string text = c.picture.empty() ? plainText(v) : rt::transform(v, c.picture);
  return rt::padRight(text, static_cast<std::size_t>(width));
}

// The heading row at the top and the footing row at the bottom of the rectangle.
void Browse::drawFrame(bool headings, bool footings) {
  Screen& s = screen();
  ColourSet colours = parseColours(colour_, s.colours());
  // The member pointer lets one routine draw either the headings or the footings, padded to the
  // rectangle's width.
  auto textRow = [&](int y, std::string BrowseColumn::*text) {
    std::string line;
    for (std::size_t k = 0; k < visible_.size(); ++k) {
      auto i = static_cast<std::size_t>(visible_[k]);
      if (k) line += ' ';
      line += rt::padRight(columns_[i].*text, static_cast<std::size_t>(widths_[i]));
    }
    s.write(y, left_, rt::padRight(line, static_cast<std::size_t>(right_ - left_ + 1)), colours.standard);
  };
  if (headings) textRow(top_, &BrowseColumn::heading);
  if (footings) textRow(bottom_, &BrowseColumn::footing);
}

void Browse::drawSeparator(int y, const std::string& sep) {
  Screen& s = screen();
  // Only called with a non-empty separator (see layoutColumns), so back() has a character to
  // return.
  const char fill = sep.back();
  const char gap = sep.size() > 1 ? sep[sep.size() - 2] : fill;
  std::string line;
  for (std::size_t k = 0; k < visible_.size(); ++k) {
    if (k) line += gap;
    line.append(static_cast<std::size_t>(widths_[static_cast<std::size_t>(visible_[k])]), fill);
  }
  // Pads or clips the line to the rectangle's width.
  line.resize(static_cast<std::size_t>(right_ - left_ + 1), ' ');
  s.write(y, left_, line, parseColours(colour_, s.colours()).standard);
}

// Draws screen row `row`; with data, the source's current record is the one of that row.
void Browse::drawRow(int row, bool withData) {
  Screen& s = screen();
  ColourSet colours = parseColours(colour_, s.colours());
  int x = left_;
  int y = dataTop_ + row;
  for (std::size_t k = 0; k < visible_.size(); ++k) {
    int i = visible_[k];
    auto u = static_cast<std::size_t>(i);
    // The blank between columns always takes the browse's standard colour, never the column's.
    if (k) s.write(y, x++, " ", colours.standard);
    // A column's colour string is read against the browse's colours.
    ColourSet own = columns_[u].colour.empty() ? colours : parseColours(columns_[u].colour, colours);
    bool current = withData && row == rowPos_ && i == colPos_;
    std::string text = withData ? cellText(u, widths_[u]) : std::string(static_cast<std::size_t>(widths_[u]), ' ');
    s.write(y, x, text, current ? own.enhanced : own.standard);
    x += widths_[u];
  }
  // Blanks whatever lies right of the last visible column.
  if (x <= right_) s.write(y, x, std::string(static_cast<std::size_t>(right_ - x + 1), ' '), colours.standard);
  ++rowsDrawn_;
}

bool Browse::stabilise() {
  DrawBatch batch(screen());
  if (layoutDirty_) layoutColumns();
  bool empty = source_.empty && source_.empty();
  if (empty) {
    for (int i = 0; i < rows_; ++i) drawRow(i, false);
    filled_ = 0;
    rowPos_ = 0;
    all_ = false;
  } else if (all_) {
    // The page around the current record: as many rows above it as there are records.
    rowPos_ = static_cast<int>(-skip(-rowPos_));
    filled_ = 0;
    for (int i = 0; i < rows_; ++i) {
      // Stops at the source's last record; filled_ counts the rows holding one.
      if (i > 0 && skip(1) != 1) break;
      drawRow(i, true);
      filled_ = i + 1;
    }
    for (int i = filled_; i < rows_; ++i) drawRow(i, false);
    // Returns from the last drawn row to the current record: rowPos_ 3 and filled_ 10 give
    // skip(-6).
    skip(rowPos_ - (filled_ - 1));
    all_ = false;
  } else {
    for (int i = 0; i < rows_; ++i) {
      if (!invalid_[static_cast<std::size_t>(i)]) continue;
      if (i >= filled_) {
        drawRow(i, false);
        continue;
      }
      if (skip(i - rowPos_) != i - rowPos_) continue;  // the record went away: shown at the next refresh
      drawRow(i, true);
      skip(rowPos_ - i);
    }
  }
  std::fill(invalid_.begin(), invalid_.end(), false);
  // The cursor on the current cell.
  int x = left_;
  for (std::size_t k = 0; k < visible_.size(); ++k) {
    if (visible_[k] == colPos_) break;
    x += widths_[static_cast<std::size_t>(visible_[k])] + 1;
  }
  // Puts the screen cursor at the start of the current cell.
  screen().setPos(dataTop_ + rowPos_, x);
  stable_ = true;
  return true;
}

void Browse::moveCursorRow(int newRow) {
  // Both the row left and the row entered are redrawn, so the enhanced colour follows the cursor.
  invalid_[static_cast<std::size_t>(rowPos_)] = true;
  rowPos_ = newRow;
  invalid_[static_cast<std::size_t>(rowPos_)] = true;
  stable_ = false;
}

void Browse::down() {
  clearHits();
  if (layoutDirty_) layoutColumns();
  // When the source cannot move, only hitBottom is set and nothing is marked.
  if (skip(1) != 1) {
    hitBottom_ = true;
    return;
  }
  // A full redraw is pending, so only rowPos_ moves; stabilise() rebuilds the page around it.
  if (all_) {
    rowPos_ = std::min(rowPos_ + 1, rows_ - 1);
    return;
  }
  if (rowPos_ + 1 < rows_) {
    if (rowPos_ + 1 >= filled_) filled_ = rowPos_ + 2;  // a record that came after the page was read
    moveCursorRow(rowPos_ + 1);
    return;
  }
  // At the bottom row: the rows move up one and the new record comes in below.
  screen().scroll(dataTop_, left_, dataTop_ + rows_ - 1, right_, 1);
  // The row flags shift with the scrolled rows, and the new bottom row is marked.
  invalid_.erase(invalid_.begin());
  invalid_.push_back(true);
  // The row above was the current one and must lose its enhanced colour.
  invalid_[static_cast<std::size_t>(rows_ - 2 >= 0 ? rows_ - 2 : 0)] = true;
  stable_ = false;
}

void Browse::up() {
  clearHits();
  if (layoutDirty_) layoutColumns();
  if (skip(-1) != -1) {
    hitTop_ = true;
    return;
  }
  if (all_) {
    rowPos_ = std::max(rowPos_ - 1, 0);
    return;
  }
  if (rowPos_ > 0) {
    moveCursorRow(rowPos_ - 1);
    return;
  }
  screen().scroll(dataTop_, left_, dataTop_ + rows_ - 1, right_, -1);
  invalid_.pop_back();
  invalid_.insert(invalid_.begin(), true);
  // Row 1 now holds the previous current record, which must lose its enhanced colour.
  if (rows_ > 1) invalid_[1] = true;
  // The scroll pushed the filled rows down one, up to the height of the page.
  filled_ = std::min(filled_ + 1, rows_);
  stable_ = false;
}

void Browse::pageDown() {
  clearHits();
  // A partial page still counts: with 10 rows and only 4 records left, it moves 4 and redraws the
  // page.
  long long moved = skip(rows_);
  if (moved == 0) {
    hitBottom_ = true;
    return;
  }
  all_ = true;
  stable_ = false;
}

void Browse::pageUp() {
  clearHits();
  long long moved = skip(-rows_);
  if (moved == 0) {
    hitTop_ = true;
    return;
  }
  all_ = true;
  stable_ = false;
}

void Browse::goTop() {
  clearHits();
  if (source_.goTop) source_.goTop();
  rowPos_ = 0;
  all_ = true;
  stable_ = false;
}

void Browse::goBottom() {
  clearHits();
  if (source_.goBottom) source_.goBottom();
  // When there are fewer records than rows, stabilise()'s skip back lowers this row.
  rowPos_ = rows_ - 1;
  all_ = true;
  stable_ = false;
}

void Browse::left() {
  // colPos_ is 0-based and setColPos() takes 1-based positions, so this picks the previous column.
  if (colPos_ > 0) setColPos(colPos_);
}

void Browse::right() {
  if (colPos_ + 1 < columnCount()) setColPos(colPos_ + 2);
}

void Browse::home() {
  if (layoutDirty_) layoutColumns();
  if (!visible_.empty()) setColPos(visible_.front() + 1);
}

void Browse::end() {
  if (layoutDirty_) layoutColumns();
  if (!visible_.empty()) setColPos(visible_.back() + 1);
}

void Browse::panHome() {
  colPos_ = 0;
  // Sends the view back to the first scrolling column.
  leftCol_ = frozen_;
  layoutDirty_ = true;
}

void Browse::panEnd() {
  colPos_ = std::max(0, columnCount() - 1);
  // Only the column is set; the next layout scrolls the view to it.
  layoutDirty_ = true;
}

void Browse::panLeft() {
  if (leftCol_ > frozen_) {
    --leftCol_;
    // Keeps the current column no further right than the previous count of scrolling columns
    // reaches from the new first column.
    if (colPos_ >= frozen_) colPos_ = std::min(colPos_, leftCol_ + std::max(0, static_cast<int>(visible_.size()) - frozen_ - 1));
    layoutDirty_ = true;
  }
}

void Browse::panRight() {
  if (layoutDirty_) layoutColumns();
  if (!visible_.empty() && visible_.back() + 1 < columnCount()) {
    ++leftCol_;
    // A current column that scrolled out on the left moves to the first one in view.
    if (colPos_ >= frozen_ && colPos_ < leftCol_) colPos_ = leftCol_;
    layoutDirty_ = true;
  }
}

void Browse::refreshAll() {
  all_ = true;
  stable_ = false;
}

void Browse::refreshCurrent() {
  invalid_[static_cast<std::size_t>(rowPos_)] = true;
  stable_ = false;
}

bool Browse::applyKey(int k) {
  switch (k) {
    case key::kUp:
    case key::kWheelForward: up(); return true;
    case key::kDown:
    case key::kWheelBackward: down(); return true;
    case key::kPgUp: pageUp(); return true;
    case key::kPgDn: pageDown(); return true;
    case key::kCtrlPgUp: goTop(); return true;
    case key::kCtrlPgDn: goBottom(); return true;
    case key::kLeft: left(); return true;
    case key::kRight: right(); return true;
    case key::kHome: home(); return true;
    case key::kEnd: end(); return true;
    case key::kCtrlLeft: panLeft(); return true;
    case key::kCtrlRight: panRight(); return true;
    case key::kCtrlHome: panHome(); return true;
    case key::kCtrlEnd: panEnd(); return true;
    default: return false;
  }
}

int Browse::run(const KeyRoutine& routine) {
  Screen& s = screen();
  auto apply = [&](int result) {
    // Result 2 redraws everything at once, before the routine's next turn.
    if (result == 2) {
      refreshAll();
      stabilise();
    }
    return result != 0;
  };
  // The routine first hears set-up mode -1 once; a 0 ends the browse with the screen's last key.
  if (routine && !apply(routine(-1, colPos(), *this))) return s.lastKey();
  for (;;) {
    stabilise();
    if (routine) {
      bool empty = source_.empty && source_.empty();
      // Priority: no record (3), then the top edge (1), then the bottom edge (2), then idle (0)
      // when no key waits; -1 means the routine is not called this turn.
      int mode = empty ? 3 : hitTop_ ? 1 : hitBottom_ ? 2 : s.nextKey() == 0 ? 0 : -1;
      // Hits are cleared here, so each one is reported only once.
      clearHits();
      if (mode >= 0 && !apply(routine(mode, colPos(), *this))) return s.lastKey();
    }
    int k = s.inkey(0.0);
    // Navigation keys go straight back to drawing.
    if (applyKey(k)) continue;
    if (!routine) {
      // Without a routine, any other key is ignored.
      if (k == key::kEsc || k == key::kEnter) return k;
      continue;
    }
    // A key the browse does not handle goes to the routine as mode 4.
    if (!apply(routine(4, colPos(), *this))) return k;
  }
}

}  // namespace scr
