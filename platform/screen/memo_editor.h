// The memo editor: a multi-line text edited in a window (MEMOEDIT).
//
// The text is a list of lines ended by CR LF (hard breaks). Each line is shown word-wrapped
// at the line width (the window's width unless given: a wider line width scrolls the window
// sideways); the wrap is only how the text is shown, and the text given back has its hard
// breaks only (soft breaks, CHR(141) LF, found in the text are dropped; tabs become blanks to
// the next tab stop).
//
// Keys: characters are typed at the cursor (inserting or overwriting: SET INSERT; Ins
// toggles it and the cursor shape shows it); Enter breaks the line when inserting, else goes
// to the start of the next line; BackSpace and Del delete (joining lines at their ends);
// Tab inserts blanks to the next tab stop; Ctrl+Y deletes the current line; arrows,
// Home/End (the shown line), PgUp/PgDn (a window), Ctrl+Home (the window's first line),
// Ctrl+PgUp/Ctrl+PgDn (the start and the end of the text) move. Ctrl+W ends keeping the
// edit; Esc ends with the text as it was, asking first when it was changed. Read-only, the
// keys only move (and Esc or Ctrl+W end).
//
// The user routine (the original's memo-editor contract) is called with (mode, line, column)
// -- line 1-based, column 0-based, of the cursor in the text -- mode 0 when no key waits,
// 1 for a key the editor does not handle while the text is unchanged, 2 the same once it was
// changed, 3 at the start (repeated until it answers 0). The keys Ctrl+Y, Ins, Ctrl+W and
// Esc are the routine's too before the editor acts on them. Answers: 0 the editor's own
// handling of the key, 32 ignore the key, 33 type the key as a character, 1..31 act as that
// key (23 saves, 27 abandons...). A routine may push keys; the editor reads them as typed.
#pragma once

#include <functional>
#include <string>

namespace scr {

namespace memo {
inline constexpr int kIdle = 0, kUnknownKey = 1, kUnknownKeyChanged = 2, kInit = 3;
inline constexpr int kDefault = 0, kIgnore = 32, kData = 33;
}  // namespace memo

struct MemoEdit {
  std::string text;
  int top = 0, left = 0, bottom = 24, right = 79;
  bool editable = true;
  std::function<int(int mode, int line, int col)> userRoutine;
  int lineWidth = 0;  // 0: the window's width
  int tabSize = 4;
  int startLine = 1;  // where the cursor starts: line (1-based) and column (0-based)
  int startCol = 0;
};

struct MemoResult {
  std::string text;    // the edited text when saved, else the text given
  bool saved = false;  // ended with Ctrl+W
  bool changed = false;  // the edit changed the text (whether saved or not)
  int exitKey = 0;
};

MemoResult editMemo(const MemoEdit& edit);

}  // namespace scr
