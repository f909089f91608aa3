// The ZIP writer checked with tools no one here wrote: unzip tests the archive with the right
// and a wrong password, zipinfo shows each entry's method and encryption, Python's zipfile
// reads the names and contents back. Failures (a vanished file, a full disk, a missing folder)
// must leave the final name as it was and nothing beside it.
#include "platform/os/zip_writer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "tests/support/second_process.h"
#include "tests/support/temp_dir.h"

namespace os {
namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
namespace fs = std::filesystem;

// Only the unzip calls, the encrypted requests and the Python reader use this value. The
// wrong-password check at 487 passes a different literal.
constexpr const char* kPassword = "20261215";

// exitCode stays -1 when popen fails or when the shell did not exit normally, for example when it
// was killed by a signal.
struct Ran {
  int exitCode = -1;
  std::string output;
};

// Runs a shell line of the test's own making (paths of a test folder, quoted) and gives its
// exit code and its output with the error stream.
Ran run(const std::string& line) {
  Ran r;
  // Appending " 2>&1" folds the error stream into the output, so the checks below also find
  // messages such as unzip's "incorrect password".
  FILE* p = ::popen((line + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  // pclose gives a wait status, not an exit code. WIFEXITED/WEXITSTATUS unpack it, and any other
  // ending counts as -1.
  const int status = ::pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Wraps the text in single quotes and turns each quote inside it into '\'' (close, escaped quote,
// reopen). So a'b becomes 'a'\''b', and paths with spaces or accents reach the tool as one
// argument.
std::string shellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Python's zipfile: "name|method|encrypted|hex of the content" for each entry, in order.
std::string pythonEntries(const std::string& archive, const std::string& password) {
  // compress_type 8 is deflate, and bit 0 of flag_bits marks an encrypted entry. The same password
  // is handed to every read; the no-password test passes "x" and still expects the plain contents
  // back.
  const std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "for i in z.infolist():\n"
      "    data = z.read(i, pwd=sys.argv[2].encode())\n"
      "    print('%s|%d|%d|%s' % (i.filename, i.compress_type, i.flag_bits & 1, data.hex()))\n";
  return run("/usr/bin/python3 -c " + shellQuoted(script) + " " + shellQuoted(archive) + " " + password).output;
}

// Lowercase, two digits per byte, to match Python's bytes.hex(). For example "x" gives "78" and an
// empty string gives "".
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Lists only the folder's direct children, so a temporary file left beside the archive would show
// up in the set.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

// Each chunk is 1<<17 words of 8 bytes (1 MB), and the last one is cut to what is left. 100<<20
// bytes makes exactly 100 full chunks. The fixed seed gives the same bytes on every run.
void writeRandom(const fs::path& p, std::uint64_t bytes, unsigned seed) {
  std::ofstream out(p, std::ios::binary);
  std::mt19937_64 gen(seed);
  std::vector<std::uint64_t> chunk(1 << 17);  // 1 MB
  for (std::uint64_t left = bytes; left > 0;) {
    for (auto& w : chunk) w = gen();
    const std::uint64_t n = std::min<std::uint64_t>(left, chunk.size() * 8);
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(n));
    left -= n;
  }
}

// VmHWM is the process's peak resident memory in kB. Being a high-water mark, the difference after
// minus before measures how far the peak rose. The function returns -1 if the line is absent.
long peakMemoryKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The three files sit in two folders, one of them empty. They must all come out under bare names,
// deflated at maximum and encrypted.
TEST(ZipWriter, EntriesAreDeflatedEncryptedAndStoredWithoutFolders) {
  TempDir dir;
  fs::create_directories(dir / "dados" / "sub");
  const std::string text = "Relatório de março\r\nlinha 2\r\n";
  writeFile(dir / "dados" / "VAZIO.TXT", "");
  writeFile(dir / "dados" / "UM.TXT", "x");
  writeFile(dir / "dados" / "sub" / "Relatório de março.txt", text);
  const std::string archive = (dir / "saida.zip").string();
  ZipRequest request;
  request.archive = archive;
  request.files = {(dir / "dados" / "VAZIO.TXT").string(), (dir / "dados" / "UM.TXT").string(),
                   (dir / "dados" / "sub" / "Relatório de março.txt").string()};
  request.password = kPassword;
  ASSERT_TRUE(writeZip(request).isOk());

  const Ran good = run("unzip -t -P " + std::string(kPassword) + " " + shellQuoted(archive));
  EXPECT_EQ(good.exitCode, 0) << good.output;
  EXPECT_NE(good.output.find("No errors detected"), std::string::npos) << good.output;
  const Ran wrong = run("unzip -t -P 20261214 " + shellQuoted(archive));
  EXPECT_NE(wrong.exitCode, 0) << wrong.output;
  EXPECT_NE(wrong.output.find("incorrect password"), std::string::npos) << wrong.output;

  const Ran info = run("zipinfo -v " + shellQuoted(archive));
  std::size_t deflated = 0, maximum = 0, encrypted = 0;
  // Each loop finds a label, skips the spaces after it (19, 12 and 21 are the label lengths) and
  // compares the next word. Level 9 shows as "maximum", and all three counts must be 3, the empty
  // file included.
  for (std::size_t at = 0; (at = info.output.find("compression method:", at)) != std::string::npos; ++at)
    deflated += info.output.compare(info.output.find_first_not_of(' ', at + 19), 8, "deflated") == 0;
  for (std::size_t at = 0; (at = info.output.find("(deflation):", at)) != std::string::npos; ++at)
    maximum += info.output.compare(info.output.find_first_not_of(' ', at + 12), 7, "maximum") == 0;
  for (std::size_t at = 0; (at = info.output.find("file security status:", at)) != std::string::npos; ++at)
    encrypted += info.output.compare(info.output.find_first_not_of(' ', at + 21), 9, "encrypted") == 0;
  EXPECT_EQ(deflated, 3u) << info.output;
  EXPECT_EQ(maximum, 3u) << info.output;
  EXPECT_EQ(encrypted, 3u) << info.output;

  // Entries come back in list order: method 8, encrypted flag 1, and the hex of each content. The
  // empty file gives nothing after the last bar.
  EXPECT_EQ(pythonEntries(archive, kPassword),
            "VAZIO.TXT|8|1|\nUM.TXT|8|1|78\nRelatório de março.txt|8|1|" + hex(text) + "\n");
  // After the rename only the source folder and the archive remain, so no temporary name survives
  // success.
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"dados", "saida.zip"})) << "no temporary file is left";
}

TEST(ZipWriter, WithoutAPasswordTheEntriesAreOnlyDeflated) {
  TempDir dir;
  writeFile(dir / "A.TXT", "abc");
  // Aggregate order is archive, files, password, level, progress. An empty password means no
  // encryption, and wholeFolders keeps its default.
  ZipRequest request{(dir / "a.zip").string(), {(dir / "A.TXT").string()}, "", 9, {}};
  ASSERT_TRUE(writeZip(request).isOk());
  EXPECT_EQ(pythonEntries((dir / "a.zip").string(), "x"), "A.TXT|8|0|616263\n");
}

TEST(ZipWriter, ALargeFileIsReadInChunksWithProgress) {
  TempDir dir;
  // 100 MiB is 104857600 bytes, the figure zipinfo must print at 538.
  constexpr std::uint64_t kSize = 100ull << 20;
  writeRandom(dir / "GRANDE.DAT", kSize, 7);
  std::uint64_t last = 0, calls = 0;
  bool ordered = true;
  ZipRequest request{(dir / "g.zip").string(), {(dir / "GRANDE.DAT").string()}, kPassword, 9,
                     [&](std::size_t index, std::uint64_t done, std::uint64_t size) {
                       // Every call must name file 0 with the full size, and done must never go
                       // back. The open step reports 0 first, then each read adds what it got.
                       ordered = ordered && index == 0 && size == kSize && done >= last;
                       last = done;
                       ++calls;
                     }};
  const long before = peakMemoryKb();
  ASSERT_TRUE(writeZip(request).isOk());
  const long after = peakMemoryKb();
  // 32 * 1024 kB caps the peak's growth at 32 MB for a 100 MB file, so the file is never held
  // whole in memory.
  EXPECT_LT(after - before, 32 * 1024) << "peak memory grew by " << (after - before) << " KB for a 100 MB file";
  EXPECT_TRUE(ordered);
  EXPECT_EQ(last, kSize);
  // Progress fires once per non-empty read, so a 100 MB file read in chunks must report many
  // times.
  EXPECT_GT(calls, 10u);
  const Ran good = run("unzip -t -P " + std::string(kPassword) + " " + shellQuoted((dir / "g.zip").string()));
  EXPECT_EQ(good.exitCode, 0) << good.output;
  const Ran info = run("zipinfo -v " + shellQuoted((dir / "g.zip").string()));
  EXPECT_NE(info.output.find("uncompressed size:                              104857600 bytes"), std::string::npos)
      << info.output;
  EXPECT_NE(info.output.find("compression method:                             deflated"), std::string::npos)
      << info.output;
}

TEST(ZipWriter, TenThousandFilesNeverHoldMoreThanAFewDescriptors) {
  TempDir dir;
  ZipRequest request;
  request.archive = (dir / "muitos.zip").string();
  fs::create_directory(dir / "f");
  for (int i = 0; i < 10000; ++i) {
    const fs::path p = dir / "f" / ("A" + std::to_string(i) + ".TXT");
    writeFile(p, std::to_string(i));
    request.files.push_back(p.string());
  }
  request.password = kPassword;
  // The descriptor limit of 64 is set inside the function handed to testsupport::inChild, which
  // returns 0 only on success. With 10000 files, success shows that files are not all held open at
  // once.
  const int code = testsupport::inChild([&] {
    struct rlimit few {64, 64};
    ::setrlimit(RLIMIT_NOFILE, &few);
    return writeZip(request).isOk() ? 0 : 1;
  });
  ASSERT_EQ(code, 0);
  const Ran good = run("unzip -tq -P " + std::string(kPassword) + " " + shellQuoted(request.archive));
  EXPECT_EQ(good.exitCode, 0) << good.output.substr(0, 2000);
  EXPECT_NE(good.output.find("No errors detected in compressed data"), std::string::npos) << good.output.substr(0, 2000);
  // zipinfo -1 prints one name per line, so wc -l counts the entries.
  const Ran count = run("zipinfo -1 " + shellQuoted(request.archive) + " | wc -l");
  EXPECT_EQ(count.output, "10000\n");
}

// mktime reads the fields as local time, and tm_isdst -1 lets it decide daylight saving. Both the
// access and the modification time are set to that moment.
void setTimes(const fs::path& p, int year, int month, int day, int hour, int minute, int second) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  const std::time_t when = std::mktime(&t);
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

TEST(ZipWriter, WholeFoldersAsTheShellsCompressedFoldersHoldThem) {
  TempDir dir;
  writeFile(dir / "nota.txt", "primeira nota\r\n");
  fs::create_directories(dir / "pasta" / "sub");
  writeFile(dir / "pasta" / "a.dbf", std::string(100000, 'a'));
  writeFile(dir / "pasta" / "sub" / "b.txt", "b");
  fs::permissions(dir / "pasta" / "sub" / "b.txt", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directory_symlink(dir / "pasta", dir / "pasta" / "sub" / "volta");  // a loop: entered once
  writeFile(dir / "ação.txt", "acentuado");
  setTimes(dir / "nota.txt", 2024, 2, 29, 13, 14, 15);
  ZipRequest request;
  request.archive = (dir / "saida.zip").string();
  request.files = {(dir / "nota.txt").string(), (dir / "pasta").string(), (dir / "ação.txt").string()};
  request.wholeFolders = true;
  ASSERT_TRUE(writeZip(request).isOk());
  const std::string archive = shellQuoted(request.archive);

  const std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "for i in z.infolist():\n"
      "    print(i.filename, i.file_size, i.date_time if i.filename == 'nota.txt' else '', "
      "'dir' if i.is_dir() else len(z.read(i)), oct(i.external_attr >> 16) if 'b.txt' in i.filename else '')\n";
  // DOS times in ZIP keep even seconds only, so 13:14:15 reads back as 13:14:14. 0o100600 is the
  // regular-file type plus the owner read/write bits set at 588. The link "volta" leads back to
  // "pasta", which was already walked, so it adds no entry.
  EXPECT_EQ(run("/usr/bin/python3 -c " + shellQuoted(script) + " " + archive).output,
            "nota.txt 15 (2024, 2, 29, 13, 14, 14) 15 \n"
            "pasta/ 0  dir \n"
            "pasta/a.dbf 100000  100000 \n"
            "pasta/sub/ 0  dir \n"
            "pasta/sub/b.txt 1  1 0o100600\n"
            "ação.txt 9  9 \n");
  // The names must appear in the list order, with a folder's contents in name order ("a.dbf"
  // before "sub/").
  EXPECT_EQ(run("zipinfo -1 " + archive).output,
            "nota.txt\npasta/\npasta/a.dbf\npasta/sub/\npasta/sub/b.txt\nação.txt\n");
  const Ran text = run("unzip -p " + archive + " nota.txt");
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_EQ(text.output, "primeira nota\r\n");
  const Ran tested = run("unzip -t " + archive);
  EXPECT_EQ(tested.exitCode, 0) << tested.output;
  // The loop link lives inside "pasta", so the top-level names are only the sources and the
  // archive.
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"nota.txt", "pasta", "ação.txt", "saida.zip"}));
}

// With wholeFolders, a path that cannot be stat'ed is planned as a plain file. It therefore fails
// only when libzip reads it, and names itself then.
TEST(ZipWriter, AMissingPathOfAFolderListLeavesWhatWasThere) {
  TempDir dir;
  writeFile(dir / "saida.zip", "anterior");
  writeFile(dir / "a.txt", "a");
  ZipRequest request;
  request.archive = (dir / "saida.zip").string();
  request.files = {(dir / "a.txt").string(), (dir / "nada.txt").string()};
  request.wholeFolders = true;
  std::string failed;
  const rt::Status s = writeZip(request, &failed);
  // 2 is ENOENT, the OS code for a missing file.
  EXPECT_EQ(s.osCode(), 2);
  EXPECT_EQ(failed, (dir / "nada.txt").string());
  EXPECT_EQ(readFile(dir / "saida.zip"), "anterior");
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"a.txt", "saida.zip"}));
}

// Each test gets a fresh TempDir holding two small files and a stand-alone "velho.zip" that a
// failed run must leave as it was.
class ZipWriterFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(dir_ / "A.TXT", "aaa");
    writeFile(dir_ / "B.TXT", "bbb");
    writeFile(dir_ / "velho.zip", "the previous archive");
  }
  // The final name still holds the previous archive and nothing new lies beside it.
  void expectUntouched() {
    EXPECT_EQ(readFile(dir_ / "velho.zip"), "the previous archive");
    EXPECT_EQ(namesIn(dir_.path()), (std::set<std::string>{"A.TXT", "B.TXT", "velho.zip"}));
  }
  // Requests carry the password, so each failure path is taken with encryption on.
  ZipRequest request(std::vector<std::string> names) {
    ZipRequest r;
    r.archive = (dir_ / "velho.zip").string();
    for (const auto& n : names) r.files.push_back((dir_ / n).string());
    r.password = kPassword;
    return r;
  }
  TempDir dir_;
};

TEST_F(ZipWriterFailure, AMissingFileIsNamedAndTheOldArchiveStays) {
  std::string failed;
  const rt::Status s = writeZip(request({"A.TXT", "FALTA.TXT"}), &failed);
  ASSERT_FALSE(s.isOk());
  EXPECT_EQ(s.osCode(), 2);
  EXPECT_EQ(failed, (dir_ / "FALTA.TXT").string());
  EXPECT_NE(s.message().find((dir_ / "FALTA.TXT").string()), std::string::npos) << s.message();
  expectUntouched();
}

TEST_F(ZipWriterFailure, AFileThatVanishesWhileThePackingRuns) {
  ZipRequest r = request({"A.TXT", "B.TXT"});
  const fs::path b = dir_ / "B.TXT";
  // Removing B while A is being read means B's turn finds it gone. The failure must then name B's
  // path.
  r.progress = [&](std::size_t index, std::uint64_t, std::uint64_t) {
    if (index == 0) fs::remove(b);
  };
  const rt::Status s = writeZip(r);
  ASSERT_FALSE(s.isOk());
  EXPECT_NE(s.message().find(b.string()), std::string::npos) << s.message();
  // B is written again so the name set in expectUntouched matches.
  writeFile(b, "bbb");
  expectUntouched();
}

TEST_F(ZipWriterFailure, AFolderInTheListIsNoFile) {
  fs::create_directory(dir_ / "PASTA");
  // Without wholeFolders, PASTA is planned as a file, and reading its facts refuses anything that
  // is not a regular file.
  const rt::Status s = writeZip(request({"A.TXT", "PASTA"}));
  ASSERT_FALSE(s.isOk());
  EXPECT_NE(s.message().find((dir_ / "PASTA").string()), std::string::npos) << s.message();
  fs::remove(dir_ / "PASTA");
  expectUntouched();
}

TEST_F(ZipWriterFailure, TwoFilesOfTheSameNameWouldOverwriteEachOther) {
  fs::create_directory(dir_ / "outra");
  writeFile(dir_ / "outra" / "A.TXT", "other");
  // Both paths give the entry name "A.TXT", so libzip reports an existing name and the Exists
  // status names it.
  const rt::Status s = writeZip(request({"A.TXT", "outra/A.TXT"}));
  ASSERT_FALSE(s.isOk());
  EXPECT_NE(s.message().find("A.TXT"), std::string::npos) << s.message();
  fs::remove_all(dir_ / "outra");
  expectUntouched();
}

TEST_F(ZipWriterFailure, AFullDiskLeavesNoHalfWrittenArchive) {
  // 4 MB of random bytes barely deflate, so the archive must pass the 1 MB limit.
  writeRandom(dir_ / "C.DAT", 4 << 20, 3);
  ZipRequest r = request({"A.TXT", "C.DAT"});
  // The file-size limit makes every write past 1 MB fail as a full disk does.
  const int code = testsupport::inChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // Setting SIGXFSZ to ignore (on the line above) makes a write past the limit fail with an
    // error instead of ending the process.
    struct rlimit small {1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::string failed;
    const rt::Status s = writeZip(r, &failed);
    // Codes 1, 2 and 3 tell which expectation failed: success, the wrong kind, or a failure not
    // charged to the archive itself.
    return s.isOk() ? 1 : s.kind() != rt::Status::Kind::DiskFull ? 2 : failed != r.archive ? 3 : 0;
  });
  EXPECT_EQ(code, 0);
  fs::remove(dir_ / "C.DAT");
  expectUntouched();
}

TEST_F(ZipWriterFailure, AnOutputFolderThatDoesNotExist) {
  ZipRequest r = request({"A.TXT"});
  // The temporary file cannot be created in a folder that does not exist, so writeZip fails before
  // packing with NotFound.
  r.archive = (dir_ / "nao_existe" / "x.zip").string();
  const rt::Status s = writeZip(r);
  ASSERT_FALSE(s.isOk());
  EXPECT_EQ(s.kind(), rt::Status::Kind::NotFound);
  expectUntouched();
}

TEST(ZipWriterNames, EntryNamesLoseFolderAndDrive) {
  // The cases cover backslash separators, a drive letter with no separator, and a trailing slash,
  // which leaves an empty name that the plan refuses as "not a file name".
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\DADOS\\RIITEM.DBF", "RIITEM.DBF"}, {"/tmp/a b/Relatório.txt", "Relatório.txt"},
      {"C:X.LOG", "X.LOG"},                    {"SIMPLES.INI", "SIMPLES.INI"},
      {"pasta/", ""},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(zipEntryName(path), name) << path;
}

}  // namespace
}  // namespace os
