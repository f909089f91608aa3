// The table browse's scroll bar: one column (right of the browse), from the browse's top row to
// its bottom row, that tells where the current record stands in the source's order:
//
//   top row      "^" when records lie above the window (position - current row > 0), else blank
//   bottom row   "v" when records lie below it ((count - position) - (rows - current row) > 0),
//                else blank
//   the rows between   the track "░", with the thumb "▓" on row top + the larger of 1 and the
//                whole part of (data rows × position / count)
//
// Position and count are the source's (for a table, the key position and key count in the active
// order; see BrowseSource). The whole bar is drawn each time, so a thumb drawn before never
// stays behind; the thumb is kept on the track (a last record does not push it onto the
// bottom row or past it). Without a count only the track is drawn.
#pragma once

#include "platform/screen/browse.h"
#include "platform/screen/colour.h"

namespace scr {

inline constexpr char kScrollTrack = '\xB0';  // ░
inline constexpr char kScrollThumb = '\xB2';  // ▓

void drawScrollBar(Browse& browse, int column, Attr attr);

}  // namespace scr
