// The choice list: items in a window, one of them current, chosen with the keys or the mouse
// (ACHOICE).
//
// Items show one per row, cut or padded to the window's width: the current one in the
// enhanced colour, the enabled ones in the standard colour, the disabled ones in the
// unselected colour; disabled items are never current. The list scrolls to keep the current
// item in the window.
//
// Keys the list handles itself: Up, Down, PgUp, PgDn, Home and Ctrl+PgUp (the first item),
// End and Ctrl+PgDn (the last item), Ctrl+Home and Ctrl+End (the first and last item in the
// window); the mouse wheel as Up and Down; a left click on an item makes it current.
// Without a key routine: Enter (or a click on an item) chooses, Esc, Left and Right abort,
// a character moves to the next item that begins with it (either case), other keys are
// ignored. With a key routine, every other key (Enter and Esc too, and a click once it has
// made the item current) is the routine's: it is called with (mode, current item, row within
// the window) and answers what the list does next:
//   modes    0 idle (no key waits), 1 a move above the first item, 2 below the last item,
//            3 a key the list does not handle (read it with lastKey()), 4 no selectable item
//   answers  0 abort, 1 choose the current item, 2 go on, 3 move to the next item that
//            begins with the last key's character
// A routine may push keys; the list reads them as typed.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace scr {

namespace choice {
inline constexpr int kIdle = 0, kHitTop = 1, kHitBottom = 2, kException = 3, kNoItem = 4;
inline constexpr int kAbort = 0, kSelect = 1, kGoOn = 2, kGotoLetter = 3;
}  // namespace choice

struct ChoiceList {
  int top = 0, left = 0, bottom = 0, right = 0;
  std::vector<std::string> items;
  std::vector<bool> enabled;  // shorter than the items: the rest are enabled
  // (mode, current item 1-based, row within the window 0-based) -> answer.
  std::function<int(int mode, int current, int row)> keyRoutine;
  int current = 1;       // the item current at the start
  int initialRow = -1;   // its row within the window (-1: as near the top as it goes)
};

struct ChoiceResult {
  int chosen = 0;   // the item chosen, 0 when aborted
  int current = 0;  // the item current at the end
};

ChoiceResult chooseFrom(const ChoiceList& list);

}  // namespace scr
