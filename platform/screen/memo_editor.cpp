/*
 * Runs MEMOEDIT: a multi-line text edited in a screen window, and registers the routine by name.
 * splitLines turns the given text into hard lines. MemoEditor keeps those lines, a cursor (line_,
 * off_) and a cached word-wrapped layout of shown rows; cursor moves, scrolling and drawing all
 * read that layout, and each edit marks it dirty. run() repeats a cycle of drawing the window,
 * reading a key, optionally asking the user routine about it, and dispatching the key through
 * act() and edit(), until a key ends the edit. memoEditRoutine converts the runtime arguments into
 * a MemoEdit, then either only draws the text or calls editMemo.
 */
#include "platform/screen/memo_editor.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"

namespace scr {

namespace {

// Control code of Ctrl+Y, which edit() handles by deleting the cursor's shown row.
constexpr int kCtrlY = 25;
// act() treats this key exactly like key::kCtrlEnd: both end the edit, and both save when the
// editor is editable.
constexpr int kCtrlWExtended = 535;
constexpr int kMaxInitCalls = 100;  // a routine that never answers 0 at the start

// The text as lines: CR LF splits, soft breaks are dropped, tabs become blanks.
std::vector<std::string> splitLines(std::string_view text, int tab) {
  // Soft breaks are removed before splitting, so the words they separated end up on one line.
  std::string plain = rt::replaceAll(text, "\x8D\n", "");
  // Starts with one line, so empty text still yields one empty line; line_ and layout() rely on
  // there being at least one.
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    // Only a CR followed by LF splits a line; a lone CR or LF stays in the line as a character.
    if (plain[i] == '\r' && i + 1 < plain.size() && plain[i + 1] == '\n') {
      lines.emplace_back();
      ++i;
    } else if (plain[i] == '\t') {
      std::string& l = lines.back();
      // Pads to the next tab stop of the line built so far: with tab 4, "a" (size 1) gets 4 - 1 %
      // 4 = 3 blanks, so "a\tb" becomes "a   b".
      l.append(static_cast<std::size_t>(tab - static_cast<int>(l.size()) % tab), ' ');
    } else {
      lines.back() += plain[i];
    }
  }
  return lines;
}

// One editing session over a split copy of the text; the caller's MemoEdit is held by reference
// and only read, so it must outlive the editor.
class MemoEditor {
 public:
  // Window sizes, width and tab are at least 1, so the tab modulus and the wrapping never work
  // with zero.
  explicit MemoEditor(const MemoEdit& e)
      : e_(e),
        s_(screen()),
        rows_(std::max(1, e.bottom - e.top + 1)),
        cols_(std::max(1, e.right - e.left + 1)),
        width_(e.lineWidth > 0 ? e.lineWidth : std::max(1, e.right - e.left + 1)),
        tab_(std::max(1, e.tabSize)),
        lines_(splitLines(e.text, std::max(1, e.tabSize))) {
    // startLine is 1-based and clamped into the text, so 0 or a line past the end lands on the
    // first or the last line; startCol is clamped to that line's length.
    line_ = std::clamp(e.startLine - 1, 0, static_cast<int>(lines_.size()) - 1);
    off_ = std::clamp(e.startCol, 0, lineLen(line_));
  }

  MemoResult run() {
    // The shape is saved because show() changes it to reflect insert mode; it is put back before
    // returning.
    CursorShape previous = s_.cursor();
    MemoResult result;
    if (e_.userRoutine) {
      // Each init answer from 1 to 31 is acted on as a key; for example, the tests' routine
      // answers Ins once to start in insert mode.
      for (int i = 0; i < kMaxInitCalls; ++i) {
        int a = ask(memo::kInit);
        if (a == memo::kDefault) break;
        if (a >= 1 && a <= 31) act(a, result);
      }
    }
    for (;;) {
      show();
      // The routine is asked only when no key waits, so keys it pushes are read before it is asked
      // again; the second show() draws what its action changed before the next key is read.
      if (e_.userRoutine && s_.nextKey() == 0) {
        int a = ask(memo::kIdle);
        if (a >= 1 && a <= 31 && act(a, result)) break;
        show();
      }
      int k = s_.inkey(0.0);
      int todo = k;
      // The routine is asked about keys the editor does not handle, and also about the
      // configurable ones even though act() handles them.
      if (e_.userRoutine && (configurable(k) || !handles(k))) {
        int a = ask(changed_ ? memo::kUnknownKeyChanged : memo::kUnknownKey);
        if (a == memo::kIgnore) continue;
        // kData types the key even when the editor would not handle it, but only for characters
        // 32..255 and only when editable.
        if (a == memo::kData) {
          if (e_.editable && k >= 32 && k <= 255) type(static_cast<char>(k));
          continue;
        }
        // An answer from 1 to 31 replaces the key; any other answer except kDefault drops the key.
        if (a >= 1 && a <= 31) todo = a;
        else if (a != memo::kDefault) continue;
      }
      if (act(todo, result)) break;
    }
    result.changed = changed_;
    // When the edit is not saved, the caller's text comes back untouched, with its tabs and soft
    // breaks, not the split lines.
    if (result.saved) result.text = joined();
    else result.text = e_.text;
    result.exitKey = s_.lastKey();
    s_.setCursor(previous);
    return result;
  }

 private:
  // One shown row: characters [start, end) of lines_[line]. An empty line still gets a row with
  // start == end == 0.
  struct Row {
    int line, start, end;
  };

  int lineLen(int l) const { return static_cast<int>(lines_[static_cast<std::size_t>(l)].size()); }
  std::string& cur() { return lines_[static_cast<std::size_t>(line_)]; }

  static bool configurable(int k) {
    return k == kCtrlY || k == key::kIns || k == key::kCtrlEnd || k == kCtrlWExtended || k == key::kEsc;
  }
  // Movement keys and Enter count as handled even when read-only; editing keys and characters
  // count only when editable, so a read-only editor passes them to the routine.
  bool handles(int k) const {
    switch (k) {
      case key::kUp: case key::kDown: case key::kLeft: case key::kRight: case key::kHome: case key::kEnd:
      case key::kPgUp: case key::kPgDn: case key::kCtrlHome: case key::kCtrlPgUp: case key::kCtrlPgDn:
      case key::kEnter:
        return true;
      case key::kBackspace: case key::kDel: case key::kTab:
        return e_.editable;
      default:
        return e_.editable && k >= 32 && k <= 255;
    }
  }

  // Passes the cursor as a 1-based hard line and a 0-based offset within that line, not within the
  // shown row.
  int ask(int mode) { return e_.userRoutine(mode, line_ + 1, off_); }

  // The shown rows of the whole text: each line word-wrapped at the line width.
  const std::vector<Row>& layout() {
    // Rows are rebuilt only after edited() marks them dirty; cursor moves reuse the cached rows.
    if (!layoutDirty_) return layout_;
    layout_.clear();
    for (int l = 0; l < static_cast<int>(lines_.size()); ++l) {
      const std::string& p = lines_[static_cast<std::size_t>(l)];
      int len = static_cast<int>(p.size());
      int start = 0;
      if (len == 0) layout_.push_back({l, 0, 0});
      while (start < len) {
        if (len - start <= width_) {
          layout_.push_back({l, start, len});
          break;
        }
        // Example at width 10, "O rato roeu...": p[10] is 'u', so the backward scan finds the
        // blank at index 6 and the row is "O rato " (k = 7), keeping the blank at its end.
        int k = 0;
        if (p[static_cast<std::size_t>(start + width_)] == ' ') k = width_ + 1;  // the blank that ends the row
        // Otherwise the row ends just after the last blank among its first width_ characters.
        for (int j = width_; j > 0 && k == 0; --j)
          if (p[static_cast<std::size_t>(start + j - 1)] == ' ') k = j;
        if (k == 0) k = width_;  // a word longer than the row is cut
        layout_.push_back({l, start, start + k});
        start += k;
      }
    }
    layoutDirty_ = false;
    return layout_;
  }
  void edited() {
    changed_ = true;
    layoutDirty_ = true;
  }
  // Only a line's last row may hold the cursor at its end; on any other row, that offset belongs
  // to the next row.
  bool lastRowOfLine(const Row& r) const { return r.end >= lineLen(r.line); }
  // Finds the first row of line_ whose end is past off_, or the line's last row when off_ is at
  // the line's end; at width 10, off_ 7 on "O rato roeu..." falls on row {7,14}, not {0,7}.
  int rowOfCursor() {
    const auto& rows = layout();
    int found = 0;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
      const Row& r = rows[static_cast<std::size_t>(i)];
      if (r.line < line_) continue;
      if (r.line > line_) break;
      found = i;
      if (off_ < r.end) break;
    }
    return found;
  }
  // Puts the cursor on shown row `target` at the wanted column.
  void toRow(int target) {
    const auto& rows = layout();
    target = std::clamp(target, 0, static_cast<int>(rows.size()) - 1);
    const Row& r = rows[static_cast<std::size_t>(target)];
    // A row that is not the line's last caps the cursor at end - 1 so it stays on the target row;
    // the last row allows end, just past the final character.
    int maxOff = lastRowOfLine(r) ? r.end : std::max(r.start, r.end - 1);
    line_ = r.line;
    off_ = std::min(r.start + wantCol_, maxOff);
  }
  void vertical(int delta) {
    Row r = layout()[static_cast<std::size_t>(rowOfCursor())];
    // The column is remembered only on the first of a run of vertical moves, and act() clears it
    // after any other key. Traced: End on "abcd" gives 4, Down onto "x" gives 1, and Down onto
    // "efgh" gives 4 again.
    if (wantCol_ < 0) wantCol_ = off_ - r.start;
    toRow(rowOfCursor() + delta);
  }

  void type(char c) {
    std::string& l = cur();
    // Inserts in insert mode or at the line's end, so overwriting past the end appends; otherwise
    // the character under the cursor is replaced.
    if (setting(rt::SetId::Insert) || off_ >= static_cast<int>(l.size())) l.insert(l.begin() + off_, c);
    else l[static_cast<std::size_t>(off_)] = c;
    ++off_;
    edited();
  }
  // A setting that is not a logical value counts as false.
  static bool setting(rt::SetId id) { return rt::settings().get(id).logicalOr(false); }

  // Acts on a key; true when the edit ends.
  bool act(int k, MemoResult& result) {
    bool keepCol = false;
    switch (k) {
      case key::kUp: vertical(-1), keepCol = true; break;
      case key::kDown: vertical(+1), keepCol = true; break;
      case key::kPgUp:
        vertical(-rows_), keepCol = true;
        // PgUp and PgDn also scroll the window by one page, so the cursor keeps its place on
        // screen; show() clamps top_ afterwards.
        top_ = std::max(0, top_ - rows_);
        break;
      case key::kPgDn:
        vertical(+rows_), keepCol = true;
        top_ += rows_;
        break;
      case key::kLeft:
        if (off_ > 0) --off_;
        else if (line_ > 0) --line_, off_ = lineLen(line_);
        break;
      case key::kRight:
        if (off_ < lineLen(line_)) ++off_;
        else if (line_ + 1 < static_cast<int>(lines_.size())) ++line_, off_ = 0;
        break;
      // Home and End work on the shown row, and End uses the same cap as toRow().
      case key::kHome: off_ = layout()[static_cast<std::size_t>(rowOfCursor())].start; break;
      case key::kEnd: {
        Row r = layout()[static_cast<std::size_t>(rowOfCursor())];
        off_ = lastRowOfLine(r) ? r.end : std::max(r.start, r.end - 1);
        break;
      }
      case key::kCtrlHome: {
        // Puts the cursor at column 0 of the first shown row, top_.
        wantCol_ = 0;
        toRow(top_);
        break;
      }
      case key::kCtrlPgUp: line_ = 0, off_ = 0; break;
      case key::kCtrlPgDn:
        line_ = static_cast<int>(lines_.size()) - 1;
        off_ = lineLen(line_);
        break;
      case key::kIns: rt::settings().set(rt::SetId::Insert, rt::Value(!setting(rt::SetId::Insert))); break;
      case key::kCtrlEnd:
      case kCtrlWExtended:
        // Read-only, Ctrl+End ends the edit without marking the text saved.
        result.saved = e_.editable;
        return true;
      case key::kEsc:
        // Asks only when editable and changed; any answer except the first button keeps editing.
        if (e_.editable && changed_ &&
            s_.alert("Atenção !;Abandona as alterações ?"_cp850, {"Sim", "Não"_cp850}) != 1)
          break;
        return true;
      case key::kEnter:
        // Insert mode splits the line at the cursor. Overwrite mode only moves down, and adds an
        // empty line after the last one when editable.
        if (e_.editable && setting(rt::SetId::Insert)) {
          std::string rest = cur().substr(static_cast<std::size_t>(off_));
          cur().erase(static_cast<std::size_t>(off_));
          lines_.insert(lines_.begin() + line_ + 1, rest);
          ++line_, off_ = 0;
          edited();
        } else if (line_ + 1 < static_cast<int>(lines_.size())) {
          ++line_, off_ = 0;
        } else if (e_.editable) {
          lines_.emplace_back();
          ++line_, off_ = 0;
          edited();
        }
        break;
      default:
        // Read-only, every other key is ignored.
        if (!e_.editable) break;
        edit(k);
        break;
    }
    if (!keepCol) wantCol_ = -1;
    return false;
  }

  void edit(int k) {
    switch (k) {
      case key::kBackspace:
        if (off_ > 0) {
          // BackSpace at a line's start joins the line onto the one above, leaving the cursor at
          // the joint.
          cur().erase(static_cast<std::size_t>(--off_), 1);
          edited();
        } else if (line_ > 0) {
          join(line_ - 1);
        }
        break;
      case key::kDel:
        if (off_ < lineLen(line_)) {
          cur().erase(static_cast<std::size_t>(off_), 1);
          edited();
        } else if (line_ + 1 < static_cast<int>(lines_.size())) {
          join(line_);
        }
        break;
      case key::kTab: {
        // Always inserts blanks up to the next stop, even in overwrite mode: off_ 2 with tab 4
        // inserts 2 blanks.
        int n = tab_ - off_ % tab_;
        cur().insert(static_cast<std::size_t>(off_), static_cast<std::size_t>(n), ' ');
        off_ += n;
        edited();
        break;
      }
      case kCtrlY: {
        Row r = layout()[static_cast<std::size_t>(rowOfCursor())];
        // Deletes only the characters of the cursor's shown row; that is the whole line when the
        // line is not wrapped.
        cur().erase(static_cast<std::size_t>(r.start), static_cast<std::size_t>(r.end - r.start));
        // An emptied line is removed unless it is the only one; removing the last line moves the
        // cursor onto the new last line.
        if (cur().empty() && lines_.size() > 1) {
          lines_.erase(lines_.begin() + line_);
          line_ = std::min(line_, static_cast<int>(lines_.size()) - 1);
          off_ = 0;
        } else {
          off_ = std::min(r.start, lineLen(line_));
        }
        edited();
        break;
      }
      default:
        if (k >= 32 && k <= 255) type(static_cast<char>(k));
        break;
    }
  }

  // Joins line l and the next; the cursor goes to the joint.
  void join(int l) {
    // off_ is set before appending, so it points at the first character that came from the next
    // line.
    line_ = l;
    off_ = lineLen(l);
    cur() += lines_[static_cast<std::size_t>(l + 1)];
    lines_.erase(lines_.begin() + l + 1);
    edited();
  }

  std::string joined() const {
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      // Lines are joined with CR LF, with no break after the last line.
      if (i) out += "\r\n";
      out += lines_[i];
    }
    return out;
  }

  void show() {
    const auto& rows = layout();
    int r = rowOfCursor();
    // top_ is clamped first because PgDn can push it past the last row and edits can remove rows.
    top_ = std::clamp(top_, 0, std::max(0, static_cast<int>(rows.size()) - 1));
    if (r < top_) top_ = r;
    // The window then scrolls just enough to bring the cursor's row into view.
    if (r >= top_ + rows_) top_ = r - rows_ + 1;
    const Row& cr = rows[static_cast<std::size_t>(r)];
    int col = off_ - cr.start;
    // left_ scrolls sideways in the same way: End on a 25-character row in a 10-column window
    // gives col 25 and left_ 16.
    if (col < left_) left_ = col;
    if (col >= left_ + cols_) left_ = col - cols_ + 1;
    Attr attr = s_.standardAttr();
    {
      DrawBatch batch(s_);
      for (int i = 0; i < rows_; ++i) {
        int idx = top_ + i;
        std::string text;
        if (idx < static_cast<int>(rows.size())) {
          const Row& row = rows[static_cast<std::size_t>(idx)];
          const std::string& p = lines_[static_cast<std::size_t>(row.line)];
          text = p.substr(static_cast<std::size_t>(row.start), static_cast<std::size_t>(row.end - row.start));
          // Rows shorter than left_ are drawn blank.
          text = static_cast<int>(text.size()) > left_ ? text.substr(static_cast<std::size_t>(left_)) : std::string();
        }
        // Every window row is written padded to the window width, so rows past the text are
        // cleared.
        s_.write(e_.top + i, e_.left, rt::padRight(text, static_cast<std::size_t>(cols_)), attr);
      }
    }
    if (e_.editable) s_.setCursor(setting(rt::SetId::Insert) ? CursorShape::Insert : CursorShape::Normal);
    // The column is capped at the window's last column; after End in the example above, the cursor
    // sits at 25 - 16 = 9.
    s_.setPos(e_.top + r - top_, e_.left + std::min(col - left_, cols_ - 1));
  }

  const MemoEdit& e_;
  Screen& s_;
  // width_ is the wrap width; when it exceeds cols_, the window scrolls sideways.
  int rows_, cols_, width_, tab_;
  std::vector<std::string> lines_;
  // off_ is a byte offset into lines_[line_], from 0 up to the line's length.
  int line_ = 0, off_ = 0;
  // -1 when no run of vertical moves is in progress.
  int wantCol_ = -1;
  // top_ is the first shown row of layout_; left_ is the first shown column of every row.
  int top_ = 0, left_ = 0;
  bool changed_ = false;
  bool layoutDirty_ = true;
  std::vector<Row> layout_;
};

// MEMOEDIT(text, top, left, bottom, right, [edit], [user routine], [line width], [tab],
// [line], [column]): the text as edited when saved with Ctrl+W, else the text given. A user
// routine given as .F. only shows the text.
rt::Value memoEditRoutine(std::span<rt::Value> args) {
  MemoEdit e;
  e.text = rt::arg(args, 0).textOr("");
  Screen& s = screen();
  e.top = static_cast<int>(rt::arg(args, 1).intOr(0));
  e.left = static_cast<int>(rt::arg(args, 2).intOr(0));
  e.bottom = static_cast<int>(rt::arg(args, 3).intOr(s.maxRow()));
  e.right = static_cast<int>(rt::arg(args, 4).intOr(s.maxCol()));
  e.editable = rt::arg(args, 5).logicalOr(true);
  rt::Value routine = rt::arg(args, 6);
  e.lineWidth = static_cast<int>(rt::arg(args, 7).intOr(0));
  e.tabSize = static_cast<int>(rt::arg(args, 8).intOr(4));
  e.startLine = static_cast<int>(rt::arg(args, 9).intOr(1));
  e.startCol = static_cast<int>(rt::arg(args, 10).intOr(0));
  // Only a logical false routine argument selects display-only mode, which draws the first rows of
  // the text and reads no key.
  if (routine.isLogical() && !routine.logical()) {
    // Shown only: the first lines of the text in the window.
    auto lines = rt::memoLines(rt::replaceAll(e.text, "\x8D\n", ""), e.lineWidth > 0 ? e.lineWidth : e.right - e.left + 1,
                               e.tabSize, false);
    DrawBatch batch(s);
    for (int i = 0; i <= e.bottom - e.top; ++i) {
      std::string t = static_cast<std::size_t>(i) < lines.size() ? lines[static_cast<std::size_t>(i)] : "";
      s.write(e.top + i, e.left, rt::padRight(t, static_cast<std::size_t>(e.right - e.left + 1)));
    }
    // Returns the text argument itself when it is text, otherwise empty text.
    return rt::arg(args, 0).isText() ? rt::arg(args, 0) : rt::Value("");
  }
  // A blank routine name is treated as no routine at all.
  if (routine.isBlock() || (routine.isText() && !rt::alltrim(routine.text()).empty())) {
    e.userRoutine = [routine](int mode, int line, int col) {
      std::vector<rt::Value> a{rt::Value(mode), rt::Value(line), rt::Value(col)};
      rt::Value r;
      if (routine.isBlock()) {
        if (routine.blockRef()->body) r = routine.blockRef()->body(a);
      } else {
        r = rt::registry().call(rt::alltrim(routine.text()), a);
      }
      // An answer that is not an integer counts as kDefault.
      return static_cast<int>(r.intOr(memo::kDefault));
    };
  }
  MemoResult r = editMemo(e);
  // Keeps the argument's memo type on the returned text.
  return rt::arg(args, 0).isMemo() ? rt::Value::memo(r.text) : rt::Value(r.text);
}

// Makes MEMOEDIT callable by name through rt::registry(), as the MemoeditByName test relies on.
const rt::RoutineRegistration kRegistration{{"MEMOEDIT", memoEditRoutine}};

}  // namespace

// The editor lives only for this call, so the MemoEdit it references outlives it.
MemoResult editMemo(const MemoEdit& edit) { return MemoEditor(edit).run(); }

}  // namespace scr
