// The browse on screen as an object of the language, for the routines that take a browse
// (TABLETOCLIPBOARD copies what the browse shows): it answers COLCOUNT and GETCOLUMN(n), and
// each column answers HEADING and BLOCK (a block reading the column from the current record).
#pragma once

#include "platform/runtime/value.h"
#include "platform/screen/browse.h"

namespace tabedit {

// REQUIRES `browse` outlives every evaluation of the columns' blocks: the object is made for a
// call made while the browse is on screen.
rt::Value browseObject(scr::Browse& browse);

}  // namespace tabedit
