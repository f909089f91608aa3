// The table browse: a grid of rows and columns over a data source given by callbacks
// (TBROWSE). The browse knows no tables: the source moves a "current record" by relative
// skips, and every column reads its value from the current record. It only ever moves by the
// rows it shows, so what a page costs does not depend on how many records the source has.
//
// The grid, top to bottom: a heading row (when a column has a heading), a heading separator
// row (when the browse has one), the data rows, a footing separator row (when the browse has
// one) and a footing row (when a column has a footing). The rows of headings, footings and
// separators are taken from the rectangle; the data rows are what is left (at least one).
// Columns are laid left to right, one blank between them; the first `frozen` columns stay on
// the left while the others scroll sideways to keep the current column in view. The current
// cell is drawn in the enhanced colour, the rest in the standard colour (or the column's).
// A separator row: the separator's last character under every column and, when it has more
// than one, the character before the last in the blank between two columns ("─" draws one
// line, "═╤═" a double line with a tee at every column gap).
//
// Drawing is lazy: moves mark rows to draw, and stabilise() draws only the rows marked (a
// move inside the page redraws the row left and the row entered; a move past the edge scrolls
// the rows on the screen and draws the one new row).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace scr {

struct BrowseSource {
  // Moves the current record by n (negative: back) and returns how far it moved; it stops at
  // either end. Required.
  std::function<long long(long long n)> skip;
  std::function<void()> goTop;
  std::function<void()> goBottom;
  // True when there is no record at all (nothing is drawn; the key routine hears mode 3).
  std::function<bool()> empty;
  // Optional: the current record's position and the count, in the source's order (scroll
  // bars); 0 when not given.
  std::function<long long()> position;
  std::function<long long()> count;
};

struct BrowseColumn {
  std::string heading;
  std::function<rt::Value()> value;  // read from the current record
  std::string picture;               // "" shows the value's default text
  int width = 0;                     // 0: the wider of the heading and the first value shown
  std::string colour;                // "" the browse's colours; else "standard,current cell"
  // Stores an edited value into the current record (the "set" half of a column's block);
  // empty for a column that shows a value it cannot store (an expression).
  std::function<void(const rt::Value&)> assign{};
  std::string footing{};             // "" none; the footing row is drawn when a column has one
};

class Browse {
 public:
  Browse(int top, int left, int bottom, int right, BrowseSource source);

  // ---- columns ----
  void addColumn(BrowseColumn c) { insertColumn(static_cast<int>(columns_.size()) + 1, std::move(c)); }
  void insertColumn(int pos, BrowseColumn c);  // 1-based
  void deleteColumn(int pos);
  int columnCount() const { return static_cast<int>(columns_.size()); }
  BrowseColumn& column(int pos) { return columns_[static_cast<std::size_t>(pos - 1)]; }
  int colPos() const { return colPos_ + 1; }  // 1-based current column
  void setColPos(int pos);
  int frozen() const { return frozen_; }
  void setFrozen(int n);

  // ---- geometry and state ----
  int top() const { return top_; }
  int left() const { return left_; }
  int bottom() const { return bottom_; }
  int right() const { return right_; }
  int rowCount() const { return rows_; }
  int rowPos() const { return rowPos_ + 1; }  // 1-based current row
  bool hitTop() const { return hitTop_; }
  bool hitBottom() const { return hitBottom_; }
  void clearHits() { hitTop_ = hitBottom_ = false; }
  bool stable() const { return stable_; }
  std::string colour() const { return colour_; }
  void setColour(std::string c);  // "standard,current cell"; "" the screen's
  // The separator rows under the headings and over the footings; "" (the default) none.
  const std::string& headingSeparator() const { return headSep_; }
  const std::string& footingSeparator() const { return footSep_; }
  void setHeadingSeparator(std::string sep);
  void setFootingSeparator(std::string sep);
  // The first and last screen rows of the data rows, as last laid out.
  int dataTop();
  int dataBottom();
  const BrowseSource& source() const { return source_; }
  // Where the current cell is on the screen (row, first column, width), as last laid out.
  int cellRow() const { return dataTop_ + rowPos_; }
  int cellCol();
  int cellWidth();
  // A flag a key routine keeps in the browse: its one-time set-up was done (a routine that
  // serves several browses sets each up once).
  bool setUpDone() const { return setUpDone_; }
  void markSetUpDone() { setUpDone_ = true; }

  // ---- moves (draw at the next stabilise) ----
  void up();
  void down();
  void pageUp();
  void pageDown();
  void goTop();
  void goBottom();
  void left();
  void right();
  void home();       // the first column in view
  void end();        // the last column in view
  void panHome();    // the first column
  void panEnd();     // the last column
  void panLeft();    // the columns in view move one to the left
  void panRight();
  void refreshAll();      // every row read and drawn again
  void refreshCurrent();  // the current row read and drawn again

  // Draws what is marked; true once stable (all of it here: the screen is fast).
  bool stabilise();
  void forceStable() { stabilise(); }

  // Runs the browse with a key routine (mode, current column, browse) -> 0 end, 1 go on,
  // 2 redisplay all and go on. Modes: -1 set-up (once), 0 idle, 1 a move above the first
  // record, 2 below the last, 3 no record, 4 a key the browse does not handle (lastKey()).
  // Without a routine, Esc and Enter end. Returns the last key.
  using KeyRoutine = std::function<int(int mode, int column, Browse& browse)>;
  int run(const KeyRoutine& routine = {});
  // Handles a navigation key; false when it is not one.
  bool applyKey(int key);

  // Counters for checks: rows drawn and records skipped since the browse was made.
  std::uint64_t rowsDrawn() const { return rowsDrawn_; }
  std::uint64_t recordsSkipped() const { return recordsSkipped_; }

 private:
  long long skip(long long n);
  void layoutColumns();
  std::string cellText(std::size_t col, int width);
  int columnWidth(std::size_t col);
  void drawRow(int row, bool withData);
  void drawFrame(bool headings, bool footings);
  void drawSeparator(int y, const std::string& sep);
  void moveCursorRow(int newRow);

  int top_, left_, bottom_, right_;
  BrowseSource source_;
  std::vector<BrowseColumn> columns_;
  std::vector<int> widths_;
  int frozen_ = 0;
  int colPos_ = 0;
  int leftCol_ = 0;  // first scrolling column in view
  std::vector<int> visible_;  // columns in view, left to right
  int rows_ = 1;
  int dataTop_ = 0;
  int rowPos_ = 0;
  int filled_ = 0;  // rows that hold a record
  std::vector<bool> invalid_;
  bool all_ = true;
  bool layoutDirty_ = true;
  bool stable_ = false;
  bool hitTop_ = false, hitBottom_ = false;
  bool setUpDone_ = false;
  std::string colour_;
  std::string headSep_, footSep_;
  std::uint64_t rowsDrawn_ = 0;
  std::uint64_t recordsSkipped_ = 0;
};

}  // namespace scr
