// The encoding decided by content and the lines read as the import sees them, across the
// pieces the file is read in.
#include "lib/transfer/text_lines.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace transfer {
namespace {

TextEncoding detect(const std::string& bytes) {
  EncodingDetector d;
  // Fed in two pieces cut in the middle, as a file read in pieces is.
  d.feed(std::string_view(bytes).substr(0, bytes.size() / 2));
  d.feed(std::string_view(bytes).substr(bytes.size() / 2));
  return d.result();
}

TEST(TextEncoding, DecidedByContent) {
  const struct {
    const char* what;
    std::string bytes;
    TextEncoding encoding;
  } cases[] = {
      {"ascii", "Codigo;Nome\r\n", TextEncoding::Ascii},
      {"utf-8", "a\xC3\xA7\xC3\xA3o", TextEncoding::Utf8},
      {"utf-8 mark",
       "\xEF\xBB\xBF"
       "abc",
       TextEncoding::Utf8},
      {"utf-8 cut short", "a\xC3", TextEncoding::Windows1252},
      {"overlong", "\xC0\xAF", TextEncoding::Windows1252},
      {"1252 a\xE7\xE3o", "a\xE7\xE3o", TextEncoding::Windows1252},
      {"850 a\x87\xC6o", "a\x87\xC6o", TextEncoding::Cp850},
      {"1252 caf\xE9", "caf\xE9", TextEncoding::Windows1252},  // é, not Ú after a lower-case letter
      {"850 CAF\x90", "CAF\x90", TextEncoding::Cp850},         // É; 90 is no character in 1252
      {"tie P\xC7O", "P\xC7O", TextEncoding::Windows1252},     // Ç or Ã weigh the same
      {"1252 A\xC7\xC3O", "A\xC7\xC3O", TextEncoding::Windows1252},
  };
  for (const auto& c : cases) EXPECT_EQ(detect(c.bytes), c.encoding) << c.what;
}

TEST(TextEncoding, DecodedIntoCodePage850) {
  auto decode = [](TextEncoding e, const std::string& bytes) {
    Cp850Decoder d(e);
    std::string out;
    for (char c : bytes) d.decode(std::string_view(&c, 1), out);  // one byte at a time
    return out;
  };
  EXPECT_EQ(
      decode(TextEncoding::Utf8, "\xEF\xBB\xBF\xC3\x87\xE2\x80\x9Cx\xE2\x80\x9D \xE2\x82\xAC\xE2\x80\xA6"),
      "\x80\"x\" ?...");
  EXPECT_EQ(decode(TextEncoding::Windows1252, "\xC7\x93x\x94\x96\x81\xA0"), "\x80\"x\"-\xFF");
  EXPECT_EQ(decode(TextEncoding::Cp850, "\x80\x87"), "\x80\x87");
  // A piece decoded at once: the ellipsis grows to three bytes, the undefined bytes go.
  Cp850Decoder whole(TextEncoding::Windows1252);
  std::string out = "x";
  whole.decode(
      "a\x85"
      "b\x81\xC7\x85\x85;\x8D\x8F\x90\x9D",
      out);
  EXPECT_EQ(out, "xa...b\x80......;");
  // Longer pieces go sixteen bytes at a time: they decode as byte by byte, with sixteen that
  // hold the ellipsis or an undefined byte among ones that hold only letters.
  const std::string longer =
      std::string("Descri\xE7\xE3o do produto n\xBA 1;\x93x\x94 e \x85\x81 fim \xC7\xC3") +
      std::string(20, 'a') + "\xE9\xEA";
  for (std::size_t from = 0; from < 16; ++from) {
    const std::string bytes = longer.substr(from);
    Cp850Decoder atOnce(TextEncoding::Windows1252);
    std::string decoded;
    atOnce.decode(bytes, decoded);
    EXPECT_EQ(decoded, decode(TextEncoding::Windows1252, bytes)) << from;
  }
}

// Lines across the 1 MB pieces: a CR LF pair cut by the boundary is still one line end, and
// a lone CR at a boundary is still a blank.
// Every Windows-1252 byte outside 80..9F decodes into one byte, the byte the import's tables
// take for it, and into a blank, a quote, a separator or a line end only when it is one: the
// import reads such a file undecoded and converts each value through one table.
TEST(TextEncoding, Windows1252OutsideC1DecodesByteForByte) {
  for (int b = 0; b < 256; ++b) {
    if (b >= 0x80 && b < 0xA0) continue;
    const auto byte = static_cast<unsigned char>(b);
    Cp850Decoder decoder(TextEncoding::Windows1252);
    std::string out;
    decoder.decode(std::string(1, static_cast<char>(byte)), out);
    ASSERT_EQ(out, std::string(1, static_cast<char>(cp850OfWindows1252(byte)))) << b;
    if (b >= 0x80) {
      EXPECT_TRUE(out == "?" || static_cast<unsigned char>(out[0]) >= 0x80) << b;
    }
  }
}

TEST(TextLines, PairsCutByThePieceBoundary) {
  testsupport::TempDir dir;
  const std::size_t piece = std::size_t{1} << 20;
  const struct {
    std::string bytes;
    std::vector<std::size_t> lengths;
    std::string lastLine;
  } cases[] = {
      {std::string(piece - 1, 'a') + "\r\nfim", {piece - 1, 3}, "fim"},
      {std::string(piece - 1, 'a') + "\rfim\r\n", {piece + 3}, std::string(piece - 1, 'a') + " fim"},
  };
  for (const auto& c : cases) {
    const std::string path = (dir / "t.txt").string();
    testsupport::writeFile(path, c.bytes);
    auto facts = scanTextFile(path);
    ASSERT_TRUE(facts.isOk());
    EXPECT_FALSE(facts->lineFeedEnds);
    auto file = os::File::open(path, os::Access::Read);
    ASSERT_TRUE(file.isOk());
    TextLineReader reader(std::move(file.value()), facts.value(), 2 * piece);
    std::vector<std::size_t> lengths;
    std::string line, last;
    while (reader.next(line)) lengths.push_back(line.size()), last = line;
    EXPECT_EQ(lengths, c.lengths);
    EXPECT_EQ(last, c.lastLine);
  }
}

// A line longer than the width comes out in pieces of the width, the last one with what is
// left, also when the line runs across the pieces the file is read in.
TEST(TextLines, LongLinesInPiecesOfTheWidth) {
  testsupport::TempDir dir;
  const std::size_t piece = std::size_t{1} << 20;
  const std::string path = (dir / "t.txt").string();
  testsupport::writeFile(path, std::string(piece + 5, 'a') + "\r\nfim\r\n");
  auto facts = scanTextFile(path);
  ASSERT_TRUE(facts.isOk());
  auto file = os::File::open(path, os::Access::Read);
  ASSERT_TRUE(file.isOk());
  TextLineReader reader(std::move(file.value()), facts.value(), 1000);
  std::vector<std::size_t> lengths;
  std::string line, last;
  while (reader.next(line)) lengths.push_back(line.size()), last = line;
  std::vector<std::size_t> expected((piece + 5) / 1000, 1000);
  expected.push_back((piece + 5) % 1000);
  expected.push_back(3);
  EXPECT_EQ(lengths, expected);
  EXPECT_EQ(last, "fim");
}

// Lines taken as views are the lines taken as texts: line ends of both kinds, lone carriage
// returns and line feeds, empty lines, a last line without its end, lines longer than the
// width, a Windows-1252 ellipsis that makes a line too long only once decoded, and lines
// across the 1 MB pieces.
TEST(TextLines, ViewsGiveTheLinesTextsGive) {
  testsupport::TempDir dir;
  const std::size_t piece = std::size_t{1} << 20;
  const std::string files[] = {
      "A;B\r\nx\ny;1\r2\r\n\r\n123456789012;abc\r\nfim",
      "A;B\nx\r\ny\rz\n\n12345678901234\nfim\n",
      "Pre\xE7o\r\nabcdefgh\x85\r\nabc\x85\r\n\x81\x81\x81\x81\x81\x81\x81\x81\x81\x81\x81\x81x\r\n",
      "\x80\x87;\xA0\r\n\r\n",
      std::string(piece - 1, 'a') + "\r\nfim\r\n" + std::string(piece - 3, 'b') + "\rc\r\nd",
  };
  for (const std::string& bytes : files) {
    const std::string path = (dir / "t.txt").string();
    testsupport::writeFile(path, bytes);
    auto facts = scanTextFile(path);
    ASSERT_TRUE(facts.isOk());
    auto read = [&](auto line) {
      auto file = os::File::open(path, os::Access::Read);
      EXPECT_TRUE(file.isOk());
      TextLineReader reader(std::move(file.value()), facts.value(), 10);
      std::vector<std::string> lines;
      while (reader.next(line)) lines.emplace_back(line);
      EXPECT_TRUE(reader.status().isOk());
      return lines;
    };
    const std::vector<std::string> texts = read(std::string());
    EXPECT_GE(texts.size(), 2u);
    EXPECT_EQ(read(std::string_view()), texts) << encodingName(facts->encoding) << " " << bytes.substr(0, 40);
  }
}

}  // namespace
}  // namespace transfer
