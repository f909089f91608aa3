// Share-mode emulation of whole-file opens (see share_mode.h).
#include "platform/os/share_mode.h"

#include "platform/runtime/error.h"

namespace os {

namespace {
// Opens with the caller's access, then takes the lock byte without waiting: a read lock for a
// shared open, a write lock for an exclusive one. Any refusal of the lock is reported as a sharing
// violation, whatever reason tryLock gave.
rt::Result<File> openLocked(std::string_view path, Access access, bool exclusive) {
  rt::Result<File> f = File::open(path, access);
  if (!f) return f;
  rt::Status locked = f->tryLock(kShareLockOffset, 1, exclusive);
  if (!locked) {
    return rt::Status::error(rt::Status::Kind::SharingViolation, rt::oscode::kSharingViolation,
                             std::string(path) + ": in use by another process");
  }
  return f;
}
}  // namespace

rt::Result<File> openShared(std::string_view path, Access access) { return openLocked(path, access, false); }

rt::Result<File> openExclusive(std::string_view path, Access access) { return openLocked(path, access, true); }

// Only a sharing violation counts as held; a missing or unopenable file gives false.
bool heldElsewhere(std::string_view path) {
  rt::Result<File> f = openExclusive(path, Access::Read);
  return !f && f.status().kind() == rt::Status::Kind::SharingViolation;
}

}  // namespace os
