// FILECOPY32 and WINDOWS_ZIP on real files; the archives are read back by Python's zipfile.
#include "lib/os/shell_copies.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <filesystem>

#include "lib/os/shell_test_support.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/registry.h"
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
