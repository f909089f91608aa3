// Appending every record of one table to another in one sequential pass: the source is read
// and the target written a megabyte at a time, and each record is built with a few block
// copies worked out once from the feeds. Memo texts travel by copying the memo file whole into
// the target's empty one, so every memo pointer stays valid as it is.
#include <algorithm>
#include <cstring>

#include "platform/tablestore/area_impl.h"
#include "platform/tablestore/dbt_memo.h"

namespace ts {

namespace {

constexpr std::size_t kChunkBytes = 1024 * 1024;

// One block copy from a source record into a target record.
struct Span {
  std::uint32_t from = 0, to = 0, length = 0;
};

struct RecordRecipe {
  std::string pattern;      // a target record holding the fixed values and the blanks
  std::vector<Span> spans;  // what each record copies from its source record, the deletion flag included
  bool copiesMemos = false;
};

// The bytes of the source field that land in the target field, as putRawField adapts them:
// C left-aligned (cut or padded on the right), N and M right-aligned (padded on the left).
Span fieldSpan(const dbf::Field& from, const dbf::Field& to) {
  const std::uint32_t have = static_cast<std::uint32_t>(from.spec.length);
  const std::uint32_t room = static_cast<std::uint32_t>(to.spec.length);
  const std::uint32_t n = std::min(have, room);
  if (to.spec.type == 'N' || to.spec.type == 'M') return {from.offset + (have - n), to.offset + (room - n), n};
  return {from.offset, to.offset, n};
}

// Joins copies that continue one another in both records (a run of unchanged fields becomes one).
std::vector<Span> joined(std::vector<Span> spans) {
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.to < b.to; });
  std::vector<Span> out;
  for (const Span& s : spans) {
    if (s.length == 0) continue;
    if (!out.empty() && out.back().to + out.back().length == s.to && out.back().from + out.back().length == s.from)
      out.back().length += s.length;
    else
      out.push_back(s);
  }
  return out;
}

// The recipe, or nullopt when a feed cannot be done by copying bytes.
std::optional<RecordRecipe> recipeFor(const dbf::Header& source, const dbf::Header& target,
                                      std::span<const FieldFeed> feeds) {
  if (feeds.size() != target.fields.size()) return std::nullopt;
  RecordRecipe r;
  r.pattern.assign(target.recordLength, ' ');
  std::vector<Span> spans{{0, 0, 1}};  // the deletion flag
  for (std::size_t i = 0; i < feeds.size(); ++i) {
    const dbf::Field& to = target.fields[i];
    const FieldFeed& feed = feeds[i];
    switch (feed.kind) {
      case FieldFeed::Kind::Blank:
        break;
      case FieldFeed::Kind::Fixed:
        // A memo value would need a memo block per record: not a byte copy.
        if (to.spec.type == 'M' || !dbf::encodeField(to.spec, feed.value, r.pattern.data() + to.offset))
          return std::nullopt;
        break;
      case FieldFeed::Kind::Copy: {
        if (feed.sourcePos < 1 || static_cast<std::size_t>(feed.sourcePos) > source.fields.size())
          return std::nullopt;
        const dbf::Field& from = source.fields[static_cast<std::size_t>(feed.sourcePos - 1)];
        if (from.spec.type != to.spec.type) return std::nullopt;
        if (to.spec.type == 'N' && from.spec.decimals != to.spec.decimals) return std::nullopt;
        if (to.spec.type == 'M') r.copiesMemos = true;
        spans.push_back(fieldSpan(from, to));
        break;
      }
    }
  }
  r.spans = joined(std::move(spans));
  return r;
}

// Whether the target's memo file can take the source's whole: both dBASE III memo files and
// the target's still empty (only its header block).
bool memoFileCopyable(WorkArea::Impl& source, WorkArea::Impl& target) {
  if (!source.dbt || !target.dbt || source.header.version != dbf::kVersionMemo) return false;
  auto size = target.dbt->size();
  return size && size.value() <= dbt::kBlockSize;
}

// Copies the source's memo file over the target's (empty) one, byte for byte: every memo
// pointer copied with the records then finds its text at the same block. (A next-free counter
// left behind the last blocks by some writer is harmless: memos are never written below the
// file's end.)
rt::Status copyMemoFile(WorkArea::Impl& source, WorkArea::Impl& target) {
  auto size = source.dbt->size();
  if (!size) return size.status();
  if (auto s = target.dbt->copyFrom(*source.dbt, size.value()); !s) return s;
  target.memoCache = dbt::MemoCache{};
  if (size.value() < dbt::kBlockSize) return target.dbt->writeAt(0, dbt::newHeader().data(), dbt::kBlockSize);
  return rt::Status::ok();
}

}  // namespace

std::optional<std::uint64_t> WorkArea::appendAllFrom(WorkArea& sourceArea, std::span<const FieldFeed> feeds,
                                                     const std::function<void(std::uint64_t)>& perRecord) {
  Impl& t = *impl_;
  Impl& s = *sourceArea.impl_;
  if (&t == &s || t.shared() || !t.writable() || s.shared() || t.header.encrypted || s.header.encrypted ||
      !t.orders.empty() || s.activeOrder != 0 || s.filter || t.header.count != 0)
    return std::nullopt;
  std::optional<RecordRecipe> recipe = recipeFor(s.header, t.header, feeds);
  if (!recipe || (recipe->copiesMemos && !memoFileCopyable(s, t))) return std::nullopt;

  // What is pending in either area reaches the files first: the copy reads and writes them directly.
  for (Impl* a : {&s, &t})
    if (!a->untilDone({rt::ErrorCode::Write, subcode::kWrite, "APPEND"}, [&] { return a->flushAll(); })) return 0;
  t.winFirst = 0;
  t.winCount = 0;
  t.win.clear();

  if (recipe->copiesMemos &&
      !t.untilDone({rt::ErrorCode::Write, subcode::kWrite, "APPEND", true, true, t.dbt->path()},
                   [&] { return copyMemoFile(s, t); }))
    return 0;

  const std::size_t inLength = s.header.recordLength;
  const std::size_t outLength = t.header.recordLength;
  const std::uint32_t total = s.header.count;
  const std::uint32_t perChunk =
      static_cast<std::uint32_t>(std::max<std::size_t>(1, kChunkBytes / std::max(inLength, outLength)));
  std::vector<char> in(static_cast<std::size_t>(perChunk) * inLength);
  std::string out;
  out.reserve(static_cast<std::size_t>(perChunk) * outLength);
  for (std::uint32_t i = 0; i < perChunk; ++i) out += recipe->pattern;

  std::uint32_t appended = 0;
  while (appended < total) {
    const std::uint32_t first = appended + 1;
    const std::uint32_t n = std::min(perChunk, total - appended);
    if (!s.untilDone({rt::ErrorCode::Read, subcode::kRead, "READ"}, [&] {
          return s.dbf->readExact(s.recordOffset(first), in.data(), static_cast<std::size_t>(n) * inLength);
        }))
      break;
    for (std::uint32_t r = 0; r < n; ++r) {
      const char* from = in.data() + static_cast<std::size_t>(r) * inLength;
      char* to = out.data() + static_cast<std::size_t>(r) * outLength;
      for (const Span& span : recipe->spans) std::memcpy(to + span.to, from + span.from, span.length);
      if (perRecord) perRecord(appended + r + 1);
    }
    // A retried write repeats only the write: the records were counted once already.
    if (!t.untilDone({rt::ErrorCode::Write, subcode::kWrite, "APPEND"}, [&] {
          return t.dbf->writeAt(t.recordOffset(first), out.data(), static_cast<std::size_t>(n) * outLength);
        }))
      break;
    appended += n;
    t.header.count = appended;
    t.headerDirty = true;
  }
  t.loadPhantom();
  if (t.headerDirty) {
    rt::Status st = t.writeHeader();
    if (st) t.headerDirty = false;
    else t.raise(rt::ErrorCode::Write, subcode::kWrite, st, "APPEND", false, true);
  }
  return appended;
}

bool WorkArea::verifyMemoPointers() {
  Impl& a = *impl_;
  std::vector<const dbf::Field*> memos;
  for (const dbf::Field& f : a.header.fields)
    if (f.spec.type == 'M') memos.push_back(&f);
  if (memos.empty() || !a.dbt) return true;
  if (!a.untilDone({rt::ErrorCode::Write, subcode::kWrite, "MEMO"}, [&] { return a.flushAll(); })) return false;
  if (a.shared())
    if (rt::Status st = a.readCount(); !st) {
      a.raise(rt::ErrorCode::Read, subcode::kRead, st, "MEMO", false, true);
      return false;
    }
  auto memoSize = a.dbt->size();
  if (!memoSize) {
    a.raise(rt::ErrorCode::Read, subcode::kRead, memoSize.status(), "MEMO", false, true, a.dbt->path());
    return false;
  }
  const std::size_t length = a.header.recordLength;
  const std::uint32_t total = a.header.count;
  const std::uint32_t perChunk = static_cast<std::uint32_t>(std::max<std::size_t>(1, kChunkBytes / length));
  std::vector<char> in(static_cast<std::size_t>(perChunk) * length);
  for (std::uint32_t done = 0; done < total;) {
    const std::uint32_t n = std::min(perChunk, total - done);
    if (!a.untilDone({rt::ErrorCode::Read, subcode::kRead, "MEMO"}, [&] {
          return a.dbf->readExact(a.recordOffset(done + 1), in.data(), static_cast<std::size_t>(n) * length);
        }))
      return false;
    for (std::uint32_t r = 0; r < n; ++r) {
      const char* record = in.data() + static_cast<std::size_t>(r) * length;
      for (const dbf::Field* f : memos) {
        const std::uint32_t block =
            dbf::decodeMemoBlock(std::string_view(record + f->offset, f->spec.length));
        if (block == 0 || static_cast<std::uint64_t>(block) * dbt::kBlockSize < memoSize.value()) continue;
        rt::Status damaged = rt::Status::error(rt::Status::Kind::Corruption, 0,
                                               a.dbt->path() + ": record " + std::to_string(done + r + 1) +
                                                   " points at memo block " + std::to_string(block) +
                                                   ", past the end of the file (" +
                                                   std::to_string(memoSize.value()) + " bytes)");
        a.raise(rt::ErrorCode::Read, subcode::kRead, damaged, "MEMO", false, true, a.dbt->path());
        return false;
      }
    }
    done += n;
  }
  return true;
}

}  // namespace ts
