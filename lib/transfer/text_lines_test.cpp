// The encoding decided by content and the lines read as the import sees them, across the
// pieces the file is read in.
#include "lib/transfer/text_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace transfer {
namespace {

using namespace std::string_literals;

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


// What scanTextFile must learn, worked out byte after byte over the whole file at once.
TextFileFacts factsByHand(const std::string& b) {
  TextFileFacts f;
  f.bytes = b.size();
  std::uint64_t controls = 0, lineStart = 0, number = 1;
  bool sawLf = false, lfAlone = false, crAlone = false;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const auto c = static_cast<unsigned char>(b[i]);
    const bool afterCr = i > 0 && b[i - 1] == '\r';
    if (c == '\n') {
      if (!sawLf)
        sawLf = true, f.lineFeedEnds = !afterCr;
      else if (!afterCr)
        lfAlone = true;
      if (i - lineStart > f.longestLine) f.longestLine = i - lineStart, f.longestLineNumber = number;
      ++number;
      lineStart = i + 1;
    } else if (c == '\r') {
      if (i + 1 == b.size() || b[i + 1] != '\n') crAlone = true;
    } else if (c == 0) {
      f.binary = true;
    } else if (c < 0x20 && c != '\t' && c != '\f' && c != 0x1A) {
      ++controls;
    }
    if (c != ' ' && c != '\r' && c != '\n') f.anyNonBlank = true;
  }
  if (b.size() - lineStart > f.longestLine) f.longestLine = b.size() - lineStart, f.longestLineNumber = number;
  f.lines = number;
  if (controls >= 8 && controls * 100 > b.size()) f.binary = true;
  f.strayLineEnds = crAlone || (!f.lineFeedEnds && lfAlone);
  EncodingDetector d;
  d.feed(b);
  f.encoding = d.result();
  f.c1Bytes = d.hasC1Bytes();
  f.malformedUtf8 = d.malformedUtf8();
  if (d.hasByteOrderMark() && b.size() <= 3) f.anyNonBlank = false;
  return f;
}

std::string describe(const TextFileFacts& f) {
  return "bytes " + std::to_string(f.bytes) + " encoding " + std::string(encodingName(f.encoding)) +
         " lf " + std::to_string(f.lineFeedEnds) + " binary " + std::to_string(f.binary) + " longest " +
         std::to_string(f.longestLine) + " at " + std::to_string(f.longestLineNumber) + " nonblank " +
         std::to_string(f.anyNonBlank) + " c1 " + std::to_string(f.c1Bytes) + " stray " +
         std::to_string(f.strayLineEnds) + " malformed " + std::to_string(f.malformedUtf8) + " lines " +
         std::to_string(f.lines);
}

// The file is learnt in pieces of whole lines on several threads, or in plain pieces when a
// line is too long for one; either way it learns what a reading of the whole file byte after
// byte learns: small files of the bytes that decide something, files of several pieces (the
// decisive byte in a later piece), and a file with a line longer than a piece holds.
TEST(TextLines, FactsLearntInPiecesAreTheWholeFilesFacts) {
  testsupport::TempDir dir;
  const std::string alphabet[] = {"a", "A", " ", ";", "\r", "\n", "\r\n", "\xE7", "\xC3\xA7", "\x85", "\x01", "\t"};
  std::uint64_t seed = 1252;
  auto next = [&] { return (seed = seed * 6364136223846793005ULL + 1442695040888963407ULL) >> 33; };
  auto random = [&](std::size_t parts, std::size_t kinds) {
    std::string bytes;
    for (std::size_t i = 0; i < parts; ++i) bytes += alphabet[next() % kinds];
    return bytes;
  };
  std::vector<std::string> files = {"", "\xEF\xBB\xBF", "\xEF\xBB\xBF\xC3", "\n", "\r", "a\r\n\x00b"s};
  for (int i = 0; i < 300; ++i) files.push_back(random(next() % 40, std::size(alphabet)));
  const std::size_t piece = std::size_t{1} << 20;
  // Lines of plain text over several pieces, then the byte that decides: a lone carriage
  // return, a lone line feed among pairs, a Windows-1252 letter, a zero byte.
  std::string lines;
  while (lines.size() < 3 * piece) lines += "Linha " + std::to_string(lines.size()) + ";a\r\n";
  for (const std::string& tail : {""s, "x\ry\r\n"s, "x\ny\r\n"s, "ma\xE7\xE3\r\n"s, "\x00\r\n"s, "fim"s})
    files.push_back(lines + tail);
  files.push_back("\xC3\xA7;" + lines + "\xE7\r\n");
  files.push_back("abc\r\n" + std::string(2 * piece + 10, 'x') + "\r\n\xC3\xA7\r\n" + lines);
  for (const std::string& bytes : files) {
    const std::string path = (dir / "t.txt").string();
    testsupport::writeFile(path, bytes);
    auto facts = scanTextFile(path);
    ASSERT_TRUE(facts.isOk());
    ASSERT_EQ(describe(facts.value()), describe(factsByHand(bytes))) << bytes.substr(0, 60);
  }
}

}  // namespace
}  // namespace transfer
