// APAGATMP: deleting a table file together with the index files of its area.
#pragma once

#include <string_view>

namespace tables {

// APAGATMP: closes the area `alias` (collecting its index files), deletes file and those index
// files. True when file no longer exists. Empty arguments default as the routine documents.
bool deleteTableFiles(std::string_view file = "", std::string_view alias = "");

// The bound on APAGATMP's delete attempts (each failed delete waits 100 ms before the next).
inline constexpr int kDeleteAttempts = 50;

}  // namespace tables
