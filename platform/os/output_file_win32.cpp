// Windows output files (output_file.h), through the C runtime's descriptors: binary mode, so
// the bytes reach the file as written, and shared, so a viewer may read the file meanwhile.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "platform/os/os_error.h"
#include "platform/os/output_file.h"

namespace os {

rt::Result<OutputFile> OutputFile::open(std::string_view path, bool append) {
  std::string p(path);
  int fd = -1;
  int flags = _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT | (append ? _O_APPEND : _O_TRUNC);
  if (::_sopen_s(&fd, p.c_str(), flags, _SH_DENYNO, _S_IREAD | _S_IWRITE) != 0 || fd < 0)
    return statusFromErrno(errno, p);
  return OutputFile(fd, std::move(p));
}

rt::Status OutputFile::write(std::string_view bytes) {
  if (fd_ < 0) return rt::Status::error(rt::Status::Kind::InvalidArgument, 6, path_ + ": not open");
  while (!bytes.empty()) {
    unsigned chunk = static_cast<unsigned>(bytes.size() > (1u << 30) ? (1u << 30) : bytes.size());
    int n = ::_write(fd_, bytes.data(), chunk);
    if (n <= 0) {
      rt::Status s = statusFromErrno(n < 0 ? errno : ENOSPC, path_);
      if (failure_) failure_ = s;
      return s;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return rt::Status::ok();
}

rt::Status OutputFile::close() {
  if (fd_ < 0) return rt::Status::ok();
  rt::Status result = std::exchange(failure_, rt::Status::ok());
  if (::_close(std::exchange(fd_, -1)) != 0 && result) result = statusFromErrno(errno, path_);
  return result;
}

}  // namespace os
