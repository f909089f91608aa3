// Disk and memory implementations of StoreFile.
#include "platform/tablestore/storage.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/os/files.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"

namespace ts {

// Fails when readAt fails, or with an EndOfFile status naming the path and offset when fewer than
// size bytes came back. For example, asking 100 bytes at offset 950 of a 1000-byte file reads 50
// and fails.
rt::Status StoreFile::readExact(std::uint64_t offset, void* buffer, std::size_t size) {
  auto n = readAt(offset, buffer, size);
  if (!n) return n.status();
  if (n.value() != size)
    return rt::Status::error(rt::Status::Kind::EndOfFile, rt::oscode::kHandleEof,
                             path() + ": read past the end of the file at offset " + std::to_string(offset));
  return rt::Status::ok();
}

rt::Status StoreFile::copyFrom(StoreFile& source, std::uint64_t size) {
  // The buffer holds at most 1 MiB (1 << 20 bytes), or just size bytes for a smaller copy; a size
  // of zero makes an empty buffer and the loop never runs.
  std::vector<char> buffer(std::min<std::uint64_t>(size, 1 << 20));
  for (std::uint64_t at = 0; at < size;) {
    // Each pass copies a full buffer or the remainder, so 2.5 MiB goes as 1 MiB, 1 MiB, then 0.5
    // MiB. Each read uses readExact, so a source shorter than size stops the copy with EndOfFile.
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - at));
    if (auto s = source.readExact(at, buffer.data(), n); !s) return s;
    if (auto s = writeAt(at, buffer.data(), n); !s) return s;
    at += n;
  }
  return rt::Status::ok();
}

bool isMemPath(std::string_view path) {
  // The four-character prefix is compared after upper-casing, so "mem:" and "MEM:" both name the
  // memory area; paths shorter than four characters never match.
  return path.size() >= 4 && rt::upper(path.substr(0, 4)) == "MEM:";
}

namespace {

class DiskFile final : public StoreFile {
 public:
  explicit DiskFile(os::File f) : file_(std::move(f)) {}
  const std::string& path() const override { return file_.path(); }
  rt::Result<std::size_t> readAt(std::uint64_t o, void* b, std::size_t n) override { return file_.readAt(o, b, n); }
  rt::Status writeAt(std::uint64_t o, const void* d, std::size_t n) override { return file_.writeAt(o, d, n); }
  rt::Result<std::uint64_t> size() override { return file_.size(); }
  rt::Status truncate(std::uint64_t n) override { return file_.truncate(n); }
  rt::Status sync() override { return file_.sync(); }
  rt::Status copyFrom(StoreFile& source, std::uint64_t n) override {
    // Two disk files are copied by os::File::copyFrom directly; any other source falls back to the
    // chunked read/write copy of the base class.
    if (auto* disk = dynamic_cast<DiskFile*>(&source)) return file_.copyFrom(disk->file_, n);
    return StoreFile::copyFrom(source, n);
  }
  rt::Status tryLock(std::uint64_t o, std::uint64_t n, bool x) override { return file_.tryLock(o, n, x); }
  rt::Status lockWait(std::uint64_t o, std::uint64_t n, bool x) override { return file_.lockWait(o, n, x); }
  rt::Status unlock(std::uint64_t o, std::uint64_t n) override { return file_.unlock(o, n); }
  rt::Result<bool> lockedByOthers(std::uint64_t o, std::uint64_t n) override { return file_.lockedByOthers(o, n); }
  // Asks the OS layer whether the handle's own path still names the file this handle has open.
  bool stillAtPath() const override { return file_.isAt(file_.path()); }

 private:
  os::File file_;
};

// Memory files: contents shared by every open of the name; locks recorded per open.
struct MemLock {
  // Identity of the MemFile that took the lock, compared with this on checks and release and never
  // dereferenced.
  const void* owner;
  std::uint64_t offset, length;
  bool exclusive;
};
struct MemNode {
  // Contents seen by every MemFile opened on the same name, through the shared node.
  std::vector<char> bytes;
  std::vector<MemLock> locks;
};

// Process-wide table from upper-cased name to contents, built on first use. Entries stay until
// removeStoreFile erases them, and opens already holding a node keep it alive after that.
std::map<std::string, std::shared_ptr<MemNode>>& memFiles() {
  static std::map<std::string, std::shared_ptr<MemNode>> files;
  return files;
}
// Keys are upper-cased, so names that differ only in case are one memory file.
std::string memKey(std::string_view path) { return rt::upper(path); }

class MemFile final : public StoreFile {
 public:
  MemFile(std::string path, std::shared_ptr<MemNode> node) : path_(std::move(path)), node_(std::move(node)) {}
  ~MemFile() override {
    auto& l = node_->locks;
    // Destroying an open drops every lock it still holds on the shared node.
    l.erase(std::remove_if(l.begin(), l.end(), [&](const MemLock& m) { return m.owner == this; }), l.end());
  }
  const std::string& path() const override { return path_; }
  rt::Result<std::size_t> readAt(std::uint64_t o, void* b, std::size_t n) override {
    const auto& v = node_->bytes;
    // Reading at or past the end returns 0 bytes rather than failing; otherwise the count is cut
    // to what remains, so 10 bytes asked at offset 95 of 100 give 5.
    if (o >= v.size()) return std::size_t{0};
    std::size_t k = std::min<std::uint64_t>(n, v.size() - o);
    std::memcpy(b, v.data() + o, k);
    return k;
  }
  rt::Status writeAt(std::uint64_t o, const void* d, std::size_t n) override {
    auto& v = node_->bytes;
    // Writing past the end grows the vector, and resize zero-fills any gap between the old end and
    // o.
    if (o + n > v.size()) v.resize(o + n);
    std::memcpy(v.data() + o, d, n);
    return rt::Status::ok();
  }
  rt::Result<std::uint64_t> size() override { return static_cast<std::uint64_t>(node_->bytes.size()); }
  rt::Status truncate(std::uint64_t n) override {
    // A size larger than the current one extends the contents with zero bytes.
    node_->bytes.resize(n);
    return rt::Status::ok();
  }
  // Writes land in memory at once, so there is nothing to flush.
  rt::Status sync() override { return rt::Status::ok(); }
  rt::Status tryLock(std::uint64_t o, std::uint64_t n, bool x) override {
    for (const MemLock& m : node_->locks) {
      if (m.owner == this) continue;
      // The half-open ranges [o, o+n) and [offset, offset+length) overlap when each starts before
      // the other ends; ranges that only touch do not.
      bool overlap = o < m.offset + m.length && m.offset < o + n;
      // A conflict needs another owner and at least one exclusive side, so two shared locks on the
      // same byte coexist.
      if (overlap && (x || m.exclusive))
        return rt::Status::error(rt::Status::Kind::LockViolation, rt::oscode::kLockViolation,
                                 path_ + ": locked by another area");
    }
    // This open's own lock on exactly the same range is dropped first, so locking a range again
    // replaces it (shared to exclusive, say) instead of adding a second entry.
    unlock(o, n);
    node_->locks.push_back({this, o, n, x});
    return rt::Status::ok();
  }
  // Does not block: a conflicting lock fails at once, just as tryLock does.
  rt::Status lockWait(std::uint64_t o, std::uint64_t n, bool x) override { return tryLock(o, n, x); }
  rt::Result<bool> lockedByOthers(std::uint64_t o, std::uint64_t n) override {
    for (const MemLock& m : node_->locks)
      if (m.owner != this && o < m.offset + m.length && m.offset < o + n) return true;
    return false;
  }
  rt::Status unlock(std::uint64_t o, std::uint64_t n) override {
    auto& l = node_->locks;
    // Only a lock of this open with the same offset and length is released; locks of a sub-range
    // or a different split stay in place.
    l.erase(std::remove_if(l.begin(), l.end(),
                           [&](const MemLock& m) { return m.owner == this && m.offset == o && m.length == n; }),
            l.end());
    return rt::Status::ok();
  }

 private:
  std::string path_;
  std::shared_ptr<MemNode> node_;
};

}  // namespace

rt::Result<std::unique_ptr<StoreFile>> openStoreFile(std::string_view path, bool write) {
  if (isMemPath(path)) {
    // Open never creates a memory file: the name must already be in the table.
    auto it = memFiles().find(memKey(path));
    if (it == memFiles().end())
      return rt::Status::error(rt::Status::Kind::NotFound, rt::oscode::kFileNotFound,
                               std::string(path) + ": no such memory file");
    // The new MemFile shares the node, so all opens see the same bytes and lock list; write plays
    // no part for memory files.
    return std::unique_ptr<StoreFile>(std::make_unique<MemFile>(std::string(path), it->second));
  }
  auto f = os::File::open(path, write ? os::Access::ReadWrite : os::Access::Read);
  if (!f) return f.status();
  return std::unique_ptr<StoreFile>(std::make_unique<DiskFile>(std::move(f.value())));
}

rt::Result<std::unique_ptr<StoreFile>> createStoreFile(std::string_view path) {
  if (isMemPath(path)) {
    auto node = std::make_shared<MemNode>();
    // operator[] inserts an empty slot when the name is new, and that slot is then filled with the
    // fresh node.
    auto& slot = memFiles()[memKey(path)];
    if (slot) {
      slot->bytes.clear();  // other opens see the truncation, as on disk
      // Reusing the existing node keeps its lock list, so locks of other opens survive the
      // re-creation.
      node = slot;
    } else {
      slot = node;
    }
    return std::unique_ptr<StoreFile>(std::make_unique<MemFile>(std::string(path), node));
  }
  auto f = os::File::create(path, true);
  if (!f) return f.status();
  return std::unique_ptr<StoreFile>(std::make_unique<DiskFile>(std::move(f.value())));
}

bool storeFileExists(std::string_view path) {
  // A memory file exists exactly when its key is in the table.
  if (isMemPath(path)) return memFiles().count(memKey(path)) != 0;
  // On disk, a folder of that name does not count as a file.
  return os::exists(path) && !os::isFolder(path);
}

rt::Status removeStoreFile(std::string_view path) {
  if (isMemPath(path)) {
    // Erasing only unlinks the name: opens that hold the node keep reading and writing it, while
    // later opens fail with NotFound.
    if (memFiles().erase(memKey(path)) == 0)
      return rt::Status::error(rt::Status::Kind::NotFound, rt::oscode::kFileNotFound, std::string(path));
    return rt::Status::ok();
  }
  return os::remove(path);
}

}  // namespace ts
