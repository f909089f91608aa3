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
#include <string>
#include <string_view>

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
};

// Hears the lines of a file while scanTextFile learns it, as TextLineReader gives them when
// the bytes need no decoding: each line goes to `line` (a view valid during the call) while
// the lines stay plain. A line that is not (longer than `longest`, or holding a lone carriage
// return, or a lone line feed where the pairs end the lines) ends the hearing, as does `line`
// giving false; `complete` then turns false. The caller decides, once the encoding is known,
// whether what it heard stands for the decoded lines.
struct PlainLineListener {
  std::size_t longest = 0;
  std::function<bool(std::string_view)> line;
  bool complete = true;
};

// Reads the whole file once; `progress(done, total)` is called after each piece read.
rt::Result<TextFileFacts> scanTextFile(std::string_view path,
                                       const std::function<void(std::uint64_t, std::uint64_t)>& progress = {},
                                       PlainLineListener* listener = nullptr);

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
