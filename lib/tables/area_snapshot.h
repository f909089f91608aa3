// Work-area snapshots: SAVEAREA and RESTAREA, around a structure change that closes, rebuilds
// and reopens a caller's table. A snapshot is a plain value: it holds no reference to the
// area and may be restored after the table was closed, rebuilt or moved back under its name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace tables {

// The twelve values of the snapshot, in the order of its list form.
struct AreaSnapshot {
  int area = 0;                        // 1 work-area number
  std::string fileName;                // 2 table file name without folder and extension
  std::string alias;                   // 3
  int areaInside = 0;                  // 4 work-area number read inside the area
  bool selected = false;               // 5 the area was the current one
  long long position = 0;              // 6 -1 at beginning-of-file, 0 at end-of-file, else recno
  std::vector<long long> lockedRecords;  // 7
  std::string filter;                  // 8 filter expression text
  std::vector<std::string> indexNames; // 9 one per order: name only, no folder, no extension
  int activeOrder = 0;                 // 10 0 = natural order
  std::string driver;                  // 11
  std::string folder;                  // 12 without trailing separator; "" for a server driver

  // The list of twelve values SAVEAREA returns to callers by name.
  rt::Value toValue() const;
  // From that list; nothing for an empty or malformed list.
  static std::optional<AreaSnapshot> fromValue(const rt::Value& v);
};

// SAVEAREA: the snapshot of the area whose alias is NOMEARQ(table), or nothing when no area
// has it or its table file does not exist. With close the area is closed afterwards.
// driver "" = the default driver.
std::optional<AreaSnapshot> saveArea(std::string_view table, bool close = false,
                                     std::string_view driver = "");

// RESTAREA: reopens the table in its area under its alias (ARQCONS) with its indexes, makes
// the order active, locks the records again and goes back to the position (beginning- and
// end-of-file states included). The filter and the selected flag are not restored. Nothing
// is done for an empty snapshot.
void restoreArea(const std::optional<AreaSnapshot>& snapshot);

}  // namespace tables
