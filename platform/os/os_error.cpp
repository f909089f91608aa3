// Host errno -> the system's operating-system codes, in one place.
#include "platform/os/os_error.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/runtime/error.h"

namespace os {

namespace {
// osCodeOf and statusFromErrno both read this one table, so the kind and the code of an error
// cannot disagree.
struct Mapping {
  rt::Status::Kind kind;
  int code;
};

Mapping mappingOf(int err) {
  using K = rt::Status::Kind;
  namespace c = rt::oscode;
  switch (err) {
    // errno 0 is success, which statusFromErrno turns into an ok Status rather than an error.
    case 0: return {K::Ok, 0};
    case ENOENT: return {K::NotFound, c::kFileNotFound};
    case ENOTDIR: return {K::PathNotFound, c::kPathNotFound};
    case ENAMETOOLONG: return {K::PathNotFound, c::kPathNotFound};
    case EMFILE:
    case ENFILE: return {K::TooManyOpenFiles, c::kTooManyOpenFiles};
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return {K::AccessDenied, c::kAccessDenied};
    case EBUSY:
    case ETXTBSY: return {K::SharingViolation, c::kSharingViolation};
    case EAGAIN:
    case EDEADLK: return {K::LockViolation, c::kLockViolation};
    case EEXIST: return {K::Exists, c::kFileExists};
    case ENOSPC:
#ifdef EDQUOT
    // A quota error exists only on hosts that define EDQUOT; like ENOSPC and EFBIG, it counts as a
    // full disk.
    case EDQUOT:
#endif
    case EFBIG: return {K::DiskFull, c::kDiskFull};
    // Any errno not listed becomes IoError with code 31.
    default: return {K::IoError, 31};
  }
}
}  // namespace

int osCodeOf(int err) { return mappingOf(err).code; }

rt::Status statusFromErrno(int err, std::string_view what) {
  Mapping m = mappingOf(err);
  if (m.kind == rt::Status::Kind::Ok) return rt::Status::ok();
  // The text is `what`, a colon and the host's strerror text, for example "a.dbf: No such file or
  // directory" for ENOENT.
  return rt::Status::error(m.kind, m.code, std::string(what) + ": " + std::strerror(err));
}

}  // namespace os
