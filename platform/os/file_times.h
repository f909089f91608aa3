// What a file listing shows about one file beyond its size: its dates (modified, accessed,
// created where the file system keeps it), its owner, and the file system it lies on; and a
// copy that keeps the modification date, as a copy made by the Windows shell does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/status.h"

namespace os {

// A moment in local time, to the nanosecond.
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  long nanos = 0;
  std::int64_t epochSeconds = 0;  // the same moment as seconds since 1970 (for comparisons)
  bool operator==(const LocalTime&) const = default;
};

struct FileTimes {
  std::uint64_t size = 0;
  bool isFolder = false;
  LocalTime modified;
  LocalTime accessed;
  std::optional<LocalTime> created;  // only where the file system records a birth time
  std::string owner;                 // the owner's account name, or its number when unnamed
};

// The facts of an existing file or folder (a link is followed).
rt::Result<FileTimes> fileTimes(std::string_view path);

// Copies `from` over `to` (created or replaced) and gives the copy the source's modification
// and access times. The copy is written under a temporary name beside `to` and renamed over
// it, so a failure never leaves a half file under the destination's name.
rt::Status copyFileKeepingTimes(std::string_view from, std::string_view to);

// The same, in chunks of kCopyChunk bytes, telling `progress` the bytes copied so far and the
// source's size: once before the first chunk and after each. When it answers false the copy
// stops, the temporary file is removed and the result is kCopyCancelled (the destination is
// as it was).
inline constexpr std::size_t kCopyChunk = 1 << 16;
inline constexpr int kCopyCancelled = 1223;  // the system's code of an operation the user cancelled
using CopyProgress = std::function<bool(std::uint64_t done, std::uint64_t size)>;
rt::Status copyFileKeepingTimes(std::string_view from, std::string_view to, const CopyProgress& progress);

// The folder where the file system holding `path` is mounted ("/" for the root file system);
// "" when `path` does not exist.
std::string mountPointOf(std::string_view path);

// The number of files (not folders) in a folder, hidden ones included; -1 when it cannot be
// listed.
long countFilesIn(std::string_view folder);

}  // namespace os
