// TXTTRAN and _TXTDBF called by name.
#include "lib/transfer/text_files.h"

#include <gtest/gtest.h>

#include "lib/transfer/transfer_test_support.h"
#include "platform/runtime/cp850_literal.h"

namespace transfer {
namespace {

namespace fs = std::filesystem;

rt::Value call(const char* name, std::vector<rt::Value> args = {}) {
  return rt::registry().call(name, std::move(args));
}

class TextFiles : public testing::TransferFolder {};

TEST_F(TextFiles, LineEndsTranslatedIntoACopyBeside) {
  screen();
  fs::create_directory(dir / "in");
  // The expected copy follows from this input: the first pair is kept, the lone LF after "dois"
  // and the lone CR after "tr" become blanks, the two pairs stay, and the final CR becomes a
  // blank.
  write("in/a.csv", "um\r\ndois\ntr\rês\r\n\r\nfim\r");
  const std::string copy = call("TXTTRAN", {rt::Value((dir / "in" / "a.csv").string())}).text();
  EXPECT_EQ(fs::path(copy).parent_path(), dir / "in");
  EXPECT_EQ(fs::path(copy).extension(), ".TXT");
  EXPECT_EQ(testsupport::readFile(copy), "um\r\ndois tr ês\r\n\r\nfim ");
  EXPECT_EQ(testsupport::readFile(dir / "in" / "a.csv"), "um\r\ndois\ntr\rês\r\n\r\nfim\r")
      << "the file itself unchanged";
}

TEST_F(TextFiles, MissingFileKeepsItsNameAfterTheAlert) {
  // The keys fed to the screen capture the alert's dialog and then dismiss it with Enter, so the
  // call can return.
  auto& s = screen(std::string(1, static_cast<char>(ui::testing::kSnapshotKey)) + "\r");
  EXPECT_EQ(call("TXTTRAN", {rt::Value("nada.txt")}).text(), "nada.txt");
  std::vector<std::string> rows = s.dialogRows();
  ASSERT_GE(rows.size(), 3u);
  // The alert's semicolons split the text into dialog rows, and the last row shows the code the OS
  // gave for the missing file.
  EXPECT_EQ(
      std::vector<std::string>(rows.begin(), rows.begin() + 3),
      (std::vector<std::string>{"Não foi possível abrir o arquivo"_cp850.str(), "nada.txt", "dos error 2"}));
}

TEST_F(TextFiles, OneRecordPerLine) {
  screen();
  write("t.txt", "primeira\nsegunda linha longa\n\nçã\n");
  const std::string alias = call("_TXTDBF", {rt::Value("t.txt"), rt::Value(10), rt::Value(true)}).text();
  ASSERT_FALSE(alias.empty());
  ts::WorkArea* a = ts::store().currentArea();
  EXPECT_EQ(ts::store().alias(), alias);
  EXPECT_EQ(a->structure(), (ts::TableStructure{{"TEXTO", 'C', 10, 0}}));
  EXPECT_EQ(a->recNo(), 1u);
  std::vector<std::string> texts;
  for (; !a->eof(); a->skip(1)) texts.push_back(a->fieldGet(1).text());
  // With width 10 and an empty record first, the 19-character line runs on into a second record,
  // the empty line gives a blank record, and "çã" decodes to code page 850 bytes 87 and C6, all
  // padded with blanks.
  EXPECT_EQ(texts, (std::vector<std::string>{"          ", "primeira  ", "segunda li", "nha longa ",
                                             "          ", "\x87\xC6        "}));
  EXPECT_TRUE(handler.records.empty());
}

}  // namespace
}  // namespace transfer
