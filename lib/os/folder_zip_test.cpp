// WINDOWS_ZIP: archives read back by Python's zipfile, unzip and zipinfo.
#include "lib/os/folder_zip.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/os/shell_copies_test_support.h"
#include "tests/support/child_process.h"

namespace los {
namespace {

using testing::ShellCopiesTest;
using testsupport::readFile;
using testsupport::writeFile;

// Each entry prints as its name, one blank, then its content; a tool failure is returned as text
// so the comparison shows it.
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

// The blank after ";" is trimmed and the empty piece after the last ";" is skipped; files go in
// under their base names, so NOTA.TXT has no folder prefix.
TEST_F(ShellCopiesTest, WindowsZipFromATextOfPathsOrAList) {
  writeFile(f_.dir() / "destino" / "NOTA.TXT", "nota");
  EXPECT_TRUE(rt::registry()
                  .call("WINDOWS_ZIP", {rt::Value(path("um.zip")), rt::Value(path("RIPROD.DBF") + "; " +
                                                                             path("destino/NOTA.TXT") + ";")})
                  .logical());
  EXPECT_EQ(zipListing(path("um.zip")), "RIPROD.DBF dados da tabela\nNOTA.TXT nota\n");
  EXPECT_TRUE(
      rt::registry().call("WINDOWS_ZIP", {rt::Value(path("dois.zip")), rt::list(path("destino"))}).logical());
  // A folder in the list adds its own entry "destino/" with no content, hence the blank, followed
  // by its files under its name.
  EXPECT_EQ(zipListing(path("dois.zip")), "destino/ \ndestino/NOTA.TXT nota\n");
}

// The same archive as unzip and zipinfo see it: the names, a folder with its files, contents.
TEST_F(ShellCopiesTest, WindowsZipReadByUnzipAndZipinfo) {
  std::filesystem::create_directories(f_.dir() / "destino" / "sub");
  writeFile(f_.dir() / "destino" / "NOTA.TXT", "nota");
  writeFile(f_.dir() / "destino" / "sub" / "Relatório.txt", "linha 1\r\nlinha 2\r\n");
  // The lower-case "riprod.dbf" and the folder written with a trailing backslash still go in as
  // RIPROD.DBF and destino/.
  ASSERT_TRUE(windowsZip(path("tres.zip"), rt::Value(path("riprod.dbf") + ";" + path("destino") + "\\")));
  std::string names;
  ASSERT_EQ(testsupport::runTool({"zipinfo", "-1", path("tres.zip")}, &names), 0) << names;
  // Every sub-folder has its own entry, and the accented name is kept whole.
  EXPECT_EQ(names, "RIPROD.DBF\ndestino/\ndestino/NOTA.TXT\ndestino/sub/\ndestino/sub/Relatório.txt\n");
  std::string text;
  ASSERT_EQ(testsupport::runTool({"unzip", "-p", path("tres.zip"), "destino/sub/Relatório.txt"}, &text), 0)
      << text;
  // The content comes back byte for byte, CR LF line ends included.
  EXPECT_EQ(text, "linha 1\r\nlinha 2\r\n");
  ASSERT_EQ(testsupport::runTool({"unzip", "-p", path("tres.zip"), "RIPROD.DBF"}, &text), 0) << text;
  EXPECT_EQ(text, "dados da tabela");
}

TEST_F(ShellCopiesTest, WindowsZipThatCannotBeCreatedIsFalse) {
  testing::RecordingHandler handler;
  // Creation fails in a missing folder, so the routine returns false before writing and the
  // handler hears nothing.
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
