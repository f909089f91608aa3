// Share modes of whole-file opens on Windows: the system's own, through CreateFile. A shared
// open lets others read and write; an exclusive one lets no one else open the file at all
// (deleting or renaming it by name stays allowed, as for every File). A refusal is the sharing
// violation (OS code 32) the error handler reports. The byte at kShareLockOffset is locked as
// well, so a program that only looks at the lock byte sees the open too; making that byte's
// lock a read lock turns an exclusive open into a shared one, as on POSIX (File::becomeShared).
#include <windows.h>

#include "platform/os/os_error.h"
#include "platform/os/share_mode.h"
#include "platform/runtime/error.h"

namespace os {

rt::Result<File> openWithShare(std::string_view path, Access access, bool exclusive) {
  const DWORD share = exclusive ? FILE_SHARE_DELETE : (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  rt::Result<File> f = File::openWith(path, OPEN_EXISTING, access == Access::ReadWrite, share);
  if (!f) {
    if (f.status().kind() == rt::Status::Kind::SharingViolation)
      return rt::Status::error(rt::Status::Kind::SharingViolation, rt::oscode::kSharingViolation,
                               std::string(path) + ": in use by another process");
    return f;
  }
  f->exclusiveOpen_ = exclusive;
  f->writable_ = access == Access::ReadWrite;
  rt::Status locked = f->tryLock(kShareLockOffset, 1, exclusive);
  if (!locked && locked.kind() == rt::Status::Kind::LockViolation)
    return rt::Status::error(rt::Status::Kind::SharingViolation, rt::oscode::kSharingViolation,
                             std::string(path) + ": in use by another process");
  if (!locked) return locked;
  return f;
}

rt::Result<File> openShared(std::string_view path, Access access) { return openWithShare(path, access, false); }

rt::Result<File> openExclusive(std::string_view path, Access access) { return openWithShare(path, access, true); }

bool heldElsewhere(std::string_view path) {
  rt::Result<File> f = openExclusive(path, Access::Read);
  return !f && f.status().kind() == rt::Status::Kind::SharingViolation;
}

}  // namespace os
