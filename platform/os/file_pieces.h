// Reading a whole file front to back in pieces, for the code that digests it on either system
// (file_digest_posix.cpp, file_digest_win32.cpp).
#pragma once

#include <cstddef>
#include <functional>

#include "platform/os/files.h"
#include "platform/runtime/status.h"

namespace os::detail {

// Hands the file's bytes to `take` in pieces of 64 KB; the first failure, of the read or of
// `take`, ends the walk and is the result.
rt::Status readInPieces(const File& file, const std::function<rt::Status(const unsigned char*, std::size_t)>& take);

}  // namespace os::detail
