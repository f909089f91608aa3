// The Windows ZIP writer, its archives read back by a reader of this test's own: the end record,
// the central directory, each local header and data descriptor checked against it, the data
// decrypted with the traditional cipher as a reader does (the check byte compared), inflated by
// zlib and its CRC-32 compared. Linux's unzip, zipinfo and Python's zipfile read the archives of
// rodar.exe in tests/windows/end_to_end.py. Failures (a missing or vanished file, a folder, two
// entries of one name, a file past 4 GB, a missing output folder) must leave the final name as
// it was and nothing beside it.
#include <gtest/gtest.h>
#include <windows.h>
#include <zlib.h>

#include <filesystem>
#include <random>
#include <set>

#include "platform/os/files.h"
#include "platform/os/zip_writer.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
namespace fs = std::filesystem;

constexpr const char* kPassword = "20261215";

std::uint32_t get16(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b.at(at)) | static_cast<unsigned char>(b.at(at + 1)) << 8;
}
std::uint32_t get32(const std::string& b, std::size_t at) { return get16(b, at) | get16(b, at + 2) << 16; }

// The traditional cipher read side: the stream byte decrypts, the plain byte stirs the keys.
class Decryptor {
 public:
  explicit Decryptor(const std::string& password) {
    for (char c : password) stir(static_cast<unsigned char>(c));
  }
  std::string decrypt(std::string data) {
    for (char& c : data) {
      const std::uint32_t t = (k2_ & 0xFFFF) | 2;
      c = static_cast<char>(static_cast<unsigned char>(c) ^ (((t * (t ^ 1)) >> 8) & 0xFF));
      stir(static_cast<unsigned char>(c));
    }
    return data;
  }

 private:
  static std::uint32_t crcByte(std::uint32_t crc, unsigned char b) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    return crc;
  }
  void stir(unsigned char b) {
    k0_ = crcByte(k0_, b);
    k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
    k2_ = crcByte(k2_, static_cast<unsigned char>(k1_ >> 24));
  }
  std::uint32_t k0_ = 0x12345678, k1_ = 0x23456789, k2_ = 0x34567890;
};

std::string inflated(const std::string& raw, bool& ok) {
  z_stream z{};
  ok = inflateInit2(&z, -MAX_WBITS) == Z_OK;
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  z.avail_in = static_cast<uInt>(raw.size());
  char buf[65536];
  int r = Z_OK;
  while (ok && r != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    r = inflate(&z, Z_NO_FLUSH);
    ok = r == Z_OK || r == Z_STREAM_END;
    out.append(buf, sizeof buf - z.avail_out);
  }
  ok = ok && z.avail_in == 0;
  inflateEnd(&z);
  return out;
}

struct Entry {
  std::string name;
  std::uint32_t flags = 0, method = 0, time = 0, date = 0, crc = 0, compressed = 0, size = 0, attributes = 0;
  std::string content;
  bool passed = false;  // headers agree, the check byte, inflate and the CRC all passed
};

// Every entry of the archive in central directory order. `problems` gathers what disagrees.
std::vector<Entry> readArchive(const std::string& path, const std::string& password, std::string& problems) {
  const std::string b = readFile(path);
  std::vector<Entry> entries;
  if (b.size() < 22 || get32(b, b.size() - 22) != 0x06054B50) {
    problems += "no end record at the end;";
    return entries;
  }
  const std::size_t end = b.size() - 22;
  const std::uint32_t count = get16(b, end + 10), cdSize = get32(b, end + 12), cdStart = get32(b, end + 16);
  if (get16(b, end + 8) != count || cdStart + cdSize != end)
    problems += "the end record's counts or offsets;";
  std::size_t at = cdStart;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (get32(b, at) != 0x02014B50) {
      problems += "central header " + std::to_string(i) + ";";
      break;
    }
    Entry e;
    e.flags = get16(b, at + 8);
    e.method = get16(b, at + 10);
    e.time = get16(b, at + 12);
    e.date = get16(b, at + 14);
    e.crc = get32(b, at + 16);
    e.compressed = get32(b, at + 20);
    e.size = get32(b, at + 24);
    const std::uint32_t nameLength = get16(b, at + 28), extra = get16(b, at + 30),
                        comment = get16(b, at + 32);
    e.attributes = get32(b, at + 38);
    const std::uint32_t local = get32(b, at + 42);
    e.name = b.substr(at + 46, nameLength);
    at += 46 + nameLength + extra + comment;

    bool ok = get32(b, local) == 0x04034B50 && get16(b, local + 6) == e.flags &&
              get16(b, local + 8) == e.method && get16(b, local + 10) == e.time &&
              get16(b, local + 12) == e.date && b.substr(local + 30, get16(b, local + 26)) == e.name;
    const std::size_t data = local + 30 + get16(b, local + 26) + get16(b, local + 28);
    std::string raw = b.substr(data, e.compressed);
    if (e.flags & 8) {
      const std::size_t d = data + e.compressed;
      ok = ok && get32(b, d) == 0x08074B50 && get32(b, d + 4) == e.crc && get32(b, d + 8) == e.compressed &&
           get32(b, d + 12) == e.size;
    }
    if (e.flags & 1) {
      raw = Decryptor(password).decrypt(raw);
      const auto check = static_cast<unsigned char>(raw.at(11));
      ok = ok && check == ((e.flags & 8) ? (e.time >> 8) & 0xFF : e.crc >> 24);
      raw = raw.substr(12);
    }
    bool inflatedOk = true;
    e.content = e.method == 8 ? inflated(raw, inflatedOk) : raw;
    e.passed = ok && inflatedOk && e.content.size() == e.size &&
               crc32(0, reinterpret_cast<const Bytef*>(e.content.data()),
                     static_cast<uInt>(e.content.size())) == e.crc;
    entries.push_back(std::move(e));
  }
  return entries;
}

// "name|method|encrypted|content|passed" for each entry, in order; a content of more than 64
// bytes is shown as its size and whether it equals `large`.
std::string summary(const std::string& archive, const std::string& password, const std::string& large = "") {
  std::string problems, out;
  for (const Entry& e : readArchive(archive, password, problems)) {
    const std::string content = e.content.size() <= 64
                                    ? e.content
                                    : std::to_string(e.content.size()) + " bytes" +
                                          (e.content == large ? " as written" : " that differ");
    out += e.name + "|" + std::to_string(e.method) + "|" + std::to_string(e.flags & 1) + "|" + content + "|" +
           (e.passed ? "ok" : "bad") + "\n";
  }
  return problems + out;
}

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

std::string randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(gen() % 64 + 32);  // text-like: compressible but not trivially
  return s;
}

void setModified(const std::string& path, WORD year, WORD month, WORD day, WORD hour, WORD minute,
                 WORD second) {
  SYSTEMTIME local{year, month, 0, day, hour, minute, second, 0};
  FILETIME localTime{}, utc{};
  ASSERT_TRUE(::SystemTimeToFileTime(&local, &localTime));
  ASSERT_TRUE(::LocalFileTimeToFileTime(&localTime, &utc));
  HANDLE h = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(::SetFileTime(h, nullptr, nullptr, &utc));
  ::CloseHandle(h);
}

TEST(WindowsZipWriter, EntriesAreDeflatedEncryptedAndStoredWithoutFolders) {
  TempDir dir;
  fs::create_directories(dir / "dados" / "sub");
  const std::string text = "Relatorio de marco\r\nlinha 2\r\n" + randomBytes(300000, 1);
  writeFile(dir / "dados" / "VAZIO.TXT", "");
  writeFile(dir / "dados" / "UM.TXT", "x");
  writeFile(dir / "dados" / "sub" / "RELAT.TXT", text);
  ZipRequest request;
  request.archive = (dir / "saida.zip").string();
  request.files = {(dir / "dados" / "VAZIO.TXT").string(), (dir / "dados" / "UM.TXT").string(),
                   (dir / "dados" / "sub" / "RELAT.TXT").string()};
  request.password = kPassword;
  ASSERT_TRUE(writeZip(request).isOk());
  const std::string relat = std::to_string(text.size()) + " bytes as written|ok\n";
  EXPECT_EQ(summary(request.archive, kPassword, text),
            "VAZIO.TXT|8|1||ok\nUM.TXT|8|1|x|ok\nRELAT.TXT|8|1|" + relat);
  std::string problems;
  for (const Entry& e : readArchive(request.archive, "20261214", problems))
    EXPECT_FALSE(e.passed && e.content == (e.name == "RELAT.TXT" ? text
                                           : e.name == "UM.TXT"  ? "x"
                                                                 : ""))
        << e.name << " read with a wrong password";
  EXPECT_LT(fs::file_size(request.archive), text.size()) << "deflated";
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"dados", "saida.zip"}))
      << "no temporary file is left";

  request.password.clear();
  ASSERT_TRUE(writeZip(request).isOk());
  EXPECT_EQ(summary(request.archive, "", text), "VAZIO.TXT|8|0||ok\nUM.TXT|8|0|x|ok\nRELAT.TXT|8|0|" + relat);
}

TEST(WindowsZipWriter, ALargeFileIsReadInChunksWithProgress) {
  TempDir dir;
  const std::string big = randomBytes(5 << 20, 7);
  writeFile(dir / "GRANDE.DAT", big);
  std::uint64_t last = 0, calls = 0;
  bool ordered = true;
  ZipRequest request{(dir / "g.zip").string(),
                     {(dir / "GRANDE.DAT").string()},
                     kPassword,
                     9,
                     [&](std::size_t index, std::uint64_t done, std::uint64_t size) {
                       ordered = ordered && index == 0 && size == big.size() && done >= last;
                       last = done;
                       ++calls;
                     }};
  ASSERT_TRUE(writeZip(request).isOk());
  EXPECT_TRUE(ordered);
  EXPECT_EQ(last, big.size());
  EXPECT_GT(calls, 10u);
  EXPECT_EQ(summary(request.archive, kPassword, big), "GRANDE.DAT|8|1|5242880 bytes as written|ok\n");
}

TEST(WindowsZipWriter, WholeFoldersInNameOrderWithTimesAttributesAndUtf8Names) {
  TempDir dir;
  writeFile(dir / "nota.txt", "primeira nota\r\n");
  fs::create_directories(dir / "pasta" / "sub");
  writeFile(dir / "pasta" / "b.dbf", std::string(100000, 'b'));
  writeFile(dir / "pasta" / "a.txt", "a");
  writeFile(dir / "pasta" / "sub" / "c.txt", "c");
  ASSERT_TRUE(::SetFileAttributesA((dir / "pasta" / "a.txt").string().c_str(), FILE_ATTRIBUTE_READONLY));
  // Names as the program holds them, the bytes handed to the system's A functions.
  const std::string utf8 = (dir / "").string() + "a\xC3\xA7\xC3\xA3o.txt";
  const std::string latin = (dir / "").string() + "pre\xE7o.txt";
  for (const std::string& p : {utf8, latin}) ASSERT_TRUE(File::create(p).isOk()) << p;
  setModified((dir / "nota.txt").string(), 2024, 2, 29, 13, 14, 15);
  setModified((dir / "pasta").string(), 2023, 12, 31, 23, 58, 0);
  ZipRequest request;
  request.archive = (dir / "saida.zip").string();
  request.files = {(dir / "nota.txt").string(), (dir / "pasta").string(), utf8, latin};
  request.wholeFolders = true;
  ASSERT_TRUE(writeZip(request).isOk());

  std::string problems, rows;
  for (const Entry& e : readArchive(request.archive, "", problems)) {
    rows += e.name + "|" + std::to_string(e.method) + "|" + std::to_string(e.size) + "|" +
            std::to_string(e.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) + "|" +
            std::to_string((e.flags & 0x800) != 0) + "|" + (e.passed ? "ok" : "bad") + "\n";
  }
  EXPECT_EQ(problems + rows,
            "nota.txt|8|15|0|0|ok\n"
            "pasta/|0|0|16|0|ok\n"
            "pasta/a.txt|8|1|1|0|ok\n"
            "pasta/b.dbf|8|100000|0|0|ok\n"
            "pasta/sub/|0|0|16|0|ok\n"
            "pasta/sub/c.txt|8|1|0|0|ok\n"
            "a\xC3\xA7\xC3\xA3o.txt|8|0|0|1|ok\n"
            "pre\xE7o.txt|8|0|0|0|ok\n");
  // DOS date and time: 2024-02-29 13:14:14 (two-second steps), the folder's 2023-12-31 23:58:00.
  const auto entries = readArchive(request.archive, "", problems);
  ASSERT_EQ(entries.size(), 8u);
  EXPECT_EQ(entries[0].date, ((2024u - 1980) << 9) | (2 << 5) | 29);
  EXPECT_EQ(entries[0].time, (13u << 11) | (14 << 5) | 7);
  EXPECT_EQ(entries[1].date, ((2023u - 1980) << 9) | (12 << 5) | 31);
  EXPECT_EQ(entries[1].time, (23u << 11) | (58 << 5) | 0);
  ::SetFileAttributesA((dir / "pasta" / "a.txt").string().c_str(), FILE_ATTRIBUTE_NORMAL);
}

class WindowsZipFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(dir_ / "A.TXT", "aaa");
    writeFile(dir_ / "B.TXT", "bbb");
    writeFile(dir_ / "velho.zip", "the previous archive");
  }
  // The final name still holds the previous archive and nothing new lies beside it.
  void expectUntouched(std::set<std::string> others = {}) {
    EXPECT_EQ(readFile(dir_ / "velho.zip"), "the previous archive");
    others.insert({"A.TXT", "B.TXT", "velho.zip"});
    EXPECT_EQ(namesIn(dir_.path()), others);
  }
  ZipRequest request(std::vector<std::string> names) {
    ZipRequest r;
    r.archive = (dir_ / "velho.zip").string();
    for (const auto& n : names) r.files.push_back((dir_ / n).string());
    r.password = kPassword;
    return r;
  }
  TempDir dir_;
};

TEST_F(WindowsZipFailure, EachFailureNamesItsPathAndLeavesWhatWasThere) {
  fs::create_directory(dir_ / "PASTA");
  fs::create_directory(dir_ / "outra");
  writeFile(dir_ / "outra" / "A.TXT", "other");
  // A file past 4 GB, which a ZIP archive without ZIP64 records cannot describe (sparse: the
  // size is set, no data written; it is refused before it is read).
  {
    auto huge = File::create((dir_ / "HUGE.DAT").string());
    ASSERT_TRUE(huge.isOk());
    ASSERT_TRUE(huge->truncate((4ull << 30) + 1).isOk());
  }
  struct Case {
    std::vector<std::string> files;
    bool wholeFolders;
    std::string failed;  // the path named
    int osCode;
  };
  const Case cases[] = {
      {{"A.TXT", "FALTA.TXT"}, false, "FALTA.TXT", 2}, {{"A.TXT", "FALTA.TXT"}, true, "FALTA.TXT", 2},
      {{"A.TXT", "PASTA"}, false, "PASTA", 5},         {{"A.TXT", "outra\\A.TXT"}, false, "outra\\A.TXT", 80},
      {{"B.TXT", "HUGE.DAT"}, false, "HUGE.DAT", 223},
  };
  for (const Case& c : cases) {
    ZipRequest r = request(c.files);
    r.wholeFolders = c.wholeFolders;
    std::string failed;
    const rt::Status s = writeZip(r, &failed);
    EXPECT_FALSE(s.isOk()) << c.failed;
    EXPECT_EQ(s.osCode(), c.osCode) << c.failed << ": " << s.message();
    EXPECT_EQ(failed, (dir_ / c.failed).string());
    EXPECT_EQ(s.message().rfind((dir_ / c.failed).string() + ": ", 0), 0u) << s.message();
    expectUntouched({"PASTA", "outra", "HUGE.DAT"});
  }
}

TEST_F(WindowsZipFailure, AFileThatVanishesWhileThePackingRuns) {
  ZipRequest r = request({"A.TXT", "B.TXT"});
  const fs::path b = dir_ / "B.TXT";
  r.progress = [&](std::size_t index, std::uint64_t, std::uint64_t) {
    if (index == 0) fs::remove(b);
  };
  std::string failed;
  const rt::Status s = writeZip(r, &failed);
  ASSERT_FALSE(s.isOk());
  EXPECT_EQ(s.osCode(), 2) << s.message();
  EXPECT_EQ(failed, b.string());
  writeFile(b, "bbb");
  expectUntouched();
}

TEST_F(WindowsZipFailure, AnOutputFolderThatDoesNotExist) {
  ZipRequest r = request({"A.TXT"});
  r.archive = (dir_ / "nao_existe" / "x.zip").string();
  std::string failed;
  const rt::Status s = writeZip(r, &failed);
  ASSERT_FALSE(s.isOk());
  EXPECT_EQ(s.osCode(), 3) << s.message();
  EXPECT_EQ(failed, r.archive);
  EXPECT_EQ(s.message().rfind(r.archive + ": ", 0), 0u) << s.message();
  expectUntouched();
}

TEST(WindowsZipWriter, AnEmptyListIsAnEmptyArchive) {
  TempDir dir;
  ZipRequest request{(dir / "vazio.zip").string(), {}, kPassword, 9, {}};
  ASSERT_TRUE(writeZip(request).isOk());
  EXPECT_EQ(readFile(request.archive), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

}  // namespace
}  // namespace os
