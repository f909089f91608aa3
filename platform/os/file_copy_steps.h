// The steps of a file copy that both systems take alike (file_copy.cpp); each system's
// copyFileKeepingTimes reads the source's facts, stamps the copy and puts it in place.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/file_times.h"
#include "platform/os/files.h"
#include "platform/runtime/status.h"

namespace os::detail {

// The name the copy is written under beside `to` before it is renamed over it.
std::string temporaryCopyName(const std::string& to);

// Writes the `size` bytes of `source` into the new file `temp` (replacing one of that name)
// and puts them on disk: in chunks, asking `progress` before the first and after each, when
// it is given; `shortRead` is the failure of a source found shorter than `size`. On any
// failure `temp` is removed.
rt::Status copyToTemporary(const File& source, std::uint64_t size, const std::string& temp,
                           const CopyProgress& progress, const rt::Status& shortRead);

}  // namespace os::detail
