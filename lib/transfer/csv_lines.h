// The lines of a CSV file read for the import, numbered as the text table numbers its records:
// a piece of whole lines at a time on the workers when the lines are physical, else line by
// line through TextLineReader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "lib/transfer/byte_marks.h"
#include "lib/transfer/piece_workers.h"
#include "lib/transfer/text_encoding.h"
#include "lib/transfer/text_lines.h"
#include "platform/os/files.h"
#include "platform/runtime/status.h"

namespace transfer {

// The file is read a megabyte at a time.
inline constexpr std::size_t kCsvPieceBytes = std::size_t{1} << 20;

// The bytes of a piece as the import reads them: decoded into code page 850 in `buffer`, or as
// they are.
std::string_view readableBytes(std::string_view raw, TextEncoding encoding, bool decode, std::string& buffer);

// Reads every line of the file, each handed to a Handler's `line(text, marks, begin, end)`:
// bytes [begin, end) of `text`, valid during the call. The handler numbers the lines itself, as
// the text table numbers its records.
//   - A file whose lines are physical is read a piece of whole lines at a time on the
//     workers: `start(first)` gives a handler for a piece (`first`: the file's first), whose
//     lines come with the piece's marks, then `pieceDone()` is called; `merge(handler, text,
//     marks)` takes the handlers back in file order on this thread, with the piece's text and
//     marks made again here if the handler stopped early (a `line` that gives false stops its
//     piece there, at `handler.stoppedAt`, for the merge to go on from).
//   - Any other file is read line by line through TextLineReader on this thread, every line
//     to one handler from `start(true)` with `marks` null and the line the whole text; a line
//     giving false has `flush(handler)` called, and `merge` is called once at the end.
// `decode`: the bytes are decoded into code page 850 (else they are read as they are).
template <typename Handler, typename Start, typename Flush, typename Merge>
bool readCsvLines(const std::string& path, const TextFileFacts& facts, bool decode, std::size_t width, Start&& start,
               Flush&& flush, Merge&& merge, const std::function<void(std::uint64_t)>& progress,
               rt::Status& status) {
  auto file = os::File::open(path, os::Access::Read);
  if (!file) {
    status = file.status();
    return false;
  }
  if (linesArePhysical(facts)) {
    auto work = [&](std::size_t index, std::string_view raw) {
      static thread_local std::string decoded;
      static thread_local ByteMarks marks;
      const std::string_view text = readableBytes(raw, facts.encoding, decode, decoded);
      marks.classify(text);
      std::unique_ptr<Handler> handler = start(index == 0);
      handler->stoppedAt = forEachLine(
          text, marks, width, [&](std::size_t begin, std::size_t end) { return handler->line(text, &marks, begin, end); });
      if (handler->stoppedAt == text.size()) handler->stoppedAt = std::string_view::npos;
      handler->pieceDone();
      return handler;
    };
    std::string decoded;
    ByteMarks marks;
    auto mergePiece = [&](std::size_t, std::unique_ptr<Handler>&& handler, std::string_view raw, std::uint64_t done) {
      bool go = true;
      if (handler->stoppedAt == std::string_view::npos) {
        go = merge(*handler, std::string_view(), static_cast<const ByteMarks*>(nullptr));
      } else {
        const std::string_view text = readableBytes(raw, facts.encoding, decode, decoded);
        marks.classify(text);
        go = merge(*handler, text, &marks);
      }
      progress(done);
      return go;
    };
    switch (runLinePieces<std::unique_ptr<Handler>>(file.value(), kCsvPieceBytes, kMaxLineBytes, work, mergePiece,
                                                    status)) {
      case PieceRun::kDone:
        return true;
      case PieceRun::kStopped:
        return status.isOk();
      case PieceRun::kFailed:
      case PieceRun::kLineTooLong:  // learnt before: the file is refused first
        return false;
    }
  }
  TextFileFacts lineFacts = facts;
  if (!decode) lineFacts.encoding = TextEncoding::Cp850;  // no decoding
  TextLineReader reader(std::move(file.value()), lineFacts, width);
  std::unique_ptr<Handler> handler = start(true);
  std::string_view line;
  std::uint64_t count = 0;
  while (reader.next(line)) {
    if (!handler->line(line, static_cast<const ByteMarks*>(nullptr), 0, line.size())) flush(*handler);
    if ((++count & 1023) == 0) progress(reader.bytesRead());
  }
  progress(reader.bytesRead());
  status = reader.status();
  if (!status.isOk()) return false;
  handler->stoppedAt = std::string_view::npos;
  return merge(*handler, std::string_view(), static_cast<const ByteMarks*>(nullptr));
}

}  // namespace transfer
