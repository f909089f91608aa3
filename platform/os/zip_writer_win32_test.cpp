// The Windows ZIP writer, its archives read back by the tests' own reader
// (tests/support/zip_archive_reader.h: headers, the traditional decryption, zlib's inflate and the
// CRC-32). Linux's unzip, zipinfo and Python's zipfile read the archives of
// rodar.exe in tests/windows/end_to_end.py. Failures (a missing or vanished file, a folder, two
// entries of one name, a file past 4 GB, a missing output folder) must leave the final name as
// it was and nothing beside it.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <random>
#include <set>

#include "platform/os/files.h"
#include "platform/os/zip_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_archive_reader.h"

namespace os {
namespace {

using testsupport::readFile;
using testsupport::readZipArchive;
using testsupport::TempDir;
using testsupport::writeFile;
using testsupport::ZipEntry;
namespace fs = std::filesystem;

// The password every encrypted archive in these tests is written with; one test reads an archive
// back with a different string to show that the content does not come out.
constexpr const char* kPassword = "20261215";

// Only the folder's direct children are listed. Tests compare the result against the exact
// expected set, because the writer creates its temporary file in the archive's own folder and must
// remove or rename it.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

std::string randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(size, '\0');
  // gen() % 64 + 32 gives bytes from 32 to 95, all printable. A fixed seed makes the content the
  // same on every run.
  for (char& c : s) c = static_cast<char>(gen() % 64 + 32);  // text-like: compressible but not trivially
  return s;
}

// The time is given as local wall-clock time and converted to UTC before it is set. The writer
// converts it back to local time for the DOS fields, so the expected fields hold in any time zone.
void setModified(const std::string& path, WORD year, WORD month, WORD day, WORD hour, WORD minute,
                 WORD second) {
  SYSTEMTIME local{year, month, 0, day, hour, minute, second, 0};
  FILETIME localTime{}, utc{};
  ASSERT_TRUE(::SystemTimeToFileTime(&local, &localTime));
  ASSERT_TRUE(::LocalFileTimeToFileTime(&localTime, &utc));
  // FILE_FLAG_BACKUP_SEMANTICS lets this open a folder as well as a file; the whole-folders test
  // sets the time of "pasta" this way.
  HANDLE h = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(::SetFileTime(h, nullptr, nullptr, &utc));
  ::CloseHandle(h);
}

// Listed files are entered under their last path component only, so sub\RELAT.TXT becomes
// RELAT.TXT and no folder entry appears. The sizes cover an empty file (deflate finishes on the
// first pass with no input), one byte, and several 64 KiB chunks.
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
  EXPECT_EQ(testsupport::zipSummary(request.archive, kPassword, text),
            "VAZIO.TXT|8|1||ok\nUM.TXT|8|1|x|ok\nRELAT.TXT|8|1|" + relat);
  std::string problems;
  // The check byte the writer puts in the encryption header is a single byte, so a wrong password
  // can pass the header check by chance. The test therefore only requires that no entry comes out
  // both passed and with the right content.
  for (const ZipEntry& e : readZipArchive(request.archive, "20261214", problems))
    EXPECT_FALSE(e.passed && e.content == (e.name == "RELAT.TXT" ? text
                                           : e.name == "UM.TXT"  ? "x"
                                                                 : ""))
        << e.name << " read with a wrong password";
  // The archive, with its headers, descriptors and directory, must still be smaller than the text
  // alone.
  EXPECT_LT(fs::file_size(request.archive), text.size()) << "deflated";
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"dados", "saida.zip"}))
      << "no temporary file is left";

  // Writing the same archive name again must replace it, since the temporary file is renamed over
  // the existing one.
  request.password.clear();
  ASSERT_TRUE(writeZip(request).isOk());
  EXPECT_EQ(testsupport::zipSummary(request.archive, "", text),
            "VAZIO.TXT|8|0||ok\nUM.TXT|8|0|x|ok\nRELAT.TXT|8|0|" + relat);
}

// 5 << 20 bytes is 80 chunks of 64 KiB. Progress is reported once with 0 before reading, then once
// after each chunk, so there are 81 calls and the last one reports done equal to the size.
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
  EXPECT_EQ(testsupport::zipSummary(request.archive, kPassword, big),
            "GRANDE.DAT|8|1|5242880 bytes as written|ok\n");
}

// Each folder's own entry ("pasta/") comes before its children, and the children follow in name
// order, so "sub/" sorts after "b.dbf". Folders are stored with method 0 and size 0 and carry
// attribute 16. The read-only file carries 1.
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
  // The byte 0xE7 standing alone is not valid UTF-8, so this name gets no UTF-8 flag. The name
  // above is valid UTF-8 and not plain ASCII, so only that one gets flag 0x800.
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
  for (const ZipEntry& e : readZipArchive(request.archive, "", problems)) {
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
  const auto entries = readZipArchive(request.archive, "", problems);
  ASSERT_EQ(entries.size(), 8u);
  // The date packs the year minus 1980 in the top seven bits, then the month in four bits, then
  // the day in five bits.
  EXPECT_EQ(entries[0].date, ((2024u - 1980) << 9) | (2 << 5) | 29);
  // The DOS time keeps seconds divided by two, so 15 seconds is stored as 7 and reads back as 14.
  EXPECT_EQ(entries[0].time, (13u << 11) | (14 << 5) | 7);
  EXPECT_EQ(entries[1].date, ((2023u - 1980) << 9) | (12 << 5) | 31);
  EXPECT_EQ(entries[1].time, (23u << 11) | (58 << 5) | 0);
  ::SetFileAttributesA((dir / "pasta" / "a.txt").string().c_str(), FILE_ATTRIBUTE_NORMAL);
}

class WindowsZipFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    // velho.zip stands as the previous archive under the final name, which every failure must
    // leave intact.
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
    // Failures are exercised with a password set, so the encryption path runs up to the point of
    // failure.
    r.password = kPassword;
    return r;
  }
  TempDir dir_;
};

// FALTA.TXT fails with code 2 even with whole folders on, because its facts cannot be read and it
// is planned as a plain file that fails when its turn comes. PASTA without whole folders is
// refused with ERROR_ACCESS_DENIED (5). The two A.TXT files share one entry name, and the second
// one is named with code 80.
TEST_F(WindowsZipFailure, EachFailureNamesItsPathAndLeavesWhatWasThere) {
  fs::create_directory(dir_ / "PASTA");
  fs::create_directory(dir_ / "outra");
  writeFile(dir_ / "outra" / "A.TXT", "other");
  // A file past 4 GB, which a ZIP archive without ZIP64 records cannot describe (sparse: the
  // size is set, no data written; it is refused before it is read).
  {
    auto huge = File::create((dir_ / "HUGE.DAT").string());
    ASSERT_TRUE(huge.isOk());
    // One byte past 4 GiB is larger than kLargest, so writeFile refuses the file from its size
    // before opening it.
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
    // Index 0 is reported while A.TXT is packed. B.TXT was planned without facts, so its
    // disappearance is found only when its own turn comes.
    if (index == 0) fs::remove(b);
  };
  std::string failed;
  const rt::Status s = writeZip(r, &failed);
  ASSERT_FALSE(s.isOk());
  EXPECT_EQ(s.osCode(), 2) << s.message();
  EXPECT_EQ(failed, b.string());
  // B.TXT is recreated so that the fixture's expected set of names holds again.
  writeFile(b, "bbb");
  expectUntouched();
}

TEST_F(WindowsZipFailure, AnOutputFolderThatDoesNotExist) {
  ZipRequest r = request({"A.TXT"});
  r.archive = (dir_ / "nao_existe" / "x.zip").string();
  std::string failed;
  const rt::Status s = writeZip(r, &failed);
  ASSERT_FALSE(s.isOk());
  // Creating the temporary file in the missing folder fails with code 3. The writer re-labels that
  // reason under the archive's name instead of the temporary one.
  EXPECT_EQ(s.osCode(), 3) << s.message();
  EXPECT_EQ(failed, r.archive);
  EXPECT_EQ(s.message().rfind(r.archive + ": ", 0), 0u) << s.message();
  expectUntouched();
}

TEST(WindowsZipWriter, AnEmptyListIsAnEmptyArchive) {
  TempDir dir;
  ZipRequest request{(dir / "vazio.zip").string(), {}, kPassword, 9, {}};
  ASSERT_TRUE(writeZip(request).isOk());
  // With no entries, only the end record is written: the 4-byte signature and 18 zero bytes. Those
  // zeros are the disk numbers, two entry counts of 0, a directory size and start offset of 0, and
  // a comment length of 0.
  EXPECT_EQ(readFile(request.archive), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

}  // namespace
}  // namespace os
