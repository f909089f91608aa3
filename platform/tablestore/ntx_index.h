// The NTX B-tree on a file: ordered navigation, insert and remove (a whole index is written by
// ntx_bulk_build.h).
// It never evaluates expressions: callers hand it key bytes.
//
// Every navigation is a descent from the root to the entry just after (or before) a given
// (key, record) pair, so positions stay right while other processes change the tree. Pages are
// cached per file version: in shared use the header is re-read under the index lock, and the
// cache is dropped when another process has changed the version counter.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/tablestore/ntx_format.h"
#include "platform/tablestore/storage.h"

namespace ts::ntx {

struct Item {
  std::string key;
  std::uint32_t recNo = 0;
};

// A place in key order to search from. `key` may be shorter than the key size (a prefix);
// `recNo` breaks ties: kBeforeAll / kAfterAll place the target around every equal key.
struct Target {
  std::string key;
  std::int64_t recNo = kBeforeAll;
  static constexpr std::int64_t kBeforeAll = -1;
  static constexpr std::int64_t kAfterAll = 0x1FFFFFFFFLL;
};

class Index {
 public:
  // Opens an existing index file. `shared`: take the index lock around every operation.
  static rt::Result<std::unique_ptr<Index>> open(std::unique_ptr<StoreFile> file, bool shared);
  const Header& header() const { return header_; }
  StoreFile& file() { return *file_; }

  // First entry >= target (or > when strict); last entry <= target (or < when strict).
  rt::Result<std::optional<Item>> firstFrom(const Target& t, bool strict);
  rt::Result<std::optional<Item>> lastUpTo(const Target& t, bool strict);
  rt::Result<std::optional<Item>> first() { return firstFrom({"", Target::kBeforeAll}, false); }
  rt::Result<std::optional<Item>> last() { return lastUpTo({"", Target::kAfterAll}, false); }
  // Whether some entry has exactly this key (any record).
  rt::Result<bool> containsKey(const std::string& key);

  // Key order positions (scroll bars, progress under an order): the number of entries, and
  // the 1-based position of the entry (key, recNo), 0 when it is not in the index. The size
  // of every subtree is remembered per page while the file's version holds, so once counted
  // a position costs one descent from the root.
  rt::Result<std::uint64_t> keyCount();
  rt::Result<std::uint64_t> keyPosition(const std::string& key, std::uint32_t recNo);

  rt::Status insert(const std::string& key, std::uint32_t recNo);
  // Removes the entry (key, recNo); an absent entry is not an error.
  rt::Status remove(const std::string& key, std::uint32_t recNo);
  rt::Status flush();

 private:
  Index(std::unique_ptr<StoreFile> file, bool shared) : file_(std::move(file)), shared_(shared) {}
  rt::Status begin(bool write);  // lock (shared), re-read the header
  void end();
  // One operation's hold on the index: begin() when made, end() when it goes out of scope
  // (also when begin() failed after taking the lock). Check status() before going on.
  class Operation {
   public:
    Operation(Index& ix, bool write) : ix_(ix), status_(ix.begin(write)) {}
    ~Operation() { ix_.end(); }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    const rt::Status& status() const { return status_; }

   private:
    Index& ix_;
    rt::Status status_;
  };
  rt::Result<const Page*> page(std::uint32_t offset);
  rt::Status writePage(std::uint32_t offset, const Page& p);
  rt::Result<std::uint32_t> allocPage();
  void freePage(std::uint32_t offset);
  rt::Status writeHeader();
  int compare(const Entry& e, const Target& t) const;
  rt::Result<std::optional<Item>> firstFromAt(std::uint32_t offset, const Target& t, bool strict, int depth);
  rt::Result<std::optional<Item>> lastUpToAt(std::uint32_t offset, const Target& t, bool strict, int depth);
  // The pages passed on the way down from the root, each with the slot whose child was taken.
  using PagePath = std::vector<std::pair<std::uint32_t, std::size_t>>;
  // Where a descent towards a target stopped: the page, the slot of the first entry not below
  // the target, and whether that entry equals it.
  struct Descent {
    std::uint32_t offset = 0;
    std::size_t slot = 0;
    bool equal = false;
  };
  // One descent from the root towards `t`, shared by insert and remove: it stops at a leaf, or
  // (stopAtEqual) at the first page holding an entry equal to `t`. `path` receives the pages
  // above the one it stopped at.
  rt::Result<Descent> descend(const Target& t, bool stopAtEqual, PagePath& path);
  rt::Status rebalance(PagePath& path);
  rt::Result<std::uint64_t> subtreeSize(std::uint32_t offset, int depth);

  std::unique_ptr<StoreFile> file_;
  bool shared_;
  bool locked_ = false;
  Header header_;
  std::uint64_t fileSize_ = 0;
  std::map<std::uint32_t, Page> cache_;
  std::map<std::uint32_t, std::uint64_t> sizes_;  // entries under a page, for this version
};

}  // namespace ts::ntx
