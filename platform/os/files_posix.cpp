// POSIX files, open-file-description byte-range locks and folder operations.
#include "platform/os/files.h"

#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/os/os_error.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"

// The lock tests use offsets up to 0x7FFFFFFF. A 32-bit off_t would make the casts in ofdLock and
// the positional reads and writes overflow, so such a build stops here.
static_assert(sizeof(off_t) == 8, "lock offsets past 2^31 need a 64-bit off_t");

namespace os {

namespace fs = std::filesystem;

namespace {
// A missing file inside a missing folder is "path not found", as the system reports it.
rt::Status openFailure(int err, const std::string& path) {
  // Example: "/t/no/none" fails with ENOENT and its parent "/t/no" is not a folder, so the result
  // is PathNotFound (code 3). "/t/none" with "/t" present falls through to the plain errno mapping
  // (code 2). A bare name has an empty parent and always falls through.
  if (err == ENOENT) {
    fs::path parent = fs::path(path).parent_path();
    std::error_code ec;
    if (!parent.empty() && !fs::is_directory(parent, ec))
      return rt::Status::error(rt::Status::Kind::PathNotFound, rt::oscode::kPathNotFound,
                               path + ": folder not found");
  }
  return statusFromErrno(err, path);
}
}  // namespace

rt::Result<File> File::openWith(std::string_view path, int flags) {
  std::string p(path);
  int fd;
  // The open is retried when a signal interrupts it. O_CLOEXEC keeps the descriptor out of child
  // processes. The 0666 mode only matters with O_CREAT and is reduced by the umask.
  do fd = ::open(p.c_str(), flags | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return openFailure(errno, p);
  struct stat st;
  // A read-only open of a folder succeeds on POSIX, so fstat catches it. EISDIR is then reported;
  // the tests expect OS code 5 for it.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return statusFromErrno(EISDIR, p);
  }
  return File(fd, std::move(p));
}

rt::Result<File> File::open(std::string_view path, Access access) {
  return openWith(path, access == Access::Read ? O_RDONLY : O_RDWR);
}
rt::Result<File> File::create(std::string_view path, bool truncate) {
  return openWith(path, O_RDWR | O_CREAT | (truncate ? O_TRUNC : 0));
}
// O_EXCL makes the open fail with EEXIST (OS code 80) when the name is already taken, with no
// window between a test and the creation.
rt::Result<File> File::createNew(std::string_view path) { return openWith(path, O_RDWR | O_CREAT | O_EXCL); }

File::~File() { close(); }
// The source is left with fd -1, so its destructor and close() do nothing.
File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }
File& File::operator=(File&& other) noexcept {
  // The self-move guard stops close() from shutting the descriptor that is about to be kept.
  if (this != &other) {
    close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

// Setting -1 makes a second close, or the destructor after close, a no-op.
void File::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// pread leaves the descriptor's offset alone, so reads at different offsets do not disturb one
// another. The loop gathers short reads, and only end of file stops it early. Example: a 13-byte
// file, offset 11, size 8 reads 2 bytes, then 0, and returns 2.
rt::Result<std::size_t> File::readAt(std::uint64_t offset, void* buffer, std::size_t size) const {
  std::size_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < size) {
    ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return statusFromErrno(errno, path_);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

rt::Status File::writeAt(std::uint64_t offset, const void* data, std::size_t size) {
  std::size_t done = 0;
  const auto* in = static_cast<const char*>(data);
  while (done < size) {
    ssize_t n = ::pwrite(fd_, in + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return statusFromErrno(errno, path_);
    }
    // A zero-byte write would loop forever, so it is reported as a full disk.
    if (n == 0) return statusFromErrno(ENOSPC, path_);
    done += static_cast<std::size_t>(n);
  }
  return rt::Status::ok();
}

rt::Status File::copyFrom(const File& source, std::uint64_t size) {
  std::uint64_t done = 0;
#ifdef __linux__
  while (done < size) {
    // The offsets are restarted from `done` on each pass, so a partial kernel copy resumes exactly
    // where it stopped.
    loff_t in = static_cast<loff_t>(done), out = static_cast<loff_t>(done);
    ssize_t n = ::copy_file_range(source.fd_, &in, fd_, &out, static_cast<std::size_t>(size - done), 0);
    if (n < 0 && errno == EINTR) continue;
    // These errors mean the kernel cannot copy between these files. The loop breaks, and the
    // buffered loop below carries on from `done`, keeping the bytes already copied.
    if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) break;
    if (n < 0) return statusFromErrno(errno, path_);
    // A zero return before `size` bytes means the source ended early.
    if (n == 0) return statusFromErrno(EIO, source.path_ + ": shorter than expected");
    done += static_cast<std::uint64_t>(n);
  }
#endif
  // The buffered copy moves 1 MiB at a time. Example: 3 MiB + 17 bytes takes three full chunks and
  // then one of 17 bytes.
  std::vector<char> buffer(1 << 20);
  while (done < size) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - done));
    auto got = source.readAt(done, buffer.data(), want);
    if (!got) return got.status();
    if (got.value() == 0) return statusFromErrno(EIO, source.path_ + ": shorter than expected");
    if (auto s = writeAt(done, buffer.data(), got.value()); !s) return s;
    done += got.value();
  }
  return rt::Status::ok();
}

rt::Result<std::uint64_t> File::size() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return statusFromErrno(errno, path_);
  return static_cast<std::uint64_t>(st.st_size);
}

rt::Result<Ownership> File::ownership() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return statusFromErrno(errno, path_);
  // The mask keeps the permission, set-id and sticky bits and drops the file-type bits.
  return Ownership{static_cast<unsigned>(st.st_mode & 07777), static_cast<long>(st.st_uid),
                   static_cast<long>(st.st_gid)};
}

rt::Status File::setOwnership(const Ownership& wanted) {
  auto now = ownership();
  if (!now) return now.status();
  // fchown is called only when the owner or group differs, so an unprivileged process can still
  // reapply the mode of a file it already owns.
  if (now->owner != wanted.owner || now->group != wanted.group) {
    if (::fchown(fd_, static_cast<uid_t>(wanted.owner), static_cast<gid_t>(wanted.group)) != 0)
      return statusFromErrno(errno, path_);
  }
  // chown clears the set-id bits, so the mode is given afterwards.
  if (::fchmod(fd_, static_cast<mode_t>(wanted.mode)) != 0) return statusFromErrno(errno, path_);
  return rt::Status::ok();
}

rt::Status File::truncate(std::uint64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return statusFromErrno(errno, path_);
  return rt::Status::ok();
}

rt::Status File::sync() {
  if (::fdatasync(fd_) != 0) return statusFromErrno(errno, path_);
  return rt::Status::ok();
}

namespace {
// F_OFD_* locks belong to the open file description, not the process, so each File's locks are its
// own. A length of 0 covers the file from `offset` to any end.
rt::Status ofdLock(int fd, int cmd, short type, std::uint64_t offset, std::uint64_t length,
                   const std::string& path) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;  // required by open-file-description locks
  for (;;) {
    if (::fcntl(fd, cmd, &fl) == 0) return rt::Status::ok();
    // A wait interrupted by a signal is restarted, so lockWait only returns once it holds the lock
    // or hits a real error.
    if (errno == EINTR) continue;
    // A conflicting lock is reported as EAGAIN or EACCES depending on the system. Both map to
    // LockViolation with OS code 33.
    if (errno == EAGAIN || errno == EACCES)
      return rt::Status::error(rt::Status::Kind::LockViolation, rt::oscode::kLockViolation,
                               path + ": locked by another process");
    return statusFromErrno(errno, path);
  }
}
}  // namespace

rt::Status File::tryLock(std::uint64_t offset, std::uint64_t length, bool exclusive) {
  return ofdLock(fd_, F_OFD_SETLK, exclusive ? F_WRLCK : F_RDLCK, offset, length, path_);
}
rt::Status File::lockWait(std::uint64_t offset, std::uint64_t length, bool exclusive) {
  return ofdLock(fd_, F_OFD_SETLKW, exclusive ? F_WRLCK : F_RDLCK, offset, length, path_);
}
rt::Status File::unlock(std::uint64_t offset, std::uint64_t length) {
  // Unlocking a range that this File does not hold still succeeds.
  return ofdLock(fd_, F_OFD_SETLK, F_UNLCK, offset, length, path_);
}

rt::Result<bool> File::lockedByOthers(std::uint64_t offset, std::uint64_t length) const {
  struct flock fl {};
  // A lock owned by this same open description never counts as a conflict, so only other opens'
  // locks are reported.
  fl.l_type = F_WRLCK;  // conflicts with every lock, read or write
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;
  if (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) return statusFromErrno(errno, path_);
  // The query rewrites l_type to F_UNLCK when nothing conflicts; any other value means some lock
  // overlaps.
  return fl.l_type != F_UNLCK;
}

bool File::isAt(std::string_view path) const {
  struct stat mine, there;
  if (::fstat(fd_, &mine) != 0 || ::stat(std::string(path).c_str(), &there) != 0) return false;
  // Device plus inode identify the file, so a rename away or a delete followed by a new file at
  // `path` gives false. A failing stat on either side also gives false.
  return mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
}

bool exists(std::string_view path) {
  struct stat st;
  return ::stat(std::string(path).c_str(), &st) == 0;
}

bool isFolder(std::string_view path) {
  struct stat st;
  return ::stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isLink(std::string_view path) {
  struct stat st;
  // lstat looks at the link itself, so a link that leads nowhere still counts.
  return ::lstat(std::string(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool isRegularFile(std::string_view path) {
  struct stat st;
  // stat follows links, so a dangling link or a folder gives false.
  return ::stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

rt::Result<std::uint64_t> fileSize(std::string_view path) {
  struct stat st;
  std::string p(path);
  // openFailure tells a missing file (code 2) from a missing folder (code 3).
  if (::stat(p.c_str(), &st) != 0) return openFailure(errno, p);
  return static_cast<std::uint64_t>(st.st_size);
}

rt::Status rename(std::string_view from, std::string_view to) {
  std::string f(from), t(to);
  // POSIX rename replaces an existing file at `to` in one step.
  if (::rename(f.c_str(), t.c_str()) != 0) return statusFromErrno(errno, f);
  return rt::Status::ok();
}

rt::Status renameNoReplace(std::string_view from, std::string_view to) {
  std::string f(from), t(to);
  // RENAME_NOREPLACE fails with EEXIST (code 80) when `to` exists. Other errors, except "flag not
  // supported", are reported as they are.
  if (::renameat2(AT_FDCWD, f.c_str(), AT_FDCWD, t.c_str(), RENAME_NOREPLACE) == 0) return rt::Status::ok();
  if (errno != EINVAL && errno != ENOSYS) return statusFromErrno(errno, t);
  // A file system without the flag: a hard link is made only when the name is free.
  if (::link(f.c_str(), t.c_str()) != 0) return statusFromErrno(errno, t);
  ::unlink(f.c_str());
  return rt::Status::ok();
}

bool sameFile(std::string_view a, std::string_view b) {
  struct stat sa, sb;
  if (::stat(std::string(a).c_str(), &sa) != 0 || ::stat(std::string(b).c_str(), &sb) != 0) return false;
  // Hard links to one file share device and inode, so they count as the same file; a copy does
  // not. A missing path gives false.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

rt::Status remove(std::string_view path) {
  std::string p(path);
  // unlink removes files only; a folder is not removed by this call.
  if (::unlink(p.c_str()) != 0) return openFailure(errno, p);
  return rt::Status::ok();
}

rt::Status createFolder(std::string_view path) {
  std::string p(path);
  // The 0777 mode is reduced by the umask. An existing name fails with EEXIST.
  if (::mkdir(p.c_str(), 0777) != 0) return openFailure(errno, p);
  return rt::Status::ok();
}

rt::Status syncFolder(std::string_view folder) {
  // An empty folder name means the current folder.
  std::string f = folder.empty() ? std::string(".") : std::string(folder);
  int fd = ::open(f.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return openFailure(errno, f);
  // fsync on the folder's own descriptor is what commits the names created, renamed or removed in
  // it.
  rt::Status result = ::fsync(fd) == 0 ? rt::Status::ok() : statusFromErrno(errno, f);
  ::close(fd);
  return result;
}

rt::Result<std::vector<DirEntry>> listFolder(std::string_view folder, bool includeHidden) {
  std::string f = folder.empty() ? std::string(".") : std::string(folder);
  DIR* dir = ::opendir(f.c_str());
  if (!dir) return openFailure(errno, f);
  std::vector<DirEntry> out;
  // readdir never yields an empty name, so name[0] is always readable.
  while (dirent* d = ::readdir(dir)) {
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    DirEntry e;
    e.name = name;
    e.hidden = name[0] == '.';
    if (e.hidden && !includeHidden) continue;
    struct stat st;
    // stat follows links. When it fails, the entry is still listed, with isFolder false, size 0
    // and year 0.
    if (::stat((f + "/" + name).c_str(), &st) == 0) {
      e.isFolder = S_ISDIR(st.st_mode);
      e.size = static_cast<std::uint64_t>(st.st_size);
      struct tm tm {};
      if (::localtime_r(&st.st_mtime, &tm))
        e.modified = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    }
    out.push_back(std::move(e));
  }
  ::closedir(dir);
  // The sort is byte-wise, so uppercase names come before lowercase ones: "SUB" sorts before
  // "riitem.dbf".
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

// Only lexical work is done, so the file need not exist and links are not resolved. Example:
// "/t/SUB/../x" becomes "/t/x". If absolute() fails, the input is returned unchanged.
std::string fullPath(std::string_view path) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(std::string(path)), ec);
  if (ec) return std::string(path);
  return p.lexically_normal().string();
}

std::string findIgnoringCase(std::string_view path) {
  std::string p(path);
  // An exact match wins without listing the folder.
  if (exists(p)) return p;
  fs::path fp(p);
  std::string folder = fp.parent_path().string();
  std::string wanted = rt::upper(fp.filename().string());
  // Hidden names are included, and the folder is listed sorted, so among several case variants the
  // byte-wise first wins.
  auto list = listFolder(folder.empty() ? "." : folder, true);
  if (!list) return "";
  for (const DirEntry& e : list.value()) {
    // Folders are skipped. A path with no folder part gives back the bare matching name.
    if (!e.isFolder && rt::upper(e.name) == wanted) return folder.empty() ? e.name : (fp.parent_path() / e.name).string();
  }
  return "";
}

}  // namespace os
