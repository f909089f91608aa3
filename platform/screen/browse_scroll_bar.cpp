/*
 * Draws a browse's scroll bar in one screen column. It puts a track between the browse's top and
 * bottom rows, arrows where records lie outside the window, and a thumb placed by the source's
 * position over its count.
 */
#include "platform/screen/browse_scroll_bar.h"

#include <algorithm>

#include "platform/screen/screen.h"

namespace scr {

void drawScrollBar(Browse& b, int column, Attr attr) {
  Screen& s = screen();
  const int top = b.top(), bottom = b.bottom();
  if (bottom - top < 2) return;  // no room for a track between the arrows
  DrawBatch batch(s);
  for (int r = top + 1; r < bottom; ++r) s.write(r, column, std::string_view(&kScrollTrack, 1), attr);
  const long long count = b.source().count ? b.source().count() : 0;
  const long long position = b.source().position ? b.source().position() : 0;
  const long long rows = b.rowCount(), current = b.rowPos();
  bool above = count > 0 && position - current > 0;
  bool below = count > 0 && (count - position) - (rows - current) > 0;
  s.write(top, column, above ? "^" : " ", attr);
  s.write(bottom, column, below ? "v" : " ", attr);
  if (count <= 0) return;
  const double ratio = static_cast<double>(position) / static_cast<double>(count);
  // Example: 100 records, 10 data rows and top 1. Position 50 gives offset 5 and the thumb on row
  // 6; position 100 gives row 11, which is held at bottom - 1.
  long long offset = std::max<long long>(1, static_cast<long long>(static_cast<double>(rows) * ratio));
  int thumb = static_cast<int>(std::min<long long>(top + offset, bottom - 1));
  s.write(thumb, column, std::string_view(&kScrollThumb, 1), attr);
}

}  // namespace scr
