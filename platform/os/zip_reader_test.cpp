// The ZIP reader on archives written by Python's zipfile: entries read whole or streamed, and
// missing, oversized, damaged and non-ZIP files told apart.
#include "platform/os/zip_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace os {
namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Writes an archive holding a.txt (the text, deflated) and b/c.xml (stored).
void makeArchive(const std::string& path, const std::string& text) {
  // The script reads the text back from sys.argv[1] + '.txt', so the file is written beside the
  // archive path under that name.
  writeFile(path + ".txt", text);
  const std::string script =
      "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
      "    z.write(sys.argv[1] + '.txt', 'a.txt', compress_type=zipfile.ZIP_DEFLATED)\n"
      "    z.writestr('b/c.xml', '<x/>', compress_type=zipfile.ZIP_STORED)\n";
  // The script goes in double quotes and the path in single ones. The test stops here if python3
  // fails.
  ASSERT_EQ(std::system(("/usr/bin/python3 -c \"" + script + "\" '" + path + "'").c_str()), 0);
}

TEST(ZipReader, EntriesAndFailures) {
  TempDir dir;
  const std::string path = (dir / "w.zip").string();
  std::string text;
  // This makes 2000 lines of 20,890 bytes in all, well under the 1 << 20 bound used below.
  for (int i = 0; i < 2000; ++i) text += "linha " + std::to_string(i) + "\n";
  makeArchive(path, text);

  auto zip = ZipReader::open(path);
  ASSERT_TRUE(zip.isOk()) << zip.status().message();
  EXPECT_TRUE(zip->has("a.txt"));
  EXPECT_TRUE(zip->has("b/c.xml"));
  EXPECT_FALSE(zip->has("c.xml"));
  auto a = zip->read("a.txt", 1 << 20);
  ASSERT_TRUE(a.isOk());
  EXPECT_EQ(a.value(), text);
  // The bound is inclusive: the 4-byte stored entry is read with a bound of 4 and refused with 3.
  EXPECT_EQ(zip->read("b/c.xml", 4).value(), "<x/>");
  EXPECT_EQ(zip->read("b/c.xml", 3).status().kind(), rt::Status::Kind::InvalidArgument) << "over the bound";
  EXPECT_EQ(zip->read("nada", 100).status().kind(), rt::Status::Kind::NotFound);

  // A missing archive must be NotFound, not Corruption.
  EXPECT_EQ(ZipReader::open((dir / "nada.zip").string()).status().kind(), rt::Status::Kind::NotFound);
  writeFile(dir / "texto.zip", "not a zip archive at all\n");
  EXPECT_EQ(ZipReader::open((dir / "texto.zip").string()).status().kind(), rt::Status::Kind::Corruption);
  const std::string whole = readFile(path);
  // Cutting the file in half drops the end record and the central directory, so open itself fails.
  writeFile(dir / "metade.zip", whole.substr(0, whole.size() / 2));
  EXPECT_EQ(ZipReader::open((dir / "metade.zip").string()).status().kind(), rt::Status::Kind::Corruption);

  // A byte of the deflated data changed: the entry fails its checksum.
  std::string damaged = whole;
  // The first "a.txt" in the file is the name in the first local header, which Python writes just
  // before that entry's data. The test takes the name's 5 bytes plus 40 more to land inside the
  // deflated bytes.
  const std::size_t data = damaged.find("a.txt") + 5 + 40;
  damaged[data] = static_cast<char>(damaged[data] ^ 0x5A);
  writeFile(dir / "dano.zip", damaged);
  auto z = ZipReader::open((dir / "dano.zip").string());
  // Only data changed, so open succeeds and the damage shows only when the entry is read.
  ASSERT_TRUE(z.isOk()) << "the directory is intact";
  EXPECT_EQ(z->read("a.txt", 1 << 20).status().kind(), rt::Status::Kind::Corruption);
}

// The entry read through a stream in small pieces, whatever their size.
rt::Result<std::string> streamed(const ZipReader& zip, const std::string& entry, std::uint64_t maxBytes) {
  auto stream = zip.stream(entry, maxBytes);
  if (!stream) return stream.status();
  std::string out;
  // An odd piece size of 777 makes reads end at places unrelated to any internal chunk.
  char piece[777];
  for (;;) {
    auto got = stream->read(piece, sizeof piece);
    if (!got) return got.status();
    if (got.value() == 0) return out;
    out.append(piece, got.value());
  }
}

TEST(ZipReader, EntriesStreamed) {
  TempDir dir;
  const std::string path = (dir / "w.zip").string();
  std::string text;
  // This makes 20000 lines, 228,890 bytes, and the bound below is exactly that size.
  for (int i = 0; i < 20000; ++i) text += "linha " + std::to_string(i) + "\n";
  makeArchive(path, text);
  auto zip = ZipReader::open(path);
  ASSERT_TRUE(zip.isOk()) << zip.status().message();
  EXPECT_EQ(streamed(zip.value(), "a.txt", text.size()).value(), text);
  EXPECT_EQ(streamed(zip.value(), "b/c.xml", 4).value(), "<x/>");
  // Streaming applies the same inclusive bound as read, and refuses before any byte is read.
  EXPECT_EQ(zip->stream("b/c.xml", 3).status().kind(), rt::Status::Kind::InvalidArgument) << "over the bound";
  EXPECT_EQ(zip->stream("nada", 100).status().kind(), rt::Status::Kind::NotFound);

  const std::string whole = readFile(path);
  // A byte of the deflated data changed: a read fails, and every read after it.
  std::string damaged = whole;
  const std::size_t data = damaged.find("a.txt") + 5 + 40;
  damaged[data] = static_cast<char>(damaged[data] ^ 0x5A);
  writeFile(dir / "dano.zip", damaged);
  auto z = ZipReader::open((dir / "dano.zip").string());
  ASSERT_TRUE(z.isOk());
  auto stream = z->stream("a.txt", 1 << 20);
  ASSERT_TRUE(stream.isOk());
  char piece[4096];
  rt::Status failure;
  // The text takes about 56 reads of 4096 bytes. The cap of 1000 only keeps a stream that neither
  // fails nor ends from looping forever.
  for (int i = 0; i < 1000 && failure.isOk(); ++i) {
    auto got = stream->read(piece, sizeof piece);
    if (!got)
      failure = got.status();
    else if (got.value() == 0)
      break;
  }
  EXPECT_EQ(failure.kind(), rt::Status::Kind::Corruption);
  // One more read after the failure must repeat the same failure rather than return data or end.
  EXPECT_EQ(stream->read(piece, sizeof piece).status().kind(), rt::Status::Kind::Corruption)
      << "stays failed";

  // The sizes the archive states made smaller than the entry is: the stream stops at the bound
  // instead of believing them.
  std::string lying = whole;
  // The stated size is written as 4 bytes in the host's order. On a little-endian host this
  // matches the archive's little-endian size fields.
  const std::uint32_t size = static_cast<std::uint32_t>(text.size());
  const std::string stated(reinterpret_cast<const char*>(&size), 4);
  const std::uint32_t small = 1000;
  const std::string smaller(reinterpret_cast<const char*>(&small), 4);
  int patched = 0;
  // Every copy of the size is replaced. Exactly two are expected, as the assertion says, and any
  // other count means the search matched something else.
  for (std::size_t at = lying.find(stated); at != std::string::npos; at = lying.find(stated, at + 4)) {
    lying.replace(at, 4, smaller);
    ++patched;
  }
  ASSERT_EQ(patched, 2) << "the local header and the central directory";
  writeFile(dir / "mente.zip", lying);
  auto liar = ZipReader::open((dir / "mente.zip").string());
  ASSERT_TRUE(liar.isOk()) << liar.status().message();
  // The entry now claims 1000 bytes, which passes the size check on opening. The stream must still
  // stop with InvalidArgument once it has given more than 1000 bytes.
  EXPECT_EQ(streamed(liar.value(), "a.txt", 1000).status().kind(), rt::Status::Kind::InvalidArgument);
}

}  // namespace
}  // namespace os
