// Files at an offset, byte-range locks, and the folder operations the engine and the library
// need; everything reports failures as rt::Status values. files_posix.cpp and files_win32.cpp.
//
// Locks belong to one open File (open-file-description locks on POSIX, LockFileEx on the file's
// handle on Windows), so two Files of the same path in one process behave as two workstations,
// and closing one never drops another's locks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/status.h"

namespace os {

enum class Access { Read, ReadWrite };

// Who may read and write a file: its permission bits and its owner and group.
struct Ownership {
  unsigned mode = 0;  // permission bits (07777)
  long owner = -1;
  long group = -1;
  bool operator==(const Ownership&) const = default;
};

class File;
#ifdef _WIN32
// An open with the system's share modes (share_mode.h builds on it).
rt::Result<File> openWithShare(std::string_view path, Access access, bool exclusive);
#endif

class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file. An open file may be renamed or removed by name (the structure
  // change renames the table files it holds open); a Windows build opens with delete sharing
  // (FILE_SHARE_DELETE) to keep that true.
  static rt::Result<File> open(std::string_view path, Access access);
  // Creates (or truncates, when `truncate`) a file for reading and writing.
  static rt::Result<File> create(std::string_view path, bool truncate = true);
  // Creates a new file; fails with OS code 80 when it exists.
  static rt::Result<File> createNew(std::string_view path);

#ifdef _WIN32
  bool isOpen() const { return handle_ != nullptr; }
#else
  bool isOpen() const { return fd_ >= 0; }
#endif
  const std::string& path() const { return path_; }

  // Reads up to `size` bytes at `offset`; returns the count read (short only at end of file).
  rt::Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t size) const;
  // Writes all `size` bytes at `offset`.
  rt::Status writeAt(std::uint64_t offset, const void* data, std::size_t size);
  // Copies `size` bytes of `source` from offset 0 to offset 0 of this file inside the kernel
  // (no trip through the program's memory), falling back to reading and writing where the
  // file systems cannot. A source shorter than `size` is an end-of-file error.
  rt::Status copyFrom(const File& source, std::uint64_t size);
  rt::Result<std::uint64_t> size() const;
  rt::Status truncate(std::uint64_t size);
  rt::Status sync();
  void close();
  // The open file's permissions and owner.
  rt::Result<Ownership> ownership() const;
  // Gives the open file those permissions and that owner (the owner only where it differs, as
  // only a privileged process may give a file away); a refusal is an access-denied status.
  rt::Status setOwnership(const Ownership& wanted);

  // Byte-range lock without waiting; a lock held by someone else gives a LockViolation (OS 33).
  rt::Status tryLock(std::uint64_t offset, std::uint64_t length, bool exclusive);
  // Byte-range lock, waiting while someone else holds it.
  rt::Status lockWait(std::uint64_t offset, std::uint64_t length, bool exclusive);
  rt::Status unlock(std::uint64_t offset, std::uint64_t length);
  // Whether another open of the file (another process, or another File of this one) holds a
  // lock that overlaps [offset, offset + length): one lock query, nothing taken. Open-file-
  // description and classic per-process locks are both seen.
  rt::Result<bool> lockedByOthers(std::uint64_t offset, std::uint64_t length) const;
  // Whether this open is still the file found at `path` (a rename or a delete may have moved
  // the file away since it was opened). An open that waited for a lock checks it before use.
  bool isAt(std::string_view path) const;

 private:
#ifdef _WIN32
  // A lock this File holds: Windows locks neither merge nor split, and an unlock must name a
  // range locked before, so the File remembers its own to give them POSIX's meaning (a lock
  // inside one already held is granted at once; an unlock frees what lies inside its range).
  struct HeldLock {
    std::uint64_t offset, length;
    bool exclusive;
    bool taken;  // held by the system (not only inside a wider lock of this File)
  };
  File(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  static rt::Result<File> openWith(std::string_view path, unsigned long disposition, bool write,
                                   unsigned long share);
  rt::Status lock(std::uint64_t offset, std::uint64_t length, bool exclusive, bool wait);
  rt::Status becomeShared();
  void* handle_ = nullptr;
  std::string path_;
  std::vector<HeldLock> locks_;
  bool exclusiveOpen_ = false;  // opened by openExclusive: no one else may open the file
  bool writable_ = false;
  friend rt::Result<File> openWithShare(std::string_view path, Access access, bool exclusive);
#else
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  static rt::Result<File> openWith(std::string_view path, int flags);
  int fd_ = -1;
  std::string path_;
#endif
};

struct DirEntry {
  std::string name;
  bool isFolder = false;
  bool hidden = false;  // a name starting with "."
  std::uint64_t size = 0;
  // Last modification, local time (year 0 when it could not be read).
  struct Stamp {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  } modified;
};

bool exists(std::string_view path);
bool isFolder(std::string_view path);
// A symbolic link, whether or not it leads anywhere (the link itself is looked at).
bool isLink(std::string_view path);
// A regular file, or a link that leads to one.
bool isRegularFile(std::string_view path);
rt::Result<std::uint64_t> fileSize(std::string_view path);
rt::Status rename(std::string_view from, std::string_view to);
// Renames only when nothing is at `to` (OS code 80 when something is), in one step: no other
// process can slip a file in between a test and the rename.
rt::Status renameNoReplace(std::string_view from, std::string_view to);
// Whether two paths name the same existing file or folder (the same one reached by two
// names counts; a copy does not).
bool sameFile(std::string_view a, std::string_view b);
rt::Status remove(std::string_view path);
rt::Status createFolder(std::string_view path);  // one level
// Makes a folder's entries (names created, renamed, removed in it) reach the disk.
rt::Status syncFolder(std::string_view folder);
// The entries of a folder (without "." and ".."); hidden ones only when asked for.
rt::Result<std::vector<DirEntry>> listFolder(std::string_view folder, bool includeHidden = false);
// The absolute, normalised form of a path (the file need not exist).
std::string fullPath(std::string_view path);
// The path of an existing file whose name matches `path`'s name ignoring case, in the folder
// of `path` (the exact name first); "" when there is none. RIITEM.DBF finds riitem.dbf.
std::string findIgnoringCase(std::string_view path);

}  // namespace os
