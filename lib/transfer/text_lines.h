// Reading a text file line by line in constant memory, as the import routines see it.
//
// Line ends: a file whose first line feed follows a carriage return ends its lines with the
// pair, and a lone carriage return or line feed inside it (a spreadsheet's line break inside a
// cell) reads as a blank; a file whose first line feed stands alone ends its lines with the
// line feed (a carriage return right before one is dropped, a lone one reads as a blank).
// The bytes are decoded into code page 850 (text_encoding.h), and a line longer than the width
// continues on the next line read, as the one-field text table holds it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "lib/transfer/byte_marks.h"
#include "lib/transfer/text_encoding.h"
#include "platform/os/files.h"
#include "platform/runtime/status.h"

namespace transfer {

// A physical line longer than this is no line of a text file; the import refuses the file.
inline constexpr std::uint64_t kMaxLineBytes = std::uint64_t{1} << 20;

struct TextFileFacts {
  std::uint64_t bytes = 0;
  TextEncoding encoding = TextEncoding::Ascii;
  bool lineFeedEnds = false;      // lines end with a line feed alone
  bool binary = false;            // holds zero bytes or many control bytes: not text
  std::uint64_t longestLine = 0;  // bytes of the longest physical line
  std::uint64_t longestLineNumber = 0;
  bool anyNonBlank = false;  // holds any byte other than blanks and line ends
  bool c1Bytes = false;      // holds a byte of 80..9F (EncodingDetector::hasC1Bytes)
  // Holds a carriage return not followed by a line feed, or (where the pairs end the lines) a
  // line feed without its carriage return: TextLineReader reads them as blanks.
  bool strayLineEnds = false;
  bool malformedUtf8 = false;  // read as UTF-8 for its byte-order mark, but not well formed
  std::uint64_t lines = 0;     // physical lines, the last one counted even when empty
};

// Hears the physical lines of a file while scanTextFile learns it, a piece of whole lines at a
// time (the bytes as they are, not decoded, each piece with its marks; every piece but the
// file's last ends with a line feed). Pieces are heard on several threads at once: `start`
// gives a hearer for one piece (`first`: the file's first), and `merge` takes the hearers back
// in file order on the caller's thread. A line longer than kMaxLineBytes is not heard whole:
// the hearing ends there, and `complete` turns false.
class PieceHearer {
 public:
  virtual ~PieceHearer() = default;
  virtual void piece(std::string_view piece, const ByteMarks& marks) = 0;
};
struct LinePieceListener {
  std::function<std::unique_ptr<PieceHearer>(bool first)> start;
  std::function<void(PieceHearer&)> merge;
  bool complete = true;
};

// Reads the whole file once; `progress(done, total)` is called after each piece read.
rt::Result<TextFileFacts> scanTextFile(std::string_view path,
                                       const std::function<void(std::uint64_t, std::uint64_t)>& progress = {},
                                       LinePieceListener* listener = nullptr);

// Whether TextLineReader's lines are the physical lines, each cut to the width: no carriage
// return or line feed of the file reads as a blank, and the decoding keeps every line end.
// Then the lines can be read a piece of whole lines at a time (runLinePieces, forEachLine).
inline bool linesArePhysical(const TextFileFacts& facts) { return !facts.strayLineEnds && !facts.malformedUtf8; }

// The lines of a piece of whole lines, as TextLineReader gives them in a file whose lines are
// physical: `perLine(begin, end)` for bytes [begin, end) of the piece, the line end left out,
// a line longer than the width in pieces of the width (the last one with what is left). The
// walk starts at `from` (0, or where an earlier walk stopped) and stops after a line for which
// `perLine` gives false; it returns where the next line starts (the piece's size at its end).
template <typename PerLine>
std::size_t forEachLine(std::string_view piece, const ByteMarks& marks, std::size_t width, PerLine&& perLine,
                        std::size_t from = 0) {
  // The pieces of the width of [begin, end), then `next`; where to go on when stopped.
  auto cut = [&](std::size_t begin, std::size_t end, std::size_t next) {
    for (; end - begin > width; begin += width)
      if (!perLine(begin, begin + width)) return begin + width;
    return perLine(begin, end) ? std::string_view::npos : next;
  };
  std::size_t start = from;
  for (std::size_t at = from; (at = ByteMarks::next(marks.lows(), at, piece.size())) != piece.size(); ++at) {
    if (piece[at] != '\n') continue;
    const std::size_t stop = cut(start, at > start && piece[at - 1] == '\r' ? at - 1 : at, at + 1);
    if (stop != std::string_view::npos) return stop;
    start = at + 1;
  }
  if (start < piece.size()) {  // the file's last line, without its end
    const std::size_t stop = cut(start, piece.size(), piece.size());
    if (stop != std::string_view::npos) return stop;
  }
  return piece.size();
}

class TextLineReader {
 public:
  // REQUIRES width > 0.
  TextLineReader(os::File file, const TextFileFacts& facts, std::size_t width);
  // The next line (code page 850, without its end); false at the end of the file or after a
  // read failure (status()).
  bool next(std::string& line);
  // The same line as a view valid until the next call: a line that lies whole in the piece
  // read, fits the width and needs no decoding (or a single-byte one) is not copied.
  bool next(std::string_view& line);
  const rt::Status& status() const { return status_; }
  std::uint64_t bytesRead() const { return offset_; }

 private:
  bool fill();
  bool readLine();
  void endLine();
  void addSegment(std::string_view raw);

  os::File file_;
  TextFileFacts facts_;
  std::size_t width_;
  Cp850Decoder decoder_;
  std::string buffer_;  // the piece read last, and how far it has been taken
  std::size_t at_ = 0;
  std::uint64_t offset_ = 0;
  bool eof_ = false;
  bool pendingCr_ = false;          // a carriage return at the end of the last piece
  std::string current_;             // the line being read, decoded
  std::deque<std::string> pieces_;  // pieces of the width of a longer line, to hand out first
  std::string finished_;            // the last line whose end was seen, not handed out yet
  bool haveFinished_ = false;
  std::string own_;  // a line handed out as a view that is not in the piece read
  rt::Status status_;
};

}  // namespace transfer
