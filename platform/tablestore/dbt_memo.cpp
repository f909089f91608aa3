// DBT memo reading and writing.
#include "platform/tablestore/dbt_memo.h"

#include <algorithm>
#include <cstring>

#include "platform/tablestore/dbf_format.h"

namespace ts::dbt {

namespace {
rt::Status corrupt(StoreFile& f, const std::string& what) {
  return rt::Status::error(rt::Status::Kind::Corruption, 0, f.path() + ": " + what);
}

rt::Result<std::uint32_t> nextFree(StoreFile& file) {
  char b[4];
  if (auto s = file.readExact(kOffNextFree, b, 4); !s) return s;
  return dbf::getU32(b);
}
}  // namespace

std::string newHeader() {
  std::string h(kBlockSize, '\0');
  dbf::putU32(h.data() + kOffNextFree, 1);
  h[kOffVersion] = kVersion;
  return h;
}

rt::Result<std::string> readMemo(StoreFile& file, std::uint32_t block) {
  if (block == 0) return std::string();
  auto size = file.size();
  if (!size) return size.status();
  std::uint64_t start = static_cast<std::uint64_t>(block) * kBlockSize;
  if (start >= size.value())
    return corrupt(file, "memo block " + std::to_string(block) + " is past the end of the file");
  auto nf = nextFree(file);
  std::uint64_t boundary = nf ? static_cast<std::uint64_t>(nf.value()) * kBlockSize : size.value();
  if (boundary <= start) boundary = size.value();
  std::string text;
  std::uint64_t at = start;
  char chunk[4096];
  for (;;) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, size.value() - at));
    if (want == 0) break;
    auto n = file.readAt(at, chunk, want);
    if (!n) return n.status();
    if (n.value() == 0) break;
    std::size_t from = text.size() > 0 ? text.size() - 1 : 0;
    text.append(chunk, n.value());
    at += n.value();
    std::size_t pos = text.find("\x1A\x1A", from);
    if (pos != std::string::npos && start + pos < boundary) {
      text.resize(pos);
      return text;
    }
    if (at >= boundary || pos != std::string::npos) break;
  }
  // No double terminator before the boundary: the first single one, else what was read.
  std::size_t limit = static_cast<std::size_t>(std::min<std::uint64_t>(text.size(), boundary - start));
  std::size_t single = text.find(kEnd);
  if (single != std::string::npos && single < limit) text.resize(single);
  else text.resize(limit);
  return text;
}

rt::Result<std::uint32_t> writeMemo(StoreFile& file, std::uint32_t oldBlock, std::string_view text, bool shared) {
  if (text.empty()) return std::uint32_t{0};
  std::string data(text);
  data += kEnd;
  data += kEnd;
  if (oldBlock != 0) {
    auto old = readMemo(file, oldBlock);
    if (old) {
      std::size_t room = (old.value().size() + 2 + kBlockSize - 1) / kBlockSize * kBlockSize;
      if (data.size() <= room) {
        if (auto s = file.writeAt(static_cast<std::uint64_t>(oldBlock) * kBlockSize, data.data(), data.size()); !s)
          return s;
        return oldBlock;
      }
    }
  }
  if (shared)
    if (auto s = file.lockWait(kAllocLockOffset, 1, true); !s) return s;
  auto release = [&] {
    if (shared) file.unlock(kAllocLockOffset, 1);
  };
  auto nf = nextFree(file);
  auto size = file.size();
  if (!nf || !size) {
    release();
    return !nf ? nf.status() : size.status();
  }
  // Never write over what is there: a counter behind the file's end is moved past it.
  std::uint64_t blocksInFile = (size.value() + kBlockSize - 1) / kBlockSize;
  std::uint64_t block = std::max<std::uint64_t>({nf.value(), blocksInFile, 1});
  std::uint64_t used = (data.size() + kBlockSize - 1) / kBlockSize;
  if (block + used > 0xFFFFFFFFULL) {
    release();
    return rt::Status::error(rt::Status::Kind::DiskFull, 0, file.path() + ": memo file full");
  }
  rt::Status s = file.writeAt(block * kBlockSize, data.data(), data.size());
  if (s) {
    char b[4];
    dbf::putU32(b, static_cast<std::uint32_t>(block + used));
    s = file.writeAt(kOffNextFree, b, 4);
  }
  release();
  if (!s) return s;
  return static_cast<std::uint32_t>(block);
}

}  // namespace ts::dbt
