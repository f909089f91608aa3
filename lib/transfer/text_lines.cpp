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

// What the bytes of a physical line up to its line feed hold besides text.
struct SegmentBytes {
  bool zero = false;              // a zero byte: not text
  std::uint64_t controls = 0;     // control bytes other than a text's
  const char* firstCr = nullptr;  // the first carriage return
};

// The line feed at `p` or after it (or `end`), noting on the way what the bytes before it hold.
const char* scanSegment(const char* p, const char* end, SegmentBytes& seen) {
  for (;; ++p) {
    p = nextLowByte(p, end);
    if (p == end) return end;
    const auto c = static_cast<unsigned char>(*p);
    if (c == '\n') return p;
    if (c == '\r') {
      if (seen.firstCr == nullptr) seen.firstCr = p;
    } else if (c == 0) {
      seen.zero = true;
    } else if (!textControl(c)) {
      ++seen.controls;
    }
  }
}

}  // namespace

namespace {

// Hands a whole physical line (without its line feed) to the listener as the plain reading
// takes it: the carriage return of the pair dropped; false when the line is not plain.
// `innerCr`: the line holds a carriage return other than one as its last byte.
bool hearLine(std::string_view raw, bool lineFeedEnds, bool innerCr, PlainLineListener& listener) {
  if (!raw.empty() && raw.back() == '\r')
    raw.remove_suffix(1);
  else if (!lineFeedEnds)
    return false;  // a lone line feed inside a line, read as a blank
  if (raw.size() > listener.longest || innerCr) return false;
  return listener.line(raw);
}

}  // namespace

rt::Result<TextFileFacts> scanTextFile(std::string_view path,
                                       const std::function<void(std::uint64_t, std::uint64_t)>& progress,
                                       PlainLineListener* listener) {
  auto file = os::File::open(path, os::Access::Read);
  if (!file) return file.status();
  auto size = file->size();
  if (!size) return size.status();
  TextFileFacts facts;
  facts.bytes = size.value();
  EncodingDetector detector;
  std::string piece(kPieceBytes, '\0');
  std::uint64_t offset = 0, lineBytes = 0, lineNumber = 1, controls = 0;
  bool sawLineFeed = false;
  unsigned char previous = 0;
  // The start of a line that goes on past the piece read, for the listener.
  std::string carry;
  bool listening = listener != nullptr;
  // Ends the hearing; the lines after it are not heard.
  auto stopListening = [&] {
    listening = false;
    listener->complete = false;
    carry = std::string();
  };
  for (;;) {
    auto got = file->readAt(offset, piece.data(), piece.size());
    if (!got) return got.status();
    const std::size_t n = got.value();
    if (n == 0) break;
    std::string_view view(piece.data(), n);
    detector.feed(view);
    for (std::size_t i = 0; i < n;) {
      SegmentBytes seen;
      const char* lfAt = scanSegment(view.data() + i, view.data() + n, seen);
      const char* lf = lfAt == view.data() + n ? nullptr : lfAt;
      const auto end = static_cast<std::size_t>(lfAt - view.data());
      const std::string_view segment = view.substr(i, end - i);
      lineBytes += segment.size();
      if (seen.zero) facts.binary = true;
      controls += seen.controls;
      if (!facts.anyNonBlank) facts.anyNonBlank = segment.find_first_not_of(" \r") != std::string_view::npos;
      if (!segment.empty()) previous = static_cast<unsigned char>(segment.back());
      if (listening && lf == nullptr) {
        // A carriage return too is kept: the line's end is known only with the next piece.
        if (carry.size() + segment.size() > listener->longest + 1)
          stopListening();
        else
          carry.append(segment);
      }
      if (lf == nullptr) break;
      if (!sawLineFeed) {
        sawLineFeed = true;
        facts.lineFeedEnds = previous != '\r';
      }
      if (listening) {
        std::string_view whole = segment;
        // The first carriage return is the only one when it ends the line.
        bool innerCr = seen.firstCr != nullptr && seen.firstCr + 1 != lfAt;
        if (!carry.empty()) {
          carry.append(segment);
          whole = carry;
          const std::size_t cr = carry.find('\r');
          innerCr = cr != std::string::npos && cr + 1 != carry.size();
        }
        if (!hearLine(whole, facts.lineFeedEnds, innerCr, *listener)) stopListening();
        carry.clear();
      }
      if (lineBytes > facts.longestLine) facts.longestLine = lineBytes, facts.longestLineNumber = lineNumber;
      lineBytes = 0;
      ++lineNumber;
      previous = '\n';
      i = end + 1;
    }
    offset += n;
    if (progress) progress(offset, facts.bytes);
  }
  if (lineBytes > facts.longestLine) facts.longestLine = lineBytes, facts.longestLineNumber = lineNumber;
  // The last line, without a line end: read to the end of the file unless a carriage return
  // in it reads as a blank.
  if (listening && !carry.empty()) {
    if (carry.size() > listener->longest || carry.find('\r') != std::string::npos || !listener->line(carry))
      stopListening();
  }
  // A few stray control bytes are common in exported text; one in a hundred is not text.
  if (controls >= 8 && controls * 100 > offset) facts.binary = true;
  facts.bytes = offset;
  facts.encoding = detector.result();
  facts.c1Bytes = detector.hasC1Bytes();
  if (detector.hasByteOrderMark() && offset <= 3) facts.anyNonBlank = false;
  return facts;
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
