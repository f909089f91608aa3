#include "lib/transfer/text_lines.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// What scanTextFile learns of the bytes, taken a piece at a time.
class FactsCollector {
 public:
  explicit FactsCollector(TextFileFacts& facts) : facts_(facts) {}

  // The piece `bytes`, whose bytes below 20 stand at the marks of `marks` from `first` on (the
  // bytes before it were seen with the last piece); `at` is the file offset of byte 0.
  void piece(std::string_view bytes, const ByteMarks& marks, std::size_t first, std::uint64_t at) {
    if (bytes.size() == first) return;
    if (pendingCr_ && bytes[first] != '\n') facts_.strayLineEnds = true;
    pendingCr_ = false;
    if (!facts_.anyNonBlank)
      facts_.anyNonBlank = bytes.find_first_not_of(" \r\n", first) != std::string_view::npos;
    for (std::size_t i = first; (i = ByteMarks::next(marks.lows(), i, bytes.size())) != bytes.size(); ++i) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      const unsigned char before = i > first ? static_cast<unsigned char>(bytes[i - 1]) : previous_;
      if (c == '\n') {
        if (!sawLineFeed_) {
          sawLineFeed_ = true;
          facts_.lineFeedEnds = before != '\r';
        } else if (!facts_.lineFeedEnds && before != '\r') {
          facts_.strayLineEnds = true;
        }
        lineEnd(at + i);
        lineStart_ = at + i + 1;
      } else if (c == '\r') {
        if (i + 1 == bytes.size())
          pendingCr_ = true;  // told by the next piece's first byte
        else if (bytes[i + 1] != '\n')
          facts_.strayLineEnds = true;
      } else if (c == 0) {
        facts_.binary = true;
      } else if (!textControl(c)) {
        ++controls_;
      }
    }
    previous_ = static_cast<unsigned char>(bytes.back());
  }

  void end(std::uint64_t bytes) {
    if (pendingCr_) facts_.strayLineEnds = true;  // the last byte, read as a blank
    lineEnd(bytes);
    // A few stray control bytes are common in exported text; one in a hundred is not text.
    if (controls_ >= 8 && controls_ * 100 > bytes) facts_.binary = true;
    facts_.bytes = bytes;
  }

 private:
  void lineEnd(std::uint64_t at) {
    if (at - lineStart_ > facts_.longestLine)
      facts_.longestLine = at - lineStart_, facts_.longestLineNumber = lineNumber_;
    ++lineNumber_;
  }

  TextFileFacts& facts_;
  std::uint64_t lineStart_ = 0, lineNumber_ = 1, controls_ = 0;
  bool sawLineFeed_ = false;
  bool pendingCr_ = false;
  unsigned char previous_ = 0;
};

}  // namespace

rt::Result<TextFileFacts> scanTextFile(std::string_view path,
                                       const std::function<void(std::uint64_t, std::uint64_t)>& progress,
                                       LinePieceListener* listener) {
  auto file = os::File::open(path, os::Access::Read);
  if (!file) return file.status();
  auto size = file->size();
  if (!size) return size.status();
  TextFileFacts facts;
  facts.bytes = size.value();
  FactsCollector collector(facts);
  EncodingDetector detector;
  ByteMarks marks;
  // The piece read, after the start of a line that the last piece left unfinished when the
  // lines are heard.
  std::string buffer(kPieceBytes, '\0');
  std::size_t carry = 0;
  std::uint64_t offset = 0;
  bool listening = listener != nullptr;
  for (;;) {
    if (buffer.size() < carry + kPieceBytes) buffer.resize(carry + kPieceBytes);
    auto got = file->readAt(offset, buffer.data() + carry, kPieceBytes);
    if (!got) return got.status();
    const std::size_t n = got.value();
    if (n == 0) break;
    const std::string_view bytes(buffer.data(), carry + n);
    detector.feed(bytes.substr(carry));
    marks.classify(bytes);
    collector.piece(bytes, marks, carry, offset - carry);
    offset += n;
    if (listening) {
      const std::size_t lastLf = bytes.find_last_of('\n');
      const std::size_t whole = lastLf == std::string_view::npos ? 0 : lastLf + 1;
      if (whole > 0) listener->piece(bytes.substr(0, whole), marks);
      carry = bytes.size() - whole;
      if (carry > kMaxLineBytes + 1) {  // the line, without its end, is longer than any heard
        listening = false;
        listener->complete = false;
        carry = 0;
      } else if (whole > 0) {
        std::memmove(buffer.data(), buffer.data() + whole, carry);
      }
    }
    if (progress) progress(offset, facts.bytes);
  }
  if (listening && carry > 0) {  // the last line, without a line end
    const std::string_view last(buffer.data(), carry);
    marks.classify(last);
    listener->piece(last, marks);
  }
  collector.end(offset);
  facts.encoding = detector.result();
  facts.c1Bytes = detector.hasC1Bytes();
  facts.malformedUtf8 = detector.malformedUtf8();
  if (detector.hasByteOrderMark() && offset <= 3) facts.anyNonBlank = false;
  return facts;
}

LinePieceReader::LinePieceReader(os::File file, const TextFileFacts& facts, bool decode) : file_(std::move(file)) {
  if (decode) decoder_.emplace(facts.encoding);
}

bool LinePieceReader::next(std::string_view& piece, const ByteMarks*& marks) {
  // The part of a line after the piece handed out last goes first. The buffer keeps its
  // size, so that reading into it does not fill it first; `size_` bytes of it hold text.
  size_ -= handedOut_;
  std::memmove(buffer_.data(), buffer_.data() + handedOut_, size_);
  handedOut_ = 0;
  for (;;) {
    if (eof_) {
      if (size_ == 0) return false;
      handedOut_ = size_;  // the file's last line, without its end
      break;
    }
    const std::size_t kept = size_;
    std::size_t got = 0;
    if (decoder_) {
      raw_.resize(kPieceBytes);
      auto read = file_.readAt(offset_, raw_.data(), raw_.size());
      if (!read) {
        status_ = read.status();
        return false;
      }
      got = read.value();
      buffer_.resize(size_);
      decoder_->decode(std::string_view(raw_.data(), got), buffer_);
      size_ = buffer_.size();
    } else {
      if (buffer_.size() < size_ + kPieceBytes) buffer_.resize(size_ + kPieceBytes);
      auto read = file_.readAt(offset_, buffer_.data() + size_, kPieceBytes);
      if (!read) {
        status_ = read.status();
        return false;
      }
      got = read.value();
      size_ += got;
    }
    offset_ += got;
    if (got == 0) {
      eof_ = true;
      continue;
    }
    const std::size_t lastLf = std::string_view(buffer_.data(), size_).find_last_of('\n');
    if (lastLf != std::string_view::npos && lastLf >= kept) {
      handedOut_ = lastLf + 1;
      break;
    }
  }
  piece = std::string_view(buffer_.data(), handedOut_);
  marks_.classify(piece);
  marks = &marks_;
  return true;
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
