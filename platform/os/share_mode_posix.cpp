// Share-mode emulation of whole-file opens (see share_mode.h).
#include "platform/os/share_mode.h"

#include "platform/runtime/error.h"

namespace os {

namespace {
rt::Result<File> openLocked(std::string_view path, Access access, bool exclusive) {
  // A write lock needs a descriptor open for writing: an exclusive open for reading opens the
  // file for both when it may, and keeps a read lock on a file it may only read (which still
  // keeps out every other exclusive open).
  rt::Result<File> f = File::open(path, exclusive ? Access::ReadWrite : access);
  bool writeLock = exclusive;
  if (!f && exclusive && access == Access::Read && f.status().kind() == rt::Status::Kind::AccessDenied) {
    f = File::open(path, Access::Read);
    writeLock = false;
  }
  if (!f) return f;
  rt::Status locked = f->tryLock(kShareLockOffset, 1, writeLock);
  if (!locked && locked.kind() == rt::Status::Kind::LockViolation) {
    return rt::Status::error(rt::Status::Kind::SharingViolation, rt::oscode::kSharingViolation,
                             std::string(path) + ": in use by another process");
  }
  if (!locked) return locked;
  return f;
}
}  // namespace

rt::Result<File> openShared(std::string_view path, Access access) { return openLocked(path, access, false); }

rt::Result<File> openExclusive(std::string_view path, Access access) { return openLocked(path, access, true); }

bool heldElsewhere(std::string_view path) {
  rt::Result<File> f = openExclusive(path, Access::Read);
  return !f && f.status().kind() == rt::Status::Kind::SharingViolation;
}

}  // namespace os
