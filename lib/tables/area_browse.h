// A work area as the data source of a table browse (platform/screen/browse.h): the browse moves
// through the area's records in its active order, and its scroll bar reads the record's key
// position and the key count of that order (the record number and the record count without
// one). The area is looked up by number at every call, so a browse over an area closed meanwhile
// sees no records instead of a dangling table.
#pragma once

#include "platform/screen/browse.h"

namespace tables {

// The source over work area `area` (0: the area current when this is called).
scr::BrowseSource areaBrowseSource(int area = 0);

}  // namespace tables
