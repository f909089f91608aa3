// FILECOPY32: copies into a folder keeping the name and date, the replace question, the
// progress window and its cancel.
#include "lib/os/shell_copies.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/os/shell_copies_test_support.h"

namespace los {
namespace {

using testing::FileCopyProgressTest;
using testing::kChunks;
using testing::repeated;
using testing::ShellCopiesTest;
using testing::snapshotRows;
using testsupport::readFile;
using testsupport::writeFile;
using ui::testing::kLook;

TEST_F(ShellCopiesTest, IntoAFolderKeepingNameAndDate) {
  // The date checked is the one set on RIPROD.DBF by the fixture; the copy must carry it over.
  EXPECT_TRUE(copy({rt::Value(path("RIPROD.DBF")), rt::Value(path("destino"))}).logical());
  EXPECT_EQ(readFile(f_.dir() / "destino" / "RIPROD.DBF"), "dados da tabela");
  EXPECT_EQ(std::filesystem::last_write_time(f_.dir() / "destino" / "RIPROD.DBF"),
            std::filesystem::last_write_time(f_.dir() / "RIPROD.DBF"));
  // Named in full, the same name: true as well.
  writeFile(f_.dir() / "RIPROD.DBF", "dados novos da tabela");
  // True as well when the full path is given and its name is the source's own; yes to all avoids
  // the question.
  EXPECT_TRUE(copy({rt::Value(path("RIPROD.DBF")), rt::Value(path("destino/RIPROD.DBF")), rt::Value(true)})
                  .logical());
  EXPECT_EQ(readFile(f_.dir() / "destino" / "RIPROD.DBF"), "dados novos da tabela");
}

TEST_F(ShellCopiesTest, AnotherNameCopiesUnderTheSourcesNameAndIsFalse) {
  // False because the comparison looks at OUTRO.DBF, which is never written.
  EXPECT_FALSE(copy({rt::Value(path("RIPROD.DBF")), rt::Value(path("destino/OUTRO.DBF"))}).logical());
  EXPECT_EQ(readFile(f_.dir() / "destino" / "RIPROD.DBF"), "dados da tabela");
  EXPECT_FALSE(std::filesystem::exists(f_.dir() / "destino" / "OUTRO.DBF"));
}

TEST_F(ShellCopiesTest, WithoutADestinationIntoTheCurrentFolder) {
  writeFile(f_.dir() / "destino" / "NOTA.TXT", "nota");
  // With no destination given, the copy goes to the current folder, the fixture's folder.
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
  // False because the file left in place keeps its older content and date.
  EXPECT_FALSE(copy({rt::Value(path("RIPROD.DBF")), rt::Value(path("destino"))}).logical());
  EXPECT_EQ(readFile(f_.dir() / "destino" / "RIPROD.DBF"), "a copia de ontem");
  const std::vector<std::string> rows = f_.screen().dialogRows();
  ASSERT_GE(rows.size(), 2u);
  // The ';' of the message splits the alert into these two rows.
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
  // The missing source's OS code reaches the error handler under the routine's name.
  EXPECT_EQ(handler.records()[0].osCode, 2);
  EXPECT_EQ(handler.records()[0].operation, "FILECOPY32");
  EXPECT_FALSE(std::filesystem::exists(f_.dir() / "destino" / "NADA.DBF"));
}

TEST_F(FileCopyProgressTest, TheSimpleProgressWindowShowsTheBarWhileCopying) {
  // Fills the screen with a pattern, so that the check below can tell the screen was put back.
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
  // 3 of 10 chunks give 30%: 12 + 15 characters of text + 13 = 40 cells.
  EXPECT_EQ(rows[9], left9 + "\xDA" + repeated('\xC4', 12) + "Copiando... 30%" + repeated('\xC4', 13) + "\xBF" + right9);
  // 40 × 30% = 12 filled cells and 28 empty ones.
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
  // A cancel is not a failure, so the error handler hears nothing.
  EXPECT_TRUE(handler.records().empty());
}

}  // namespace
}  // namespace los
