#include "lib/transfer/text_lines.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/transfer/piece_workers.h"

namespace transfer {

namespace {

constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

// Control bytes a text file may hold: tab, line ends, form feed, and the DOS end-of-file mark.
bool textControl(unsigned char c) { return c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0x1A; }

// The first byte below 20 (a line end, a tab, any control byte) at `p` or after it, or `end`.
// Text holds few: sixteen bytes at a time are tested where the processor has the vector
// compare (a byte below 20 is one that the unsigned minimum with 1F leaves as it is), else
// eight at a time (a byte below 20 sets its high bit in (word - 20..20) & ~word).
const char* nextLowByte(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i limit = _mm_set1_epi8(0x1F);
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto low = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, limit), v)));
    if (low != 0) return p + std::countr_zero(low);
    p += 16;
  }
#endif
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHighBits = 0x8080808080808080ULL;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if (((word - 0x20 * kOnes) & ~word & kHighBits) != 0) break;
    p += 8;
  }
  while (p < end && static_cast<unsigned char>(*p) >= 0x20) ++p;
  return p;
}

}  // namespace

namespace {

// What a piece of the file holds, learnt on its own (on any thread) and added to what is known
// of the file in file order. A piece may start and end anywhere in a line.
struct PieceFacts {
  std::size_t size = 0;
  bool zero = false;
  std::uint64_t controls = 0;  // control bytes other than a text's
  bool nonBlank = false;       // a byte other than blanks and line ends
  unsigned char firstByte = 0, lastByte = 0;
  std::size_t lineFeeds = 0;
  std::size_t head = 0;  // bytes before the first line feed (all of them without one)
  std::size_t tail = 0;  // bytes after the last line feed
  // The longest line between two of the piece's line feeds (the first one wins), and which of
  // them it is (1 for the one that the second line feed ends).
  std::uint64_t longest = 0;
  std::size_t longestAt = 0;
  bool firstLfAfterCr = false;  // the first line feed, not the piece's first byte, follows a CR
  bool lfAloneAfterFirst = false;  // a later line feed follows a byte other than a CR
  bool crAlone = false;            // a carriage return followed by a byte other than a line feed
};

PieceFacts learnPiece(std::string_view bytes, const ByteMarks& marks) {
  PieceFacts f;
  f.size = bytes.size();
  if (bytes.empty()) return f;
  f.firstByte = static_cast<unsigned char>(bytes.front());
  f.lastByte = static_cast<unsigned char>(bytes.back());
  f.nonBlank = bytes.find_first_not_of(" \r\n") != std::string_view::npos;
  std::size_t lastLf = 0;
  for (std::size_t i = 0; (i = ByteMarks::next(marks.lows(), i, bytes.size())) != bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n') {
      const bool afterCr = i > 0 && bytes[i - 1] == '\r';
      if (f.lineFeeds == 0) {
        f.head = i;
        f.firstLfAfterCr = afterCr;
      } else {
        if (!afterCr) f.lfAloneAfterFirst = true;
        if (i - lastLf - 1 > f.longest || f.longestAt == 0) f.longest = i - lastLf - 1, f.longestAt = f.lineFeeds;
      }
      ++f.lineFeeds;
      lastLf = i;
    } else if (c == '\r') {
      if (i + 1 < bytes.size() && bytes[i + 1] != '\n') f.crAlone = true;
    } else if (c == 0) {
      f.zero = true;
    } else if (!textControl(c)) {
      ++f.controls;
    }
  }
  if (f.lineFeeds == 0)
    f.head = bytes.size();
  else
    f.tail = bytes.size() - lastLf - 1;
  return f;
}

// The facts of the file, the pieces added in file order.
class FileFacts {
 public:
  void add(const PieceFacts& p) {
    if (p.size == 0) return;
    if (previous_ == '\r' && p.firstByte != '\n') stray_ = true;
    if (p.lineFeeds > 0) {
      // The piece's first line feed, when it is its first byte, follows the last piece's last.
      const bool firstAlone = p.head == 0 ? previous_ != '\r' : !p.firstLfAfterCr;
      if (!sawLineFeed_) {
        sawLineFeed_ = true;
        facts_.lineFeedEnds = firstAlone;
      } else if (firstAlone) {
        lfAlone_ = true;
      }
      if (p.lfAloneAfterFirst) lfAlone_ = true;
      line(partial_ + p.head, lineNumber_++);
      if (p.lineFeeds > 1) line(p.longest, lineNumber_ + p.longestAt - 1);
      lineNumber_ += p.lineFeeds - 1;
      partial_ = p.tail;
    } else {
      partial_ += p.size;
    }
    if (p.crAlone) stray_ = true;
    if (p.zero) facts_.binary = true;
    if (p.nonBlank) facts_.anyNonBlank = true;
    controls_ += p.controls;
    bytes_ += p.size;
    previous_ = p.lastByte;
  }

  TextFileFacts end() {
    if (previous_ == '\r') stray_ = true;  // the file's last byte, read as a blank
    line(partial_, lineNumber_);
    // A few stray control bytes are common in exported text; one in a hundred is not text.
    if (controls_ >= 8 && controls_ * 100 > bytes_) facts_.binary = true;
    facts_.bytes = bytes_;
    facts_.lines = lineNumber_;
    facts_.strayLineEnds = stray_ || (!facts_.lineFeedEnds && lfAlone_);
    return facts_;
  }

 private:
  void line(std::uint64_t length, std::uint64_t number) {
    if (length > facts_.longestLine) facts_.longestLine = length, facts_.longestLineNumber = number;
  }

  TextFileFacts facts_;
  std::uint64_t partial_ = 0, lineNumber_ = 1, controls_ = 0, bytes_ = 0;
  bool sawLineFeed_ = false, lfAlone_ = false, stray_ = false;
  unsigned char previous_ = 0;
};

// What a worker learns of a piece of whole lines.
struct PieceScan {
  PieceFacts facts;
  EncodingDetector detector;
  std::unique_ptr<PieceHearer> hearer;
};

TextFileFacts finish(FileFacts& sum, const EncodingDetector& detector) {
  TextFileFacts facts = sum.end();
  facts.encoding = detector.result();
  facts.c1Bytes = detector.hasC1Bytes();
  facts.malformedUtf8 = detector.malformedUtf8();
  if (detector.hasByteOrderMark() && facts.bytes <= 3) facts.anyNonBlank = false;
  return facts;
}

// The file read a piece after another, for a file with a line too long for a piece: the
// detector fed in order, the pieces' facts added up.
rt::Result<TextFileFacts> scanInOrder(const os::File& file, const std::function<void(std::uint64_t, std::uint64_t)>& progress,
                                      std::uint64_t total) {
  FileFacts sum;
  EncodingDetector detector;
  ByteMarks marks;
  std::string piece(kPieceBytes, '\0');
  for (std::uint64_t offset = 0;;) {
    auto got = file.readAt(offset, piece.data(), piece.size());
    if (!got) return got.status();
    if (got.value() == 0) break;
    const std::string_view bytes(piece.data(), got.value());
    detector.feed(bytes);
    marks.classify(bytes);
    sum.add(learnPiece(bytes, marks));
    offset += got.value();
    if (progress) progress(offset, total);
  }
  return finish(sum, detector);
}

}  // namespace

rt::Result<TextFileFacts> scanTextFile(std::string_view path,
                                       const std::function<void(std::uint64_t, std::uint64_t)>& progress,
                                       LinePieceListener* listener) {
  auto file = os::File::open(path, os::Access::Read);
  if (!file) return file.status();
  auto size = file->size();
  if (!size) return size.status();
  const std::uint64_t total = size.value();
  FileFacts sum;
  EncodingDetector detector;
  rt::Status status;
  auto work = [&](std::size_t index, std::string_view piece) {
    static thread_local ByteMarks marks;
    marks.classify(piece);
    PieceScan scan{learnPiece(piece, marks),
                   index == 0 ? EncodingDetector() : EncodingDetector::afterLineFeed(), nullptr};
    scan.detector.feed(piece);
    if (listener != nullptr) {
      scan.hearer = listener->start(index == 0);
      scan.hearer->piece(piece, marks);
    }
    return scan;
  };
  auto merge = [&](std::size_t index, PieceScan&& scan, std::string_view, std::uint64_t done) {
    sum.add(scan.facts);
    if (index == 0)
      detector = scan.detector;
    else
      detector.append(scan.detector);
    if (listener != nullptr) listener->merge(*scan.hearer);
    if (progress) progress(done, total);
    return true;
  };
  switch (runLinePieces<PieceScan>(file.value(), kPieceBytes, kMaxLineBytes, work, merge, status)) {
    case PieceRun::kDone:
    case PieceRun::kStopped:
      return finish(sum, detector);
    case PieceRun::kFailed:
      return status;
    case PieceRun::kLineTooLong:
      break;
  }
  // A line longer than any piece holds: nothing more is heard, and the file is learnt again
  // in order.
  if (listener != nullptr) listener->complete = false;
  return scanInOrder(file.value(), progress, total);
}

TextLineReader::TextLineReader(os::File file, const TextFileFacts& facts, std::size_t width)
    : file_(std::move(file)), facts_(facts), width_(width), decoder_(facts.encoding) {}

// The raw bytes of a line are decoded as they are met. A line longer than the width goes out
// in pieces of the width as it is read (the last piece, from 1 to the width, when its end is
// seen), so a file of one huge line still takes little memory.
void TextLineReader::addSegment(std::string_view raw) {
  if (raw.empty()) return;
  decoder_.decode(raw, current_);
  if (current_.size() <= width_) return;
  std::size_t at = 0;
  for (; current_.size() - at > width_; at += width_) pieces_.emplace_back(current_, at, width_);
  current_.erase(0, at);
}

void TextLineReader::endLine() {
  current_.swap(finished_);
  current_.clear();
  haveFinished_ = true;
}

bool TextLineReader::fill() {
  if (eof_) return false;
  buffer_.resize(kPieceBytes);
  at_ = 0;
  auto got = file_.readAt(offset_, buffer_.data(), buffer_.size());
  if (!got) {
    status_ = got.status();
    buffer_.clear();
    eof_ = true;
    return false;
  }
  buffer_.resize(got.value());
  offset_ += got.value();
  if (buffer_.empty()) eof_ = true;
  return !eof_;
}

// Reads raw bytes up to the next line end, or until pieces of a long line are ready; false
// at the end of the file (or a read failure) with nothing left.
bool TextLineReader::readLine() {
  for (;;) {
    if (!pieces_.empty()) return true;
    if (at_ == buffer_.size() && !fill()) {
      if (!status_.isOk()) return false;
      if (pendingCr_) addSegment(" ");
      pendingCr_ = false;
      if (current_.empty()) return !pieces_.empty();
      endLine();
      return true;
    }
    const std::string_view view(buffer_.data() + at_, buffer_.size() - at_);
    if (pendingCr_) {
      pendingCr_ = false;
      if (view.front() == '\n') {  // the pair, cut by the piece boundary
        ++at_;
        endLine();
        return true;
      }
      addSegment(" ");
    }
    const void* lf = std::memchr(view.data(), '\n', view.size());
    const std::size_t lfAt =
        lf == nullptr ? view.size() : static_cast<std::size_t>(static_cast<const char*>(lf) - view.data());
    const void* cr = std::memchr(view.data(), '\r', lfAt);
    const std::size_t end =
        cr == nullptr ? lfAt : static_cast<std::size_t>(static_cast<const char*>(cr) - view.data());
    addSegment(view.substr(0, end));
    at_ += end;
    if (end == view.size()) continue;  // the line goes on in the next piece
    ++at_;
    if (view[end] == '\r') {
      if (end + 1 == view.size()) {
        pendingCr_ = true;
      } else if (view[end + 1] == '\n') {
        ++at_;
        endLine();
        return true;
      } else {
        addSegment(" ");
      }
    } else if (facts_.lineFeedEnds) {
      endLine();
      return true;
    } else {
      addSegment(" ");
    }
  }
}

bool TextLineReader::next(std::string& line) {
  if (pieces_.empty() && !haveFinished_ && !readLine()) return false;
  if (!pieces_.empty()) {
    line.swap(pieces_.front());
    pieces_.pop_front();
    return true;
  }
  line.swap(finished_);  // the caller's old buffer comes back to be filled again
  haveFinished_ = false;
  return true;
}

bool TextLineReader::next(std::string_view& line) {
  // Where no piece of a longer line, no line end cut by the last read and no part of a line
  // is waiting, a line ended in the piece read by its pair (or by a line feed alone, when
  // that ends lines) comes straight from the piece. Decoding one byte at a time keeps no
  // state from line to line, so a line found too long once decoded is left to the general
  // path, which decodes it again.
  const TextEncoding encoding = facts_.encoding;
  if (pieces_.empty() && !haveFinished_ && !pendingCr_ && current_.empty() && at_ < buffer_.size() &&
      encoding != TextEncoding::Utf8) {
    const char* begin = buffer_.data() + at_;
    const std::size_t left = buffer_.size() - at_;
    // The first line end, found among the few bytes below 20.
    const char* stop = begin + left;
    const char* first = begin;
    for (; (first = nextLowByte(first, stop)) != stop && *first != '\n' && *first != '\r'; ++first) {
    }
    // A line feed, or a carriage return right before one, ends the line here.
    const bool pair = first != stop && *first == '\r' && first + 1 != stop && first[1] == '\n';
    if (first != stop && (*first == '\n' || pair)) {
      const auto end = static_cast<std::size_t>(first - begin);
      const std::size_t lfAt = pair ? end + 1 : end;
      const bool ended = pair || facts_.lineFeedEnds;
      if (ended) {
        const std::string_view raw(begin, end);
        if (encoding != TextEncoding::Windows1252 && raw.size() <= width_) {
          at_ += lfAt + 1;
          line = raw;
          return true;
        }
        if (encoding == TextEncoding::Windows1252) {
          own_.clear();
          decoder_.decode(raw, own_);
          if (own_.size() <= width_) {
            at_ += lfAt + 1;
            line = own_;
            return true;
          }
        }
      }
    }
  }
  if (!next(own_)) return false;
  line = own_;
  return true;
}

}  // namespace transfer
