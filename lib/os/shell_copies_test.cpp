// FILECOPY32 and WINDOWS_ZIP on real files; the archives are read back by Python's zipfile.
#include "lib/os/shell_copies.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <utime.h>

#include <filesystem>

#include "lib/os/shell_test_support.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/os/file_times.h"
#include "platform/runtime/registry.h"
#include "platform/screen/screen.h"
#include "tests/support/second_process.h"
#include "tests/support/child_process.h"

namespace los {
namespace {

using testsupport::readFile;
using testsupport::writeFile;
using ui::testing::kLook;

class ShellCopiesTest : public ::testing::Test {
 protected:
  explicit ShellCopiesTest(std::string keys = "") : f_(std::move(keys)) {
    writeFile(f_.dir() / "RIPROD.DBF", "dados da tabela");
    struct utimbuf t {
      1700000000, 1700000000
    };
    ::utime((f_.dir() / "RIPROD.DBF").c_str(), &t);
    std::filesystem::create_directory(f_.dir() / "destino");
  }
  std::string path(const std::string& name) const { return f_.path(name); }
  rt::Value copy(std::vector<rt::Value> args) { return rt::registry().call("FILECOPY32", std::move(args)); }

  ui::testing::DialogFolderFixture f_;
};

TEST_F(ShellCopiesTest, IntoAFolderKeepingNameAndDate) {
  EXPECT_TRUE(copy({rt::Value(path("RIPROD.DBF")), rt::Value(path("destino"))}).logical());
  EXPECT_EQ(readFile(f_.dir() / "destino" / "RIPROD.DBF"), "dados da tabela");
  EXPECT_EQ(std::filesystem::last_write_time(f_.dir() / "destino" / "RIPROD.DBF"),
            std::filesystem::last_write_time(f_.dir() / "RIPROD.DBF"));
  // Named in full, the same name: true as well.
  writeFile(f_.dir() / "RIPROD.DBF", "dados novos da tabela");
  EXPECT_TRUE(copy({rt::Value(path("RIPROD.DBF")), rt::Value(path("destino/RIPROD.DBF")), rt::Value(true)})
                  .logical());
  EXPECT_EQ(readFile(f_.dir() / "destino" / "RIPROD.DBF"), "dados novos da tabela");
}

TEST_F(ShellCopiesTest, AnotherNameCopiesUnderTheSourcesNameAndIsFalse) {
  EXPECT_FALSE(copy({rt::Value(path("RIPROD.DBF")), rt::Value(path("destino/OUTRO.DBF"))}).logical());
  EXPECT_EQ(readFile(f_.dir() / "destino" / "RIPROD.DBF"), "dados da tabela");
  EXPECT_FALSE(std::filesystem::exists(f_.dir() / "destino" / "OUTRO.DBF"));
}

TEST_F(ShellCopiesTest, WithoutADestinationIntoTheCurrentFolder) {
  writeFile(f_.dir() / "destino" / "NOTA.TXT", "nota");
  EXPECT_TRUE(copy({rt::Value(path("destino/NOTA.TXT"))}).logical());
  EXPECT_EQ(readFile(f_.dir() / "NOTA.TXT"), "nota");
}

class ShellCopiesAskedTest : public ShellCopiesTest {
 protected:
  ShellCopiesAskedTest()
      : ShellCopiesTest(std::string(1, kLook) + "\x1b[C\r") {}  // look, then Right (Não), Enter
};

TEST_F(ShellCopiesAskedTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
  writeFile(f_.dir() / "destino" / "RIPROD.DBF", "a copia de ontem");
  EXPECT_FALSE(copy({rt::Value(path("RIPROD.DBF")), rt::Value(path("destino"))}).logical());
  EXPECT_EQ(readFile(f_.dir() / "destino" / "RIPROD.DBF"), "a copia de ontem");
  const std::vector<std::string> rows = f_.screen().dialogRows();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0], "O arquivo RIPROD.DBF j\xA0 existe na pasta de destino.");
  EXPECT_EQ(rows[1], "Deseja substitu\xA1-lo?");
  // Yes to all: replaced without a question (no key is left to answer one).
  EXPECT_TRUE(copy({rt::Value(path("RIPROD.DBF")), rt::Value(path("destino")), rt::Value(true)}).logical());
  EXPECT_EQ(readFile(f_.dir() / "destino" / "RIPROD.DBF"), "dados da tabela");
}

TEST_F(ShellCopiesTest, AMissingSourceGoesToTheErrorHandler) {
  testing::RecordingHandler handler;
  EXPECT_FALSE(copy({rt::Value(path("NADA.DBF")), rt::Value(path("destino"))}).logical());
  ASSERT_EQ(handler.records().size(), 1u);
  EXPECT_EQ(handler.records()[0].osCode, 2);
  EXPECT_EQ(handler.records()[0].operation, "FILECOPY32");
  EXPECT_FALSE(std::filesystem::exists(f_.dir() / "destino" / "NADA.DBF"));
}

// The rows of the snapshot the screen fixture took.
std::vector<std::string> snapshotRows(const ui::testing::ScreenFixture& screen) {
  std::vector<std::string> rows;
  const std::string& text = screen.snapshotText();
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    rows.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return rows;
}

std::string repeated(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

constexpr int kChunks = 10;  // the source is ten copy chunks long

class FileCopyProgressTest : public ShellCopiesTest {
 protected:
  // Each look at the keyboard of the progress bar takes one key: four, then the snapshot key
  // at the fifth (before its bar is drawn), so the snapshot shows the bar after 3 chunks.
  explicit FileCopyProgressTest(std::string keys = "abcd" + std::string(1, kLook)) : ShellCopiesTest(std::move(keys)) {
    writeFile(f_.dir() / "GRANDE.DAT", std::string(kChunks * os::kCopyChunk, 'g'));
    struct utimbuf t {
      1700000000, 1700000000
    };
    ::utime((f_.dir() / "GRANDE.DAT").c_str(), &t);
  }
};

TEST_F(FileCopyProgressTest, TheSimpleProgressWindowShowsTheBarWhileCopying) {
  f_.screen().fillPattern();
  const std::string before = scr::screen().screenText();
  EXPECT_TRUE(copy({rt::Value(path("GRANDE.DAT")), rt::Value(path("destino")), rt::Value(false), rt::Value(true)})
                  .logical());
  EXPECT_EQ(readFile(f_.dir() / "destino" / "GRANDE.DAT"), std::string(kChunks * os::kCopyChunk, 'g'));
  const std::vector<std::string> rows = snapshotRows(f_.screen());
  ASSERT_EQ(rows.size(), 25u);
  // 30 %: 12 of the 40 cells filled. The pattern of the screen stays left and right.
  const std::string left9 = before.substr(9 * 82, 19), right9 = before.substr(9 * 82 + 61, 19);
  const std::string left10 = before.substr(10 * 82, 19), right10 = before.substr(10 * 82 + 61, 19);
  const std::string left11 = before.substr(11 * 82, 19), right11 = before.substr(11 * 82 + 61, 19);
  EXPECT_EQ(rows[9], left9 + "\xDA" + repeated('\xC4', 12) + "Copiando... 30%" + repeated('\xC4', 13) + "\xBF" + right9);
  EXPECT_EQ(rows[10], left10 + "\xB3" + repeated('\xDB', 12) + repeated('\xB0', 28) + "\xB3" + right10);
  EXPECT_EQ(rows[11], left11 + "\xC0" + repeated('\xC4', 40) + "\xD9" + right11);
  EXPECT_EQ(scr::screen().screenText(), before) << "the screen is put back after the copy";
}

class FileCopyCancelTest : public FileCopyProgressTest {
 protected:
  FileCopyCancelTest() : FileCopyProgressTest("a\x1b\r") {}  // Esc at the second look, then "Sim"
};

TEST_F(FileCopyCancelTest, EscCancelsAndTheDestinationStaysAsItWas) {
  testing::RecordingHandler handler;
  writeFile(f_.dir() / "destino" / "GRANDE.DAT", "a copia de ontem");
  EXPECT_FALSE(copy({rt::Value(path("GRANDE.DAT")), rt::Value(path("destino")), rt::Value(true), rt::Value(true)})
                   .logical());
  EXPECT_EQ(readFile(f_.dir() / "destino" / "GRANDE.DAT"), "a copia de ontem");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f_.dir() / "destino"), {}), 1) << "no temporary file left";
  EXPECT_TRUE(handler.records().empty());
}

TEST_F(FileCopyProgressTest, AFailedCopyLeavesNoPartialTarget) {
  writeFile(f_.dir() / "destino" / "GRANDE.DAT", "a copia de ontem");
  // The file-size limit makes the writes fail past 3 chunks, as a full disk does.
  const int code = testsupport::inChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small {3 * os::kCopyChunk, 3 * os::kCopyChunk};
    ::setrlimit(RLIMIT_FSIZE, &small);
    testing::RecordingHandler handler;
    const bool copied =
        copy({rt::Value(path("GRANDE.DAT")), rt::Value(path("destino")), rt::Value(true), rt::Value(true)}).logical();
    return copied ? 1 : handler.records().size() != 1 ? 2 : handler.records()[0].operation != "FILECOPY32" ? 3 : 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(readFile(f_.dir() / "destino" / "GRANDE.DAT"), "a copia de ontem");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f_.dir() / "destino"), {}), 1) << "no temporary file left";
}

std::string zipListing(const std::string& archive) {
  std::string out;
  int rc = testsupport::runTool({"/usr/bin/python3", "-c",
                                 "import sys, zipfile\n"
                                 "z = zipfile.ZipFile(sys.argv[1])\n"
                                 "for i in z.infolist(): print(i.filename, z.read(i).decode())\n",
                                 archive},
                                &out);
  return rc == 0 ? out : "python3 failed: " + out;
}

TEST_F(ShellCopiesTest, WindowsZipFromATextOfPathsOrAList) {
  writeFile(f_.dir() / "destino" / "NOTA.TXT", "nota");
  EXPECT_TRUE(rt::registry()
                  .call("WINDOWS_ZIP", {rt::Value(path("um.zip")), rt::Value(path("RIPROD.DBF") + "; " +
                                                                             path("destino/NOTA.TXT") + ";")})
                  .logical());
  EXPECT_EQ(zipListing(path("um.zip")), "RIPROD.DBF dados da tabela\nNOTA.TXT nota\n");
  EXPECT_TRUE(
      rt::registry().call("WINDOWS_ZIP", {rt::Value(path("dois.zip")), rt::list(path("destino"))}).logical());
  EXPECT_EQ(zipListing(path("dois.zip")), "destino/ \ndestino/NOTA.TXT nota\n");
}

// The same archive as unzip and zipinfo see it: the names, a folder with its files, contents.
TEST_F(ShellCopiesTest, WindowsZipReadByUnzipAndZipinfo) {
  std::filesystem::create_directories(f_.dir() / "destino" / "sub");
  writeFile(f_.dir() / "destino" / "NOTA.TXT", "nota");
  writeFile(f_.dir() / "destino" / "sub" / "Relatório.txt", "linha 1\r\nlinha 2\r\n");
  ASSERT_TRUE(windowsZip(path("tres.zip"), rt::Value(path("riprod.dbf") + ";" + path("destino") + "\\")));
  std::string names;
  ASSERT_EQ(testsupport::runTool({"zipinfo", "-1", path("tres.zip")}, &names), 0) << names;
  EXPECT_EQ(names, "RIPROD.DBF\ndestino/\ndestino/NOTA.TXT\ndestino/sub/\ndestino/sub/Relatório.txt\n");
  std::string text;
  ASSERT_EQ(testsupport::runTool({"unzip", "-p", path("tres.zip"), "destino/sub/Relatório.txt"}, &text), 0) << text;
  EXPECT_EQ(text, "linha 1\r\nlinha 2\r\n");
  ASSERT_EQ(testsupport::runTool({"unzip", "-p", path("tres.zip"), "RIPROD.DBF"}, &text), 0) << text;
  EXPECT_EQ(text, "dados da tabela");
}

TEST_F(ShellCopiesTest, WindowsZipThatCannotBeCreatedIsFalse) {
  testing::RecordingHandler handler;
  EXPECT_FALSE(windowsZip(path("sem-pasta/x.zip"), rt::Value(path("RIPROD.DBF"))));
  EXPECT_TRUE(handler.records().empty());
  // A missing source: the handler hears of it; the empty archive made first is all there is.
  EXPECT_TRUE(windowsZip(path("tres.zip"), rt::Value(path("NADA.DBF"))));
  ASSERT_EQ(handler.records().size(), 1u);
  EXPECT_EQ(handler.records()[0].osCode, 2);
  EXPECT_EQ(readFile(f_.dir() / "tres.zip"), "");
}

}  // namespace
}  // namespace los
