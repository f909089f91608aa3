// POSIX output files (output_file.h).
#include "platform/os/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os/os_error.h"

namespace os {

rt::Result<OutputFile> OutputFile::open(std::string_view path, bool append) {
  std::string p(path);
  int fd;
  // The open is retried while a signal interrupts it; append keeps the contents and sends every
  // write to the end, otherwise the file is emptied.
  do fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return statusFromErrno(errno, p);
  return OutputFile(fd, std::move(p));
}

rt::Status OutputFile::write(std::string_view bytes) {
  if (fd_ < 0) return rt::Status::error(rt::Status::Kind::InvalidArgument, 6, path_ + ": not open");
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    // An interrupted write is retried, not reported.
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes is reported as EIO, so the loop cannot spin without progress.
    if (n <= 0) {
      rt::Status s = statusFromErrno(n < 0 ? errno : EIO, path_);
      // failure_ takes the error only while it holds none, so close() reports the first failure
      // and later ones are only returned.
      if (failure_) failure_ = s;
      return s;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return rt::Status::ok();
}

rt::Status OutputFile::close() {
  if (fd_ < 0) return rt::Status::ok();
  // The stored write failure is taken and cleared; a close error replaces it only when no write
  // failed.
  rt::Status result = std::exchange(failure_, rt::Status::ok());
  if (::close(std::exchange(fd_, -1)) != 0 && result) result = statusFromErrno(errno, path_);
  return result;
}

}  // namespace os
