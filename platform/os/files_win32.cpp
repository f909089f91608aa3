// Windows files, LockFileEx byte-range locks and folder operations.
//
// Every File is opened with read, write and delete sharing: the share modes of the system's
// exclusive and shared opens are taken by share_mode_win32.cpp and the table store's share-mode
// byte, and a file held open may still be renamed or removed by name (the structure change
// renames the tables it holds open).
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/os/files.h"
#include "platform/os/os_error.h"
#include "platform/os/share_mode.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"

namespace os {

namespace fs = std::filesystem;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handleOf(void* h) { return static_cast<HANDLE>(h); }

// A missing file inside a missing folder is "path not found", as the system reports it.
rt::Status openFailure(DWORD err, const std::string& path) {
  if (err == ERROR_FILE_NOT_FOUND) {
    fs::path parent = fs::path(path).parent_path();
    std::error_code ec;
    if (!parent.empty() && !fs::is_directory(parent, ec))
      return rt::Status::error(rt::Status::Kind::PathNotFound, rt::oscode::kPathNotFound,
                               path + ": folder not found");
  }
  return statusFromWin32(err, path);
}

OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED ov{};
  ov.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return ov;
}

bool attributesOf(std::string_view path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  return ::GetFileAttributesExA(std::string(path).c_str(), GetFileExInfoStandard, &data) != 0;
}

// The identity of an open file: its volume and its index on the volume.
bool identityOf(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) { return ::GetFileInformationByHandle(h, &info) != 0; }

// Opens a path only to learn what it is: no access asked, so no share mode stands in the way.
HANDLE openForIdentity(std::string_view path) {
  return ::CreateFileA(std::string(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                       nullptr);
}

bool sameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

bool overlaps(std::uint64_t o1, std::uint64_t n1, std::uint64_t o2, std::uint64_t n2) {
  return o1 < o2 + n2 && o2 < o1 + n1;
}

bool inside(std::uint64_t o, std::uint64_t n, std::uint64_t outerO, std::uint64_t outerN) {
  return o >= outerO && o + n <= outerO + outerN;
}

bool osLock(HANDLE h, std::uint64_t offset, std::uint64_t length, bool exclusive, bool wait) {
  OVERLAPPED ov = at(offset);
  DWORD flags = (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  return ::LockFileEx(h, flags, 0, static_cast<DWORD>(length & 0xFFFFFFFFu), static_cast<DWORD>(length >> 32),
                      &ov) != 0;
}

void osUnlock(HANDLE h, std::uint64_t offset, std::uint64_t length) {
  OVERLAPPED ov = at(offset);
  ::UnlockFileEx(h, 0, static_cast<DWORD>(length & 0xFFFFFFFFu), static_cast<DWORD>(length >> 32), &ov);
}

DirEntry::Stamp localStamp(const FILETIME& utc) {
  FILETIME local;
  SYSTEMTIME st;
  if (!::FileTimeToLocalFileTime(&utc, &local) || !::FileTimeToSystemTime(&local, &st)) return {};
  return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

}  // namespace

rt::Result<File> File::openWith(std::string_view path, unsigned long disposition, bool write, unsigned long share) {
  std::string p(path);
  HANDLE h = ::CreateFileA(p.c_str(), GENERIC_READ | (write ? GENERIC_WRITE : 0), share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = ::GetLastError();
    // A folder opened as a file is refused as access denied, as on the other systems.
    if (err == ERROR_ACCESS_DENIED || err == ERROR_FILE_EXISTS) {
      DWORD attrs = ::GetFileAttributesA(p.c_str());
      if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY))
        return statusFromWin32(ERROR_ACCESS_DENIED, p);
    }
    return openFailure(err, p);
  }
  return File(h, std::move(p));
}

rt::Result<File> File::open(std::string_view path, Access access) {
  return openWith(path, OPEN_EXISTING, access == Access::ReadWrite, kShareAll);
}
rt::Result<File> File::create(std::string_view path, bool truncate) {
  return openWith(path, truncate ? CREATE_ALWAYS : OPEN_ALWAYS, true, kShareAll);
}
rt::Result<File> File::createNew(std::string_view path) { return openWith(path, CREATE_NEW, true, kShareAll); }

File::~File() { close(); }
File::File(File&& other) noexcept
    : handle_(other.handle_),
      path_(std::move(other.path_)),
      locks_(std::move(other.locks_)),
      exclusiveOpen_(other.exclusiveOpen_),
      writable_(other.writable_) {
  other.handle_ = nullptr;
}
File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    locks_ = std::move(other.locks_);
    exclusiveOpen_ = other.exclusiveOpen_;
    writable_ = other.writable_;
    other.handle_ = nullptr;
  }
  return *this;
}

void File::close() {
  if (handle_ != nullptr) {
    // Windows frees a closed handle's locks some time later; freed now, another workstation
    // may take them at once.
    for (const HeldLock& l : locks_)
      if (l.taken) osUnlock(handleOf(handle_), l.offset, l.length);
    ::CloseHandle(handleOf(handle_));
  }
  handle_ = nullptr;
  locks_.clear();
}

rt::Result<std::size_t> File::readAt(std::uint64_t offset, void* buffer, std::size_t size) const {
  std::size_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < size) {
    OVERLAPPED ov = at(offset + done);
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(handleOf(handle_), out + done, want, &got, &ov)) {
      DWORD err = ::GetLastError();
      if (err == ERROR_HANDLE_EOF) break;
      return statusFromWin32(err, path_);
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

rt::Status File::writeAt(std::uint64_t offset, const void* data, std::size_t size) {
  std::size_t done = 0;
  const auto* in = static_cast<const char*>(data);
  while (done < size) {
    OVERLAPPED ov = at(offset + done);
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    DWORD put = 0;
    if (!::WriteFile(handleOf(handle_), in + done, want, &put, &ov)) return lastWin32Error(path_);
    if (put == 0) return statusFromWin32(ERROR_DISK_FULL, path_);
    done += put;
  }
  return rt::Status::ok();
}

rt::Status File::copyFrom(const File& source, std::uint64_t size) {
  std::vector<char> buffer(1 << 20);
  std::uint64_t done = 0;
  while (done < size) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - done));
    auto got = source.readAt(done, buffer.data(), want);
    if (!got) return got.status();
    if (got.value() == 0)
      return rt::Status::error(rt::Status::Kind::IoError, rt::oscode::kHandleEof,
                               source.path_ + ": shorter than expected");
    if (auto s = writeAt(done, buffer.data(), got.value()); !s) return s;
    done += got.value();
  }
  return rt::Status::ok();
}

rt::Result<std::uint64_t> File::size() const {
  LARGE_INTEGER n;
  if (!::GetFileSizeEx(handleOf(handle_), &n)) return lastWin32Error(path_);
  return static_cast<std::uint64_t>(n.QuadPart);
}

// Windows keeps no permission bits or owner the way POSIX does: the read-only attribute stands
// for "nobody may write", and the owner stays the system's business.
rt::Result<Ownership> File::ownership() const {
  BY_HANDLE_FILE_INFORMATION info;
  if (!identityOf(handleOf(handle_), info)) return lastWin32Error(path_);
  return Ownership{(info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444u : 0666u, -1, -1};
}

rt::Status File::setOwnership(const Ownership& wanted) {
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(handleOf(handle_), FileBasicInfo, &basic, sizeof basic))
    return lastWin32Error(path_);
  DWORD attrs = basic.FileAttributes;
  attrs = (wanted.mode & 0222) ? (attrs & ~FILE_ATTRIBUTE_READONLY) : (attrs | FILE_ATTRIBUTE_READONLY);
  if (attrs == basic.FileAttributes) return rt::Status::ok();
  basic.FileAttributes = attrs == 0 ? FILE_ATTRIBUTE_NORMAL : attrs;
  if (!::SetFileInformationByHandle(handleOf(handle_), FileBasicInfo, &basic, sizeof basic))
    return lastWin32Error(path_);
  return rt::Status::ok();
}

rt::Status File::truncate(std::uint64_t size) {
  FILE_END_OF_FILE_INFO eof{};
  eof.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!::SetFileInformationByHandle(handleOf(handle_), FileEndOfFileInfo, &eof, sizeof eof))
    return lastWin32Error(path_);
  return rt::Status::ok();
}

rt::Status File::sync() {
  if (!::FlushFileBuffers(handleOf(handle_))) return lastWin32Error(path_);
  return rt::Status::ok();
}

// An exclusive open whose share byte is made a read lock becomes a shared open, as the same
// lock change does on POSIX (share_mode.h). Windows cannot loosen the share mode of an open
// handle, so the file is opened again with every share and the exclusive handle closed. In the
// instant between, another program may open the file itself: then the reopening is refused
// (a sharing violation) and this File is left closed, the file being that program's now.
rt::Status File::becomeShared() {
  const bool write = writable_;
  const std::string path = path_;
  close();
  rt::Result<File> shared = openWithShare(path, write ? Access::ReadWrite : Access::Read, false);
  if (!shared) return shared.status();
  *this = std::move(shared.value());
  return rt::Status::ok();
}

rt::Status File::lock(std::uint64_t offset, std::uint64_t length, bool exclusive, bool wait) {
  if (exclusiveOpen_ && offset == kShareLockOffset && length == 1 && !exclusive &&
      std::all_of(locks_.begin(), locks_.end(), [](const HeldLock& l) { return l.offset == kShareLockOffset; }))
    return becomeShared();
  HANDLE h = handleOf(handle_);
  // Inside a lock of ours at least as strong: granted without asking (POSIX does the same, and
  // Windows would refuse a second exclusive lock of the same bytes even to this handle).
  for (const HeldLock& l : locks_) {
    if (l.taken && inside(offset, length, l.offset, l.length) && (l.exclusive || !exclusive)) {
      locks_.push_back({offset, length, exclusive, false});
      return rt::Status::ok();
    }
  }
  // Over locks of ours (a read lock made a write lock, a wider lock over narrower ones): they
  // give way to the new one, and come back if it is refused.
  std::vector<HeldLock> replaced;
  for (auto it = locks_.begin(); it != locks_.end();) {
    if (it->taken && overlaps(offset, length, it->offset, it->length)) {
      osUnlock(h, it->offset, it->length);
      replaced.push_back(*it);
      it = locks_.erase(it);
    } else {
      ++it;
    }
  }
  if (osLock(h, offset, length, exclusive, wait)) {
    locks_.push_back({offset, length, exclusive, true});
    return rt::Status::ok();
  }
  DWORD err = ::GetLastError();
  for (const HeldLock& l : replaced)
    if (osLock(h, l.offset, l.length, l.exclusive, false)) locks_.push_back(l);
  if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING || err == ERROR_LOCK_FAILED)
    return rt::Status::error(rt::Status::Kind::LockViolation, rt::oscode::kLockViolation,
                             path_ + ": locked by another process");
  return statusFromWin32(err, path_);
}

rt::Status File::tryLock(std::uint64_t offset, std::uint64_t length, bool exclusive) {
  return lock(offset, length, exclusive, false);
}
rt::Status File::lockWait(std::uint64_t offset, std::uint64_t length, bool exclusive) {
  return lock(offset, length, exclusive, true);
}

rt::Status File::unlock(std::uint64_t offset, std::uint64_t length) {
  HANDLE h = handleOf(handle_);
  std::vector<HeldLock> freed;
  // The lock taken with this very range, the latest first; else every lock inside the range.
  auto exact = std::find_if(locks_.rbegin(), locks_.rend(),
                            [&](const HeldLock& l) { return l.offset == offset && l.length == length; });
  if (exact != locks_.rend()) {
    freed.push_back(*exact);
    locks_.erase(std::next(exact).base());
  } else {
    for (auto it = locks_.begin(); it != locks_.end();) {
      if (inside(it->offset, it->length, offset, length)) {
        freed.push_back(*it);
        it = locks_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const HeldLock& l : freed)
    if (l.taken) osUnlock(h, l.offset, l.length);
  // Locks granted inside a freed one are now held only if the system gives them to us.
  for (auto it = locks_.begin(); it != locks_.end();) {
    bool covered = it->taken || std::any_of(locks_.begin(), locks_.end(), [&](const HeldLock& l) {
                     return l.taken && inside(it->offset, it->length, l.offset, l.length);
                   });
    if (!covered) {
      if (!osLock(h, it->offset, it->length, it->exclusive, false)) {
        it = locks_.erase(it);
        continue;
      }
      it->taken = true;
    }
    ++it;
  }
  return rt::Status::ok();
}

rt::Result<bool> File::lockedByOthers(std::uint64_t offset, std::uint64_t length) const {
  // Windows has no lock query: each stretch of the range this File does not lock itself is
  // locked for a moment; a refusal means someone else holds part of it.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> mine;
  for (const HeldLock& l : locks_)
    if (l.taken && overlaps(offset, length, l.offset, l.length)) mine.emplace_back(l.offset, l.offset + l.length);
  std::sort(mine.begin(), mine.end());
  HANDLE h = handleOf(handle_);
  std::uint64_t from = offset;
  const std::uint64_t end = offset + length;
  auto probe = [&](std::uint64_t a, std::uint64_t b) -> rt::Result<bool> {
    if (a >= b) return false;
    if (osLock(h, a, b - a, true, false)) {
      osUnlock(h, a, b - a);
      return false;
    }
    DWORD err = ::GetLastError();
    if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING || err == ERROR_LOCK_FAILED) return true;
    return statusFromWin32(err, path_);
  };
  for (const auto& [a, b] : mine) {
    auto held = probe(from, std::min(a, end));
    if (!held || held.value()) return held;
    from = std::max(from, b);
  }
  return probe(from, end);
}

bool File::isAt(std::string_view path) const {
  BY_HANDLE_FILE_INFORMATION mine, there;
  if (!identityOf(handleOf(handle_), mine)) return false;
  HANDLE h = openForIdentity(path);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool same = identityOf(h, there) && sameIdentity(mine, there);
  ::CloseHandle(h);
  return same;
}

bool exists(std::string_view path) { return ::GetFileAttributesA(std::string(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

bool isFolder(std::string_view path) {
  DWORD a = ::GetFileAttributesA(std::string(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool isLink(std::string_view path) {
  DWORD a = ::GetFileAttributesA(std::string(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool isRegularFile(std::string_view path) {
  DWORD a = ::GetFileAttributesA(std::string(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

rt::Result<std::uint64_t> fileSize(std::string_view path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!attributesOf(path, data)) return openFailure(::GetLastError(), std::string(path));
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

rt::Status rename(std::string_view from, std::string_view to) {
  std::string f(from), t(to);
  if (!::MoveFileExA(f.c_str(), t.c_str(), MOVEFILE_REPLACE_EXISTING)) return lastWin32Error(f);
  return rt::Status::ok();
}

rt::Status renameNoReplace(std::string_view from, std::string_view to) {
  std::string f(from), t(to);
  // Without MOVEFILE_REPLACE_EXISTING the system refuses an existing name in the same step.
  if (!::MoveFileExA(f.c_str(), t.c_str(), 0)) return lastWin32Error(t);
  return rt::Status::ok();
}

bool sameFile(std::string_view a, std::string_view b) {
  HANDLE ha = openForIdentity(a);
  if (ha == INVALID_HANDLE_VALUE) return false;
  HANDLE hb = openForIdentity(b);
  BY_HANDLE_FILE_INFORMATION ia, ib;
  bool same = hb != INVALID_HANDLE_VALUE && identityOf(ha, ia) && identityOf(hb, ib) && sameIdentity(ia, ib);
  ::CloseHandle(ha);
  if (hb != INVALID_HANDLE_VALUE) ::CloseHandle(hb);
  return same;
}

rt::Status remove(std::string_view path) {
  std::string p(path);
  if (!::DeleteFileA(p.c_str())) return openFailure(::GetLastError(), p);
  return rt::Status::ok();
}

rt::Status createFolder(std::string_view path) {
  std::string p(path);
  if (!::CreateDirectoryA(p.c_str(), nullptr)) return openFailure(::GetLastError(), p);
  return rt::Status::ok();
}

// A folder's entries reach the disk with the files' own metadata on Windows file systems;
// there is no handle of a folder to flush.
rt::Status syncFolder(std::string_view folder) {
  std::string f = folder.empty() ? std::string(".") : std::string(folder);
  if (!isFolder(f)) return openFailure(ERROR_FILE_NOT_FOUND, f);
  return rt::Status::ok();
}

rt::Result<std::vector<DirEntry>> listFolder(std::string_view folder, bool includeHidden) {
  std::string f = folder.empty() ? std::string(".") : std::string(folder);
  WIN32_FIND_DATAA d;
  HANDLE find = ::FindFirstFileA((f + "\\*").c_str(), &d);
  if (find == INVALID_HANDLE_VALUE) {
    DWORD err = ::GetLastError();
    if (err == ERROR_FILE_NOT_FOUND) return std::vector<DirEntry>{};  // an empty drive root
    // A missing folder in an existing one is "not found" (2), one further down "path not
    // found" (3), as on the other systems.
    return openFailure(err == ERROR_PATH_NOT_FOUND || err == ERROR_DIRECTORY ? ERROR_FILE_NOT_FOUND : err, f);
  }
  std::vector<DirEntry> out;
  do {
    std::string name = d.cFileName;
    if (name == "." || name == "..") continue;
    DirEntry e;
    e.name = name;
    e.hidden = name[0] == '.' || (d.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
    if (e.hidden && !includeHidden) continue;
    e.isFolder = (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    e.size = (static_cast<std::uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
    e.modified = localStamp(d.ftLastWriteTime);
    out.push_back(std::move(e));
  } while (::FindNextFileA(find, &d));
  ::FindClose(find);
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

std::string fullPath(std::string_view path) {
  std::string p(path);
  char buf[MAX_PATH * 4];
  DWORD n = ::GetFullPathNameA(p.c_str(), sizeof buf, buf, nullptr);
  if (n == 0 || n >= sizeof buf) return p;
  return std::string(buf, n);
}

// Windows file names ignore case already: the name as given finds the file, and the name is
// given back as the folder holds it (RIITEM.DBF finds riitem.dbf).
std::string findIgnoringCase(std::string_view path) {
  std::string p(path);
  if (!exists(p)) return "";
  WIN32_FIND_DATAA d;
  HANDLE find = ::FindFirstFileA(p.c_str(), &d);
  if (find == INVALID_HANDLE_VALUE) return p;
  ::FindClose(find);
  std::size_t cut = p.find_last_of("\\/:");
  return (cut == std::string::npos ? std::string() : p.substr(0, cut + 1)) + d.cFileName;
}

}  // namespace os
