// What the file copy and the file count do alike on both systems.
#include <algorithm>
#include <vector>

#include "platform/os/file_copy_steps.h"
#include "platform/os/file_times.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"

namespace os {

namespace detail {

namespace {

rt::Status cancelled() {
  return rt::Status::error(rt::Status::Kind::IoError, kCopyCancelled, "copy cancelled");
}

// Each read starts at the count copied so far. With 150000 bytes and 65536-byte chunks, progress
// hears 0, 65536, 131072 and 150000, and a false answer stops the copy between chunks.
rt::Status copyInChunks(File& target, const File& source, std::uint64_t size, const CopyProgress& progress,
                        const rt::Status& shortRead) {
  if (!progress(0, size)) return cancelled();
  std::vector<char> buffer(kCopyChunk);
  for (std::uint64_t done = 0; done < size;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - done));
    auto got = source.readAt(done, buffer.data(), want);
    if (!got) return got.status();
    // A zero-byte read before `size` means the source is shorter than expected, and the caller's
    // shortRead status names that failure.
    if (got.value() == 0) return shortRead;
    if (rt::Status s = target.writeAt(done, buffer.data(), got.value()); !s) return s;
    done += got.value();
    if (!progress(done, size)) return cancelled();
  }
  return rt::Status::ok();
}

}  // namespace

// The process id keeps two processes copying to the same destination apart, giving names like
// "a.dbf.cp4321".
std::string temporaryCopyName(const std::string& to) { return to + ".cp" + std::to_string(processId()); }

rt::Status copyToTemporary(const File& source, std::uint64_t size, const std::string& temp,
                           const CopyProgress& progress, const rt::Status& shortRead) {
  auto target = File::create(temp, true);
  if (!target) return target.status();
  // Without a progress callback, the whole copy is left to File::copyFrom in one call.
  rt::Status s = progress ? copyInChunks(target.value(), source, size, progress, shortRead)
                          : target.value().copyFrom(source, size);
  // Syncing comes only after a successful copy, so the bytes are on disk before the caller renames
  // the file.
  if (s.isOk()) s = target.value().sync();
  target.value().close();
  // The removal's own failure is ignored, and the copy's failure is what is returned.
  if (!s.isOk()) (void)remove(temp);
  return s;
}

}  // namespace detail

rt::Status copyFileKeepingTimes(std::string_view fromIn, std::string_view toIn) {
  return copyFileKeepingTimes(fromIn, toIn, CopyProgress());
}

long countFilesIn(std::string_view folder) {
  auto entries = listFolder(findCase(folder), true);
  if (!entries) return -1;
  long count = 0;
  // A failed listing gives -1; otherwise every entry that is not a folder counts, hidden ones
  // included.
  for (const DirEntry& e : entries.value())
    if (!e.isFolder) ++count;
  return count;
}

}  // namespace os
