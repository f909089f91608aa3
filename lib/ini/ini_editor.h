// EDITINI and FINDSTR (module HBCFGCRV): a text file edited on the whole screen with the memo
// editor, and its search on F3.
//
// EDITINI draws a window from row 4, column 0 to row last - 4, column last - 2 titled with the
// file name (the current folder before it when the name has none), edits the text inside it
// and writes it back through MEMOWRITE with a final line end: Ctrl+W writes the edited text,
// Esc the text as it was. While it runs F3 searches, Alt+I opens the remembered-values file
// (COOKIE.SYS, or the .CFG that stands for it) in a nested editor, and Alt+E does nothing.
//
// FINDSTR asks for a text ("Procura") and moves the editor's cursor to the next line, after
// the last hit, that holds it without regard to case. It looks in the text as it was when the
// editor opened, cut in lines of the editor's line width as the editor shows them.
#pragma once

#include <string_view>

namespace ini {

inline constexpr int kFindKey = -2;  // F3
inline constexpr int kDefaultLineWidth = 200;

// EDITINI: `editable` false only shows the text (and writes nothing back).
void editIni(std::string_view file, bool editable = true, int lineWidth = kDefaultLineWidth);

// FINDSTR: the search of the innermost running EDITINI; nothing when no editor runs.
void findInEditor();

}  // namespace ini
