// The Windows ZIP reader on three kinds of archive a Windows program can have without starting
// Linux tools: one written by Python's zipfile (its bytes below: a deflated and a stored entry,
// a name flagged UTF-8 and an unflagged name in code page 437), those of the Windows ZIP writer
// (data descriptors, the traditional encryption) and archives laid out byte by byte here (a
// bomb whose inflated size is far over the bound, ZIP64 and split records). The damaged ones
// are byte patches of these. The POSIX reader is checked against Python's zipfile by
// zip_reader_test.cpp.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "platform/os/zip_reader.h"
#include "platform/os/zip_writer.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
using Kind = rt::Status::Kind;

// Made by Python's zipfile: "a.txt" deflated ("linha 0\n" to "linha 299\n"), "b/c.xml" stored
// ("<x/>"), "ação.txt" deflated ("sim", the name in UTF-8 with its flag) and
// "relat\x87rio.txt" stored ("antigo"), the name patched afterwards to the code page 437 byte
// of "ç" without the flag, as DOS-era tools wrote names.
const std::string kPythonArchive(
    "\x50\x4B\x03\x04\x14\x00\x00\x00\x08\x00\x54\x0B\x92\x5D\x2C\x73\xDB\x2B\x52\x02\x00\x00\x4A\x0B\x00\x00"
    "\x05\x00\x00\x00\x61\x2E"
    "\x74\x78\x74\x4D\xD6\x3B\x4E\x44\x31\x10\x44\xD1\x9C\x55\xB0\x04\x57\xF9\xBF\x1C\x32\x90\x46\xEC\x3F\x44"
    "\x42\xAF\x6E\x4F\xE4\xEC"
    "\x36\x1A\xDE\x71\xFB\xF5\xF3\xFB\xFD\xF5\xD9\x3E\x5E\xFF\xA7\x9E\xD3\xCF\xD9\x9F\x73\x3C\xE7\x7C\xCE\xF5"
    "\x9C\xFB\x39\xCF\x73\xDE"
    "\x74\x08\xA6\xA8\x24\x95\xA6\x12\x55\xAA\x4A\x56\xE9\x2A\x61\xA5\xEC\x94\xCD\xDF\x9A\xB2\x53\x76\xCA\x4E"
    "\xD9\x29\x3B\x65\xA7\xEC"
    "\x94\x7B\xCA\x3D\xE5\xCE\xCF\x90\x72\x4F\xB9\xA7\xDC\x53\xEE\x29\xF7\x94\x7B\xCA\x23\xE5\x91\xF2\x48\x79"
    "\xF0\x0B\xA7\x3C\x52\x1E"
    "\x29\x8F\x94\x47\xCA\x23\xE5\x99\xF2\x4C\x79\xA6\x3C\x53\x9E\xFC\xF3\x52\x9E\x29\xCF\x94\x67\xCA\x33\xE5"
    "\x95\xF2\x4A\x79\xA5\xBC"
    "\x52\x5E\x29\x2F\xBE\x8B\x94\x57\xCA\x2B\xE5\x95\xF2\x4E\x79\xA7\xBC\x53\xDE\x29\xEF\x94\x77\xCA\x9B\x4F"
    "\x2E\xE5\x9D\xF2\x4E\xF9"
    "\xA4\x7C\x52\x3E\x29\x9F\x94\x4F\xCA\x27\xE5\x93\xF2\xE1\x6B\x4E\xF9\xA4\x7C\x53\xBE\x29\xDF\x94\x6F\xCA"
    "\x37\xE5\x9B\xF2\x4D\xF9"
    "\xA6\x7C\x81\x52\x52\xA0\xD2\xB0\xD2\xC0\xD2\xD0\xD2\xE0\xD2\xF0\xD2\x00\xD3\x10\xD3\x20\xD3\x98\xF1\xC6"
    "\x91\x19\x05\xB2\x44\x16"
    "\xC9\x32\x59\x28\x4B\x65\xB1\xC4\xA5\x80\x29\x97\x79\x66\x60\x53\xE0\x14\x3A\x05\x4F\xE1\x53\x00\x15\x42"
    "\x05\x51\x61\x54\xBD\x2E"
    "\x16\x66\xC0\x54\x38\x15\x50\x85\x54\x41\x55\x58\x15\x58\x85\x56\xC1\x55\xA3\x6E\x2F\x66\x20\x56\x90\x15"
    "\x66\x05\x5A\xA1\x56\xB0"
    "\x15\x6E\x05\x5C\x21\x57\xB3\xAE\x48\x66\x80\x57\xE8\x15\x7C\x85\x5F\x01\x58\x08\x16\x84\x85\x61\x81\x58"
    "\xAB\xEE\x61\x66\xE0\x58"
    "\x40\x16\x92\x05\x65\x61\x59\x60\x16\x9A\x05\x67\xE1\x59\xBB\x2E\x7B\x66\x40\x5A\x98\x16\xA8\x85\x6A\xC1"
    "\x5A\xB8\x16\xB0\x85\x6C"
    "\x41\x5B\xA7\x36\x0A\x33\xD0\x2D\x78\x0B\xDF\x02\xB8\x10\x2E\x88\x0B\xE3\x02\xB9\x50\xAE\x5B\x6B\xAB\xF6"
    "\x16\x8B\x0B\xE7\xC6\xB9"
    "\x71\x6E\x9C\x1B\xE7\xC6\xB9\x71\x6E\x9C\x1B\xE7\x56\x2D\x47\x66\xE0\xDC\x38\x37\xCE\x8D\x73\xE3\xDC\x38"
    "\x37\xCE\x5D\xFB\xB7\x16"
    "\xF0\xDB\x06\x66\x46\xED\xE0\x5A\xC2\xB5\x85\x6B\x0D\xD7\x1E\xAE\x45\x8C\x73\xE3\xDC\x38\x77\xAF\x35\xCF"
    "\x0C\x9C\x1B\xE7\xC6\xB9"
    "\x71\x6E\x9C\x1B\xE7\xC6\xB9\x71\x6E\x9C\x7B\xD4\x5B\x82\x19\x38\x37\xCE\x8D\x73\xE3\xDC\x38\x37\xCE\x8D"
    "\x73\xE3\xDC\x38\xF7\xAC"
    "\x07\x0B\x33\x70\x6E\x9C\x1B\xE7\xC6\xB9\x71\x6E\x9C\x1B\xE7\xC6\xB9\x71\xEE\x55\xAF\x22\x66\xE0\xDC\x38"
    "\x37\xCE\x8D\x73\xE3\xDC"
    "\x38\x37\xCE\x8D\x73\xE3\xDC\xBB\x9E\x5E\xCC\xC0\xB9\x71\x6E\x9C\x1B\xE7\xC6\xB9\x71\x6E\x9C\x1B\xE7\xC6"
    "\xB9\x4F\xBD\xEF\x98\x81"
    "\x73\xE3\xDC\x38\x37\xCE\x8D\x73\xE3\xDC\x38\x37\xCE\x8D\x73\xDF\x7A\x44\xDE\x8F\x3F\x50\x4B\x03\x04\x14"
    "\x00\x00\x00\x00\x00\x54"
    "\x0B\x92\x5D\x2B\x84\x26\x12\x04\x00\x00\x00\x04\x00\x00\x00\x07\x00\x00\x00\x62\x2F\x63\x2E\x78\x6D\x6C"
    "\x3C\x78\x2F\x3E\x50\x4B"
    "\x03\x04\x14\x00\x00\x08\x08\x00\x54\x0B\x92\x5D\x10\xC2\xCA\x2E\x05\x00\x00\x00\x03\x00\x00\x00\x0A\x00"
    "\x00\x00\x61\xC3\xA7\xC3"
    "\xA3\x6F\x2E\x74\x78\x74\x2B\xCE\xCC\x05\x00\x50\x4B\x03\x04\x14\x00\x00\x00\x00\x00\x54\x0B\x92\x5D\xBD"
    "\xF2\x82\x00\x06\x00\x00"
    "\x00\x06\x00\x00\x00\x0D\x00\x00\x00\x72\x65\x6C\x61\x74\x87\x72\x69\x6F\x2E\x74\x78\x74\x61\x6E\x74\x69"
    "\x67\x6F\x50\x4B\x01\x02"
    "\x14\x03\x14\x00\x00\x00\x08\x00\x54\x0B\x92\x5D\x2C\x73\xDB\x2B\x52\x02\x00\x00\x4A\x0B\x00\x00\x05\x00"
    "\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x80\x01\x00\x00\x00\x00\x61\x2E\x74\x78\x74\x50\x4B\x01\x02\x14\x03\x14\x00\x00\x00\x00"
    "\x00\x54\x0B\x92\x5D\x2B"
    "\x84\x26\x12\x04\x00\x00\x00\x04\x00\x00\x00\x07\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x01\x75"
    "\x02\x00\x00\x62\x2F\x63"
    "\x2E\x78\x6D\x6C\x50\x4B\x01\x02\x14\x03\x14\x00\x00\x08\x08\x00\x54\x0B\x92\x5D\x10\xC2\xCA\x2E\x05\x00"
    "\x00\x00\x03\x00\x00\x00"
    "\x0A\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x01\x9E\x02\x00\x00\x61\xC3\xA7\xC3\xA3\x6F\x2E\x74"
    "\x78\x74\x50\x4B\x01\x02"
    "\x14\x03\x14\x00\x00\x00\x00\x00\x54\x0B\x92\x5D\xBD\xF2\x82\x00\x06\x00\x00\x00\x06\x00\x00\x00\x0D\x00"
    "\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x80\x01\xCB\x02\x00\x00\x72\x65\x6C\x61\x74\x87\x72\x69\x6F\x2E\x74\x78\x74\x50\x4B\x05"
    "\x06\x00\x00\x00\x00\x04"
    "\x00\x04\x00\xDB\x00\x00\x00\xFC\x02\x00\x00\x00\x00",
    1005);

// Builds the text of a.txt: lines "linha 0" to "linha <count-1>", each ending in a newline. For
// 300 lines that is 300 × 7 bytes plus 790 digits, 2890 bytes in all.
std::string linhas(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "linha " + std::to_string(i) + "\n";
  return text;
}

// Appends little-endian fields, each a value and its width in bytes.
void putFields(std::string& out, std::initializer_list<std::pair<std::uint32_t, int>> fields) {
  // Each value goes out low byte first, `width` bytes of it, so {0x04034B50, 4} appends 50 4B 03
  // 04. Bits above the width are dropped.
  for (const auto& [value, width] : fields)
    for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Reads four bytes at `at` as a little-endian number, building it from the highest byte down. at()
// throws if fewer than four bytes remain, so a bad offset fails the test instead of reading past
// the string.
std::uint32_t get32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b.at(at + i));
  return v;
}
// Overwrites four bytes at `at` with v in little-endian order, leaving the string's length
// unchanged; the tests use it to patch header fields in place.
void set32(std::string& bytes, std::size_t at, std::uint32_t v) {
  std::string field;
  putFields(field, {{v, 4}});
  bytes.replace(at, 4, field);
}

// Deflates at level 9 as a raw stream. The negative window bits leave out zlib's header and
// checksum, which ZIP entries do not carry. Because the buffer is sized by deflateBound, one
// Z_FINISH call must reach Z_STREAM_END, and the result is then trimmed to total_out.
std::string rawDeflate(const std::string& data) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// One entry of an archive laid out here: its data deflated, and the size and CRC the headers
// state (the true ones unless given).
enum class Descriptor {
  None,
  Signed,
  Bare
};  // a data descriptor after the data, with its signature or without
struct Laid {
  std::string name;
  std::string content;
  // Empty means the content's true length. A value makes both headers state that inflated size
  // instead, which is how the bomb test has an entry lie about its size.
  std::optional<std::uint32_t> statedSize;
  std::uint32_t compressedSize = 0;  // 0: the true one
  Descriptor descriptor = Descriptor::None;
};

// Entries are laid out one after another: a local header, the name and the deflated data, with
// each entry's central header built alongside. After them come the directory and a 22-byte end
// record with no comment. Every entry uses method 8, deflate, whatever its size.
std::string layOut(const std::vector<Laid>& entries) {
  std::string out, directory;
  for (const Laid& e : entries) {
    const std::string data = rawDeflate(e.content);
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e.content.data()), static_cast<uInt>(e.content.size())));
    const std::uint32_t size = e.statedSize.value_or(static_cast<std::uint32_t>(e.content.size()));
    const std::uint32_t compressed =
        e.compressedSize ? e.compressedSize : static_cast<std::uint32_t>(data.size());
    // The local header's position, written into the central header so that a reader can go from
    // the directory to the entry.
    const auto offset = static_cast<std::uint32_t>(out.size());
    const auto nameLength = static_cast<std::uint32_t>(e.name.size());
    // With a descriptor, flag bit 3 (value 8) is set and the local header's CRC and sizes are
    // written as zero. The values then follow the data: 16 bytes for Signed, 12 for Bare. The
    // central header always carries them.
    const bool later = e.descriptor != Descriptor::None;
    const std::uint32_t flags = later ? 8 : 0;
    // local header: signature, version, flags, method, time, date, CRC, sizes, name and extra lengths
    putFields(out, {{0x04034B50, 4},
                    {20, 2},
                    {flags, 2},
                    {8, 2},
                    {0, 2},
                    {0x21, 2},
                    {later ? 0 : crc, 4},
                    {later ? 0 : compressed, 4},
                    {later ? 0 : size, 4},
                    {nameLength, 2},
                    {0, 2}});
    out += e.name + data;
    if (e.descriptor == Descriptor::Signed) putFields(out, {{0x08074B50, 4}});
    if (later) putFields(out, {{crc, 4}, {compressed, 4}, {size, 4}});
    // central header: as the local one, then comment length, disk, attributes and the offset
    putFields(directory, {{0x02014B50, 4},
                          {20, 2},
                          {20, 2},
                          {flags, 2},
                          {8, 2},
                          {0, 2},
                          {0x21, 2},
                          {crc, 4},
                          {compressed, 4},
                          {size, 4},
                          {nameLength, 2},
                          {0, 2},
                          {0, 2},
                          {0, 2},
                          {0, 2},
                          {0, 4},
                          {offset, 4}});
    // The name follows the central header's 46 fixed bytes, as it follows the local header's 30.
    directory += e.name;
  }
  // The directory starts right after the last entry's data or descriptor, and the end record
  // records that position.
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  const auto count = static_cast<std::uint32_t>(entries.size());
  out += directory;
  // End record fields: signature, this disk and the directory's disk (both 0), entries on this
  // disk and in total, the directory's size and offset, and a zero comment length. Since there is
  // no comment, the record is the archive's last 22 bytes. The tests rely on this when they read
  // the offset at size − 22 + 16.
  putFields(out, {{0x06054B50, 4},
                  {0, 2},
                  {0, 2},
                  {count, 2},
                  {count, 2},
                  {static_cast<std::uint32_t>(directory.size()), 4},
                  {directoryOffset, 4},
                  {0, 2}});
  return out;
}

// The entry read through a stream in pieces of `piece` bytes.
rt::Result<std::string> streamed(const ZipReader& zip, const std::string& entry, std::uint64_t maxBytes,
                                 std::size_t piece = 777) {
  // A refusal by stream() is returned as is. After that, a failing read ends the loop with its
  // status, and a read of zero bytes marks the end of the entry.
  auto stream = zip.stream(entry, maxBytes);
  if (!stream) return stream.status();
  std::string out;
  std::vector<char> buffer(piece);
  for (;;) {
    auto got = stream->read(buffer.data(), buffer.size());
    if (!got) return got.status();
    if (got.value() == 0) return out;
    out.append(buffer.data(), got.value());
  }
}

// Kinds not listed come out as "other" and their number, so an unexpected kind still shows in a
// failed expectation.
std::string kindName(Kind k) {
  switch (k) {
    case Kind::Ok:
      return "Ok";
    case Kind::NotFound:
      return "NotFound";
    case Kind::Corruption:
      return "Corruption";
    case Kind::InvalidArgument:
      return "InvalidArgument";
    case Kind::Unsupported:
      return "Unsupported";
    default:
      return "other " + std::to_string(static_cast<int>(k));
  }
}

// What reading an entry gives: its text, or the failure's kind and OS code.
template <typename T>
std::string outcome(const rt::Result<T>& r) {
  // For results other than text, success is just "ok". A stream that opens therefore compares as
  // "ok", and a refusal compares as kind and code, e.g. "InvalidArgument/8".
  if (r.isOk()) return "ok";
  return kindName(r.status().kind()) + "/" + std::to_string(r.status().osCode());
}
// This overload puts the entry's bytes in place of "ok", so one string comparison checks both
// success and content.
std::string outcome(const rt::Result<std::string>& r) {
  if (r.isOk()) return r.value();
  return kindName(r.status().kind()) + "/" + std::to_string(r.status().osCode());
}

// Opens the archive as it lies on disk and checks each name and bound three ways, read whole,
// streamed in 777-byte pieces and through has(). All three must agree.
TEST(WindowsZipReader, AnArchiveOfPythonsZipfile) {
  TempDir dir;
  const std::string path = (dir / "python.zip").string();
  writeFile(path, kPythonArchive);
  auto zip = ZipReader::open(path);
  ASSERT_TRUE(zip.isOk()) << zip.status().message();
  // The text is 2890 bytes, so the bound in the second case fits it exactly and the third, 2889,
  // is one byte short and refused. "<x/>" with bounds 4 and 3 does the same for a stored entry.
  const std::string text = linhas(300);
  struct Case {
    std::string entry;
    std::uint64_t bound;
    std::string expected;
  };
  // The flagged name is found by its UTF-8 bytes. The unflagged one is found only by its name
  // converted to UTF-8, so its raw 0x87 byte matches nothing. A bare suffix or the empty name
  // finds nothing either.
  const std::vector<Case> cases{
      {"a.txt", 1 << 20, text},
      {"a.txt", text.size(), text},
      {"a.txt", text.size() - 1, "InvalidArgument/8"},
      {"b/c.xml", 4, "<x/>"},
      {"b/c.xml", 3, "InvalidArgument/8"},
      {"a\xC3\xA7\xC3\xA3o.txt", 100, "sim"},
      {"relat\xC3\xA7rio.txt", 100, "antigo"},  // code page 437 read as UTF-8
      {"relat\x87rio.txt", 100, "NotFound/2"},
      {"c.xml", 100, "NotFound/2"},
      {"B/C.XML", 100, "NotFound/2"},  // names are told apart by case, as the format has them
      {"", 100, "NotFound/2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(zip->read(c.entry, c.bound)), c.expected)
        << c.entry << " read whole, bound " << c.bound;
    EXPECT_EQ(outcome(streamed(zip.value(), c.entry, c.bound)), c.expected) << c.entry << " streamed";
    // has() must be true for every case that does not end in NotFound, including those refused by
    // their bound.
    EXPECT_EQ(zip->has(c.entry), c.expected != "NotFound/2") << c.entry;
  }
  // Pieces of one byte and pieces larger than the entry give the same bytes.
  EXPECT_EQ(outcome(streamed(zip.value(), "a.txt", 1 << 20, 1)), text);
  // 1 << 16 is 65536 bytes, more than the whole 2890-byte entry.
  EXPECT_EQ(outcome(streamed(zip.value(), "a.txt", 1 << 20, 1 << 16)), text);
}

// Each case must fail at open() itself. The result is NotFound when the file or its folder is
// missing, and Corruption for plain text, an empty file, half the archive, the archive short of
// its last byte, and the two patched end records.
TEST(WindowsZipReader, MissingAndNonArchiveFiles) {
  TempDir dir;
  writeFile(dir / "texto.zip", "not a zip archive at all\n");
  writeFile(dir / "vazio.zip", "");
  writeFile(dir / "metade.zip", kPythonArchive.substr(0, kPythonArchive.size() / 2));
  // Dropping the last byte leaves the end record one byte short of its 22.
  writeFile(dir / "sem_fim.zip", kPythonArchive.substr(0, kPythonArchive.size() - 1));
  // The end record says the directory starts past where it ends.
  std::string moved = kPythonArchive;
  // The directory offset lies 6 bytes before the end (22 − 16). 2000 is past the archive's 1005
  // bytes.
  set32(moved, moved.size() - 6, 2000);
  writeFile(dir / "desvio.zip", moved);
  // One entry more counted than the directory holds.
  std::string counted = kPythonArchive;
  // size − 12 and size − 14 are the low bytes of the total entry count and the count on this disk.
  // Raising both from 4 to 5 counts one more entry than the directory's stated size holds.
  counted[counted.size() - 12] = 5, counted[counted.size() - 14] = 5;
  writeFile(dir / "conta.zip", counted);
  const std::vector<std::pair<std::string, std::string>> cases{
      {"nada.zip", "NotFound/2"},      {"pasta/nada.zip", "NotFound/2"}, {"texto.zip", "Corruption/13"},
      {"vazio.zip", "Corruption/13"},  {"metade.zip", "Corruption/13"},  {"sem_fim.zip", "Corruption/13"},
      {"desvio.zip", "Corruption/13"}, {"conta.zip", "Corruption/13"},
  };
  // nada.zip and the folder pasta are never written, so both are missing files, not damaged ones.
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(outcome(ZipReader::open((dir / name).string())), expected) << name;
}

// A failure of a stream, and what the reads after it give.
std::string failureAndAfter(const ZipReader& zip, const std::string& entry, std::uint64_t bound) {
  // A refusal by stream() is reported with "refused". Otherwise 100-byte reads go on until one
  // fails, and one more read after that failure is reported too, so a stream that fails must keep
  // failing. A zero-byte read gives "read to the end". 100000 pieces, 10 million bytes, cap the
  // loop.
  auto stream = zip.stream(entry, bound);
  if (!stream) return "refused " + outcome(stream);
  char piece[100];
  for (int i = 0; i < 100000; ++i) {
    auto got = stream->read(piece, sizeof piece);
    if (!got) {
      auto again = stream->read(piece, sizeof piece);
      return outcome(got) + " then " + outcome(again);
    }
    if (got.value() == 0) return "read to the end";
  }
  return "never ends";
}

TEST(WindowsZipReader, DamagedEntriesFailAndStayFailed) {
  TempDir dir;
  const std::string text = linhas(300);
  // The offset assumes a.txt's local header has no extra field: 30 fixed bytes plus the 5-byte
  // name.
  const std::size_t aData = 30 + 5;  // a.txt is the first entry; its data follow its name
  // a.txt is the first entry of the directory too.
  const std::size_t directory = get32(kPythonArchive, kPythonArchive.size() - 22 + 16);
  ASSERT_EQ(get32(kPythonArchive, directory), 0x02014B50u);
  struct Case {
    std::string label;
    std::function<void(std::string&)> patch;
    std::uint64_t bound;
    std::string expected;
  };
  // Local header offsets used here: CRC at 14, inflated size at 22, name at 30. Central header
  // offsets: flags at 8, method at 10, CRC at 16, compressed size at 20, inflated size at 24. With
  // both sizes at 1000 and a bound of 1000, the bound is hit first and gives InvalidArgument. With
  // a large bound, inflating runs past the stated 1000 and gives Corruption. A stated 5000 finds
  // the data ending at 2890. Flag bit 0 marks encryption.
  const std::vector<Case> cases{
      {"a byte of the deflated data changed",
       [&](std::string& b) { b[aData + 40] = static_cast<char>(b[aData + 40] ^ 0x5A); }, 1 << 20,
       "Corruption/13 then Corruption/13"},
      {"the CRC of both headers changed",
       [&](std::string& b) {
         b[14] = static_cast<char>(b[14] ^ 1);
         b[directory + 16] = static_cast<char>(b[directory + 16] ^ 1);
       },
       1 << 20, "Corruption/13 then Corruption/13"},
      {"both headers state 1000 bytes: the bound of 1000 stops the stream",
       [&](std::string& b) { set32(b, 22, 1000), set32(b, directory + 24, 1000); }, 1000,
       "InvalidArgument/8 then InvalidArgument/8"},
      {"both headers state 1000 bytes, read with a large bound",
       [&](std::string& b) { set32(b, 22, 1000), set32(b, directory + 24, 1000); }, 1 << 20,
       "Corruption/13 then Corruption/13"},
      {"both headers state more bytes than there are",
       [&](std::string& b) { set32(b, 22, 5000), set32(b, directory + 24, 5000); }, 1 << 20,
       "Corruption/13 then Corruption/13"},
      {"the compressed size says the data end early", [&](std::string& b) { set32(b, directory + 20, 100); },
       1 << 20, "Corruption/13 then Corruption/13"},
      {"the local header's signature gone", [&](std::string& b) { b[0] = 'X'; }, 1 << 20,
       "refused Corruption/13"},
      {"the local header names another entry", [&](std::string& b) { b[30] = 'z'; }, 1 << 20,
       "refused Corruption/13"},
      {"the entry encrypted by its flag", [&](std::string& b) { b[directory + 8] = 1; }, 1 << 20,
       "refused Unsupported/5"},
      {"a method that is not stored or deflated", [&](std::string& b) { b[directory + 10] = 14; }, 1 << 20,
       "refused Unsupported/5"},
      {"the archive as written", [](std::string&) {}, 1 << 20, "read to the end"},
  };
  // Each case writes a fresh patched copy over the same path and opens it anew, so no case sees
  // another's patch.
  for (const Case& c : cases) {
    std::string bytes = kPythonArchive;
    c.patch(bytes);
    const std::string path = (dir / "dano.zip").string();
    writeFile(path, bytes);
    auto zip = ZipReader::open(path);
    ASSERT_TRUE(zip.isOk()) << c.label << ": " << zip.status().message();
    EXPECT_EQ(failureAndAfter(zip.value(), "a.txt", c.bound), c.expected) << c.label;
    const std::string whole = outcome(zip->read("a.txt", c.bound));
    // The whole read must give the text when the stream reached its end. Otherwise it must give
    // the part after the last space, so "refused Unsupported/5" becomes "Unsupported/5".
    EXPECT_EQ(whole, c.expected == "read to the end" ? text : c.expected.substr(c.expected.rfind(' ') + 1))
        << c.label << ", read whole";
    // A damaged a.txt must not stop the other entries from reading.
    EXPECT_EQ(outcome(zip->read("b/c.xml", 4)), "<x/>") << c.label << ": the other entries read on";
  }
}

TEST(WindowsZipReader, ABombStopsAtTheBoundWhateverItsHeadersSay) {
  TempDir dir;
  // 8 << 20 is 8,388,608 bytes, eight times the 1,048,576-byte bound. honesta.bin states its true
  // size, so stream() refuses it before inflating anything. mentira.bin states exactly the bound,
  // so it opens and then fails once inflating passes the bound. pequena.bin states 1000 and fails
  // as damaged once it inflates past that.
  const std::string zeros(8 << 20, '\0');  // 8 MB of zeros deflate to a few kilobytes
  const std::string path = (dir / "bomba.zip").string();
  const std::uint64_t bound = 1 << 20;
  // Stated as the bound itself, or as 1000 bytes.
  writeFile(path, layOut({{"honesta.bin", zeros, std::nullopt},
                          {"mentira.bin", zeros, static_cast<std::uint32_t>(bound)},
                          {"pequena.bin", zeros, 1000},
                          {"ok.txt", "ok", std::nullopt}}));
  // The archive itself must stay small, so the failures below come from inflated sizes and not
  // from the file's size.
  ASSERT_LT(readFile(path).size(), 40000u);
  auto zip = ZipReader::open(path);
  ASSERT_TRUE(zip.isOk()) << zip.status().message();
  EXPECT_EQ(outcome(zip->stream("honesta.bin", bound)), "InvalidArgument/8") << "refused by its stated size";
  EXPECT_EQ(outcome(zip->read("honesta.bin", bound)), "InvalidArgument/8");
  EXPECT_EQ(failureAndAfter(zip.value(), "mentira.bin", bound), "InvalidArgument/8 then InvalidArgument/8");
  EXPECT_EQ(outcome(zip->read("mentira.bin", bound)), "InvalidArgument/8");
  // Past its stated size it is a damaged entry, well before the bound.
  EXPECT_EQ(failureAndAfter(zip.value(), "pequena.bin", bound), "Corruption/13 then Corruption/13");
  EXPECT_EQ(outcome(zip->read("pequena.bin", bound)), "Corruption/13");
  // The stream stops within a piece of the bound, never inflating the rest.
  auto stream = zip->stream("mentira.bin", bound);
  ASSERT_TRUE(stream.isOk());
  std::uint64_t given = 0;
  std::vector<char> piece(4096);
  // Reads 4096-byte pieces until a read fails. The bytes handed out before that failure must not
  // pass the bound, although the entry would inflate to eight times as much.
  for (;;) {
    auto got = stream->read(piece.data(), piece.size());
    if (!got) break;
    ASSERT_NE(got.value(), 0u) << "a lying entry must not end well";
    given += got.value();
  }
  EXPECT_LE(given, bound);
  // With a bound as large as the true 8 MiB, the honest entry reads whole, so the refusals above
  // come from the bound alone. ok.txt, laid out after the bombs, still reads.
  EXPECT_EQ(outcome(zip->read("honesta.bin", zeros.size())), zeros) << "with a bound that holds it";
  EXPECT_EQ(outcome(zip->read("ok.txt", 2)), "ok");
}

TEST(WindowsZipReader, Zip64AndSplitArchivesAreRefused) {
  TempDir dir;
  const std::string plain = layOut({{"a.txt", "abc", std::nullopt}});
  // layOut writes no archive comment, so the end record starts 22 bytes from the end.
  const std::size_t end = plain.size() - 22;
  const std::size_t directory = get32(plain, end + 16);
  struct Case {
    std::string label;
    std::function<void(std::string&)> patch;
  };
  // 0xFFFFFFFF in a size or in the directory offset means the real value sits in a ZIP64 record.
  // The locator is its signature and 16 zero bytes, 20 in all, inserted before the end record so
  // the directory's offset stays right. end + 6 holds the disk on which the directory starts. Each
  // patch must give Unsupported, not Corruption.
  const std::vector<Case> cases{
      {"a size to be found in a ZIP64 record", [&](std::string& b) { set32(b, directory + 24, 0xFFFFFFFF); }},
      {"the directory's offset in a ZIP64 record", [&](std::string& b) { set32(b, end + 16, 0xFFFFFFFF); }},
      {"a ZIP64 locator before the end record",
       [&](std::string& b) {
         std::string locator;
         putFields(locator, {{0x07064B50, 4}});
         locator += std::string(16, '\0');
         b.insert(end, locator);
       }},
      {"the directory on another disk", [&](std::string& b) { b[end + 6] = 1; }},
  };
  // The comma operator writes the file first and then hands its path to open().
  auto checked = ZipReader::open((writeFile(dir / "a.zip", plain), (dir / "a.zip").string()));
  ASSERT_TRUE(checked.isOk());
  EXPECT_EQ(outcome(checked->read("a.txt", 3)), "abc");
  for (const Case& c : cases) {
    std::string bytes = plain;
    c.patch(bytes);
    writeFile(dir / "z64.zip", bytes);
    EXPECT_EQ(outcome(ZipReader::open((dir / "z64.zip").string())), "Unsupported/5") << c.label;
  }
}

TEST(WindowsZipReader, DataDescriptorsWithOrWithoutTheirSignature) {
  TempDir dir;
  // 50 lines, 440 bytes. Each entry's CRC and sizes come only after its data, with or without the
  // descriptor's signature, and the local headers hold zeros there.
  const std::string text = linhas(50);
  // The last one's descriptor, 12 bytes, ends where the directory starts.
  writeFile(dir / "descritores.zip", layOut({{"assinado.txt", text, std::nullopt, 0, Descriptor::Signed},
                                             {"nu.txt", "nu", std::nullopt, 0, Descriptor::Bare},
                                             {"ultimo.txt", text, std::nullopt, 0, Descriptor::Bare}}));
  auto zip = ZipReader::open((dir / "descritores.zip").string());
  ASSERT_TRUE(zip.isOk()) << zip.status().message();
  EXPECT_EQ(outcome(zip->read("assinado.txt", text.size())), text);
  EXPECT_EQ(outcome(zip->read("nu.txt", 2)), "nu");
  // The last entry is streamed, so its data must end cleanly even with its bare descriptor right
  // before the directory.
  EXPECT_EQ(outcome(streamed(zip.value(), "ultimo.txt", text.size())), text);
}

// The Windows ZIP writer's archives: entries followed by data descriptors, and encrypted ones.
TEST(WindowsZipReader, ArchivesOfTheWindowsWriter) {
  TempDir dir;
  // Seed 7 gives the same 300000 bytes on every run, each between 32 and 95.
  std::mt19937 gen(7);
  std::string large(300000, '\0');
  for (char& c : large) c = static_cast<char>(gen() % 64 + 32);
  writeFile(dir / "GRANDE.TXT", large);
  writeFile(dir / "VAZIO.TXT", "");
  writeFile(dir / "UM.TXT", "x");
  ZipRequest request;
  request.archive = (dir / "saida.zip").string();
  request.files = {(dir / "GRANDE.TXT").string(), (dir / "VAZIO.TXT").string(), (dir / "UM.TXT").string()};
  ASSERT_TRUE(writeZip(request).isOk());
  auto zip = ZipReader::open(request.archive);
  ASSERT_TRUE(zip.isOk()) << zip.status().message();
  EXPECT_EQ(outcome(zip->read("GRANDE.TXT", large.size())), large);
  // 4093-byte pieces give the same bytes as reading the entry whole.
  EXPECT_EQ(outcome(streamed(zip.value(), "GRANDE.TXT", large.size(), 4093)), large);
  // An empty entry reads with a bound of 0 and gives the empty text.
  EXPECT_EQ(outcome(zip->read("VAZIO.TXT", 0)), "");
  EXPECT_EQ(outcome(zip->read("UM.TXT", 1)), "x");

  // The data descriptor of an entry disagreeing with the directory: damaged.
  std::string bytes = readFile(request.archive);
  // GRANDE.TXT comes first: its descriptor follows its local header, name and data.
  const std::size_t directory = get32(bytes, bytes.size() - 22 + 16);
  // GRANDE.TXT's local header is at offset 0. Its data start after 30 fixed bytes, the 10-byte
  // name and an extra field whose length is the two bytes at 28. The descriptor follows after the
  // compressed size that the central header states at directory + 20, and the assert checks for
  // its signature there.
  const std::size_t descriptor = 30 + 10 + get32(bytes, 28) % 0x10000 + get32(bytes, directory + 20);
  ASSERT_EQ(get32(bytes, descriptor), 0x08074B50u);
  // Flipping the lowest bit of the descriptor's CRC makes it disagree with the central header.
  // That entry must fail as Corruption, while UM.TXT, whose own records are untouched, reads on.
  bytes[descriptor + 4] = static_cast<char>(bytes[descriptor + 4] ^ 1);
  writeFile(dir / "descritor.zip", bytes);
  auto patched = ZipReader::open((dir / "descritor.zip").string());
  ASSERT_TRUE(patched.isOk());
  EXPECT_EQ(outcome(patched->read("GRANDE.TXT", large.size())), "Corruption/13");
  EXPECT_EQ(outcome(patched->read("UM.TXT", 1)), "x");

  // The same three files are written again with a password. The entries are still listed by has(),
  // but read() and stream() must refuse them with Unsupported.
  request.archive = (dir / "senha.zip").string();
  request.password = "20261215";
  ASSERT_TRUE(writeZip(request).isOk());
  auto secret = ZipReader::open(request.archive);
  ASSERT_TRUE(secret.isOk());
  EXPECT_TRUE(secret->has("UM.TXT"));
  EXPECT_EQ(outcome(secret->read("UM.TXT", 1)), "Unsupported/5");
  EXPECT_EQ(outcome(secret->stream("GRANDE.TXT", large.size())), "Unsupported/5");
}

}  // namespace
}  // namespace os
