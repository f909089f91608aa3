#include "lib/transfer/text_lines.h"

namespace transfer {

namespace {

constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

// Control bytes a text file may hold: tab, line ends, form feed, and the DOS end-of-file mark.
bool textControl(unsigned char c) { return c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0x1A; }

}  // namespace

rt::Result<TextFileFacts> scanTextFile(std::string_view path,
                                       const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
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
  for (;;) {
    auto got = file->readAt(offset, piece.data(), piece.size());
    if (!got) return got.status();
    const std::size_t n = got.value();
    if (n == 0) break;
    std::string_view view(piece.data(), n);
    detector.feed(view);
    for (char ch : view) {
      const auto c = static_cast<unsigned char>(ch);
      if (c == '\n') {
        if (!sawLineFeed) {
          sawLineFeed = true;
          facts.lineFeedEnds = previous != '\r';
        }
        if (lineBytes > facts.longestLine)
          facts.longestLine = lineBytes, facts.longestLineNumber = lineNumber;
        lineBytes = 0;
        ++lineNumber;
      } else {
        ++lineBytes;
        if (c == 0)
          facts.binary = true;
        else if (c < 0x20 && !textControl(c))
          ++controls;
        if (c != ' ' && c != '\r') facts.anyNonBlank = true;
      }
      previous = c;
    }
    offset += n;
    if (progress) progress(offset, facts.bytes);
  }
  if (lineBytes > facts.longestLine) facts.longestLine = lineBytes, facts.longestLineNumber = lineNumber;
  // A few stray control bytes are common in exported text; one in a hundred is not text.
  if (controls >= 8 && controls * 100 > offset) facts.binary = true;
  facts.bytes = offset;
  facts.encoding = detector.result();
  if (detector.hasByteOrderMark() && offset <= 3) facts.anyNonBlank = false;
  return facts;
}

TextLineReader::TextLineReader(os::File file, const TextFileFacts& facts, std::size_t width)
    : file_(std::move(file)), facts_(facts), width_(width), decoder_(facts.encoding) {}

void TextLineReader::addSegment(std::string_view raw) {
  if (raw.empty()) return;
  decoder_.decode(raw, current_);
  while (current_.size() > width_) {
    ready_.push_back(current_.substr(0, width_));
    current_.erase(0, width_);
  }
}

void TextLineReader::endLine() {
  ready_.push_back(std::move(current_));
  current_.clear();
}

bool TextLineReader::fill() {
  if (eof_) return false;
  buffer_.resize(kPieceBytes);
  auto got = file_.readAt(offset_, buffer_.data(), buffer_.size());
  if (!got) {
    status_ = got.status();
    eof_ = true;
    return false;
  }
  const std::size_t n = got.value();
  offset_ += n;
  std::string_view view(buffer_.data(), n);
  if (n == 0) {
    eof_ = true;
    if (pendingCr_) addSegment(" ");
    pendingCr_ = false;
    if (!current_.empty()) endLine();
    return !ready_.empty();
  }
  std::size_t start = 0;
  auto blank = [&](std::size_t at) {
    addSegment(view.substr(start, at - start));
    addSegment(" ");
    start = at + 1;
  };
  for (std::size_t i = 0; i < view.size(); ++i) {
    const char c = view[i];
    if (pendingCr_) {
      pendingCr_ = false;
      if (c == '\n') {  // the pair, cut by the piece boundary
        endLine();
        start = i + 1;
        continue;
      }
      addSegment(" ");
    }
    if (c == '\r') {
      if (i + 1 == view.size()) {
        addSegment(view.substr(start, i - start));
        start = i + 1;
        pendingCr_ = true;
      } else if (view[i + 1] == '\n') {
        addSegment(view.substr(start, i - start));
        endLine();
        start = i + 2;
        ++i;
      } else {
        blank(i);
      }
    } else if (c == '\n') {
      if (facts_.lineFeedEnds) {
        addSegment(view.substr(start, i - start));
        endLine();
        start = i + 1;
      } else {
        blank(i);
      }
    }
  }
  addSegment(view.substr(start));
  return true;
}

bool TextLineReader::next(std::string& line) {
  while (ready_.empty()) {
    if (!fill()) break;
  }
  if (ready_.empty()) return false;
  line = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

}  // namespace transfer
