#include "lib/tables/area_browse.h"

#include "platform/tablestore/table_store.h"

namespace tables {

namespace {

ts::WorkArea* areaNumbered(int number) { return number > 0 ? ts::store().area(number) : nullptr; }

}  // namespace

scr::BrowseSource areaBrowseSource(int area) {
  if (area == 0) {
    ts::WorkArea* current = ts::store().currentArea();
    area = current ? current->number() : 0;
  }
  scr::BrowseSource s;
  // One record at a time, stopping at either end (as the original's skipper does: filters and
  // deleted records are the area's business).
  s.skip = [area](long long n) -> long long {
    ts::WorkArea* w = areaNumbered(area);
    if (!w) return 0;
    long long moved = 0;
    while (moved < n) {
      w->skip(1);
      if (w->eof()) {
        w->skip(-1);
        break;
      }
      ++moved;
    }
    while (moved > n) {
      w->skip(-1);
      if (w->bof()) break;
      --moved;
    }
    return moved;
  };
  s.goTop = [area] {
    if (ts::WorkArea* w = areaNumbered(area)) w->goTop();
  };
  s.goBottom = [area] {
    if (ts::WorkArea* w = areaNumbered(area)) w->goBottom();
  };
  s.empty = [area] {
    ts::WorkArea* w = areaNumbered(area);
    if (!w) return true;
    if (!w->eof()) return false;
    w->goTop();  // a filter may hide every record: the first visible one says
    return w->eof();
  };
  s.position = [area]() -> long long {
    ts::WorkArea* w = areaNumbered(area);
    return w ? static_cast<long long>(w->keyNo()) : 0;
  };
  s.count = [area]() -> long long {
    ts::WorkArea* w = areaNumbered(area);
    return w ? static_cast<long long>(w->keyCount()) : 0;
  };
  return s;
}

}  // namespace tables
