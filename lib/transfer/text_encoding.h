// The encoding of a text file brought into the tables, decided by its content, and the decoder
// that turns its bytes into code page 850, the tables' code page.
//
// The rule, in order:
//   1. a UTF-8 byte-order mark (EF BB BF) at the start: UTF-8 (the mark is not data);
//   2. every byte of 80..FF is part of a well-formed UTF-8 sequence, and there is at least one:
//      UTF-8 (Windows-1252 or code page 850 text practically never forms valid sequences);
//   3. otherwise each byte of 80..FF is weighed as a Windows-1252 and as a code page 850
//      character: a letter of Portuguese counts 2, any other letter 1, and a letter whose case
//      agrees with an ASCII letter beside it 1 more; the higher total wins, Windows-1252 on a
//      tie (the spreadsheet programs' usual export);
//   4. a file of ASCII bytes only is the same in all three.
// A character that code page 850 cannot hold becomes "?", except the typographic quotes,
// dashes and ellipsis of Windows-1252 and UTF-8, which become their ASCII forms, and the bytes
// Windows-1252 leaves undefined (81 8D 8F 90 9D), which are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace transfer {

enum class TextEncoding { Ascii, Utf8, Windows1252, Cp850 };

// Collects what decides the encoding while a file is read in pieces.
class EncodingDetector {
 public:
  // A detector for bytes that follow a line feed of the file: no byte-order mark starts them.
  static EncodingDetector afterLineFeed() {
    EncodingDetector d;
    d.started_ = true;
    return d;
  }
  void feed(std::string_view bytes);
  // Takes in what `later` learnt of the bytes that follow these. REQUIRES the bytes fed so
  // far end with a line feed and `later` is afterLineFeed's: a line feed ends any UTF-8
  // sequence and stands beside a high byte as a blank does, so each side was learnt whole.
  void append(const EncodingDetector& later);
  TextEncoding result() const;
  bool hasByteOrderMark() const { return bom_; }
  // Whether a byte of 80..9F was met: without one, Windows-1252 text decodes byte for byte
  // into bytes of 80..FF or "?", never into a blank, a quote or a separator.
  bool hasC1Bytes() const { return c1_; }
  // Whether the bytes are taken for UTF-8 for their byte-order mark but do not form it well.
  bool malformedUtf8() const { return bom_ && !(utf8Valid_ && pending_ == 0); }

 private:
  bool started_ = false;
  bool bom_ = false;
  bool utf8Valid_ = true;
  bool anyHigh_ = false;
  bool c1_ = false;
  int pending_ = 0;  // continuation bytes still expected by the UTF-8 check
  char32_t pendingCp_ = 0;
  int pendingLen_ = 0;
  // The last two bytes read: a high byte is weighed once its right-hand neighbour is known.
  unsigned char before_ = ' ';
  unsigned char last_ = ' ';
  std::uint64_t score1252_ = 0;
  std::uint64_t score850_ = 0;
  void weigh(unsigned char left, unsigned char c, unsigned char right, std::uint64_t& s1252,
             std::uint64_t& s850) const;
  // Once the bytes are no UTF-8 only the weighing is left: each high byte between its
  // neighbours, found by skipping the ASCII runs.
  void weighRest(const unsigned char* p, const unsigned char* end);
};

// Turns bytes of the detected encoding into code page 850, across piece boundaries (a UTF-8
// sequence cut by a read is finished by the next piece). The byte-order mark is skipped.
class Cp850Decoder {
 public:
  explicit Cp850Decoder(TextEncoding encoding) : encoding_(encoding) {}
  // Appends the decoded form of `bytes` to `out`.
  void decode(std::string_view bytes, std::string& out);

 private:
  TextEncoding encoding_;
  bool atStart_ = true;
  char32_t cp_ = 0;
  int need_ = 0;
  std::string partial_;
};

// The code page 850 byte of a Unicode character (with the ASCII forms above); 0 for none.
unsigned char cp850Of(char32_t codePoint);

// The code page 850 byte that a Windows-1252 byte of 00..7F or A0..FF decodes into ("?" for
// the characters code page 850 lacks). REQUIRES the byte is not one of 80..9F.
unsigned char cp850OfWindows1252(unsigned char byte);

// The name the encoding goes by in messages and the README.
std::string_view encodingName(TextEncoding encoding);

}  // namespace transfer
