// Share modes of whole-file opens, as the system's programs see them on Windows, emulated
// with the table store's byte-range convention: an open holds a 1-byte lock at offset
// 0x7FFFFFFF of the file, a read lock for a shared open and a write lock for an exclusive
// one, taken without waiting. A refused lock is a sharing violation (OS code 32).
//
// Changing an open's lock on that byte from a write lock to a read lock (tryLock of
// kShareLockOffset, 1 byte, shared) turns an exclusive open into a shared one on both hosts.
//
// Presence files use it: a run holds its ".usr" file with a shared open for its whole life,
// so another program's exclusive open of it is refused while the run lives and succeeds once
// the run has died (the lock goes with the process).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/os/files.h"
#include "platform/runtime/status.h"

namespace os {

inline constexpr std::uint64_t kShareLockOffset = 0x7FFFFFFF;
// Writers that change a shared text file where it lies (a log's append, a settings file
// rewritten in place) hold a write lock on this byte of the file itself while they read and
// write it, so two of them never interleave. It lies past any text file's data, so on Windows
// the lock never stands in a reader's way.
inline constexpr std::uint64_t kWriteLockOffset = 0x7FFFFFFE;

// Opens an existing file and takes the shared-open lock.
rt::Result<File> openShared(std::string_view path, Access access);
// Opens an existing file and takes the exclusive-open lock.
rt::Result<File> openExclusive(std::string_view path, Access access);
// True when a live open elsewhere (another process, or another File of this one) holds the
// file, so an exclusive open would be refused. A missing file is not held.
bool heldElsewhere(std::string_view path);

}  // namespace os
