// The browse on screen as an object of the language (class TBROWSE), for what takes a browse
// by name: the clipboard copy (TABLETOCLIPBOARD), key actions and callbacks written as blocks,
// and CTRLDBEDIT, DOGET and INSERECOLUNA called from an expression.
//
// The object answers, while its browse is on screen:
//   COLCOUNT, GETCOLUMN(n)          the columns (a TBCOLUMN: HEADING, FOOTING, PICTURE and
//                                   BLOCK, a block reading the column from the current record);
//                                   DELCOLUMN(n)
//   ROWPOS, ROWCOUNT, COLPOS, FREEZE, COLORSPEC, NTOP, NLEFT, NBOTTOM, NRIGHT, HITTOP,
//   HITBOTTOM, STABLE               the browse's state (COLPOS, FREEZE and COLORSPEC assignable)
//   UP, DOWN, PAGEUP, PAGEDOWN, GOTOP, GOBOTTOM, LEFT, RIGHT, HOME, END, PANHOME, PANEND,
//   PANLEFT, PANRIGHT, REFRESHALL, REFRESHCURRENT   moves (drawn at the next STABILIZE); each
//                                   gives the object
//   STABILIZE, FORCESTABLE          draw what the moves marked
// Once the browse is gone (its binding ended), every message gives nil (COLCOUNT 0) and the
// routines that take a browse refuse the object: a block kept in a variable past its browse
// never reaches a browse that no longer exists.
#pragma once

#include <memory>

#include "platform/runtime/value.h"
#include "platform/screen/browse.h"

namespace tabedit {

struct BrowseLink;

// Binds a browse to its language object for the binding's life (the object's identity stays
// the same for every call of a key routine, so per-browse state can hang on it).
class BrowseBinding {
 public:
  explicit BrowseBinding(scr::Browse& browse);
  ~BrowseBinding();
  BrowseBinding(const BrowseBinding&) = delete;
  BrowseBinding& operator=(const BrowseBinding&) = delete;

  const rt::Value& object() const { return object_; }
  scr::Browse& browse() const;

 private:
  std::shared_ptr<BrowseLink> link_;
  rt::Value object_;
};

// A TBCOLUMN object of a column as it is now (HEADING, FOOTING, PICTURE, BLOCK).
rt::Value columnObject(const scr::BrowseColumn& column);

// The browse a TBROWSE object stands for; nullptr for any other value and once it is gone.
scr::Browse* browseOf(const rt::Value& object);

// What a key routine called by name keeps for one browse (CTRLDBEDIT's per-browse state):
// empty at first, dropped when the browse's binding ends. nullptr when `object` is no live
// browse.
std::shared_ptr<void>* keyRoutineStateOf(const rt::Value& object);

// A key routine written in the language: a block, or the name of a routine, called with
// (mode, column, browse object). Its result gives the browse's answer as keyRoutineResult
// does. The routine binds the browse it runs at its first call and lets it go when destroyed.
// Anything else gives no routine (the browse's own keys: Esc and Enter end it).
scr::Browse::KeyRoutine languageKeyRoutine(rt::Value routine);

// A key routine's or key action's result: 0 end, 1 go on, 2 redisplay all; anything but a
// whole number from 0 to 2 counts as 1.
int keyRoutineResult(const rt::Value& v);

}  // namespace tabedit
