/*
 * Tests the column file code in memory and on disk. It covers title-casing headings and the
 * default file name per alias, parsing text and writing it back, and the line and reason given for
 * damaged text. It also covers saveColumn adding, moving and removing sections until the file
 * disappears, and leaving a damaged file untouched while it shows the alert.
 */
#include "lib/table_editor/column_file.h"

#include <gtest/gtest.h>

#include "lib/table_editor/editor_test_support.h"
#include "platform/os/files.h"
#include "platform/runtime/cp850_literal.h"

namespace tabedit {
namespace {

using testing::fileBytes;

// Leading and doubled blanks are kept, because only the letters change case, and an empty heading
// stays empty.
TEST(ColumnFileNames, HeadingsInTitleCaseAndOneFilePerTableButTemporaryOnes) {
  struct Case {
    const char* heading;
    const char* titled;
  } cases[] = {{"DIFERENCA FOB", "Diferenca Fob"},  {"peso.unit x", "Peso.Unit X"},
               {"  dois  espacos", "  Dois  Espacos"}, {"QTDE*2", "Qtde*2"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(titleCase(c.heading), c.titled) << c.heading;
  EXPECT_EQ(defaultColumnFile("RIITEM"), "TBRIITEM.SYS");
  EXPECT_EQ(defaultColumnFile("TMP0001"), "");
  // The TM test ignores case.
  EXPECT_EQ(defaultColumnFile("tm1"), "");
  EXPECT_EQ(defaultColumnFile(""), "");
}

TEST(ColumnFileText, ReadsWhatItWritesAndToleratesBareLineEndsAndNotes) {
  // The text mixes bare LF and CR LF lines, a note, a blank line and blanks around '='. The output
  // keeps each section's key order (CAMPO before ORDEM in Dif), drops the note and ends every line
  // with CR LF.
  ColumnFileRead r = parseColumnFile("; colunas\n[Peso Total]\nORDEM = 3\nCAMPO=PESOTOT\n\n[Dif]\r\nCAMPO=A-B\r\nORDEM=1\r\n");
  ASSERT_FALSE(r.damaged) << r.reason;
  ASSERT_EQ(r.content.sections.size(), 2u);
  EXPECT_EQ(r.content.sections[0].name, "Peso Total");
  EXPECT_EQ(r.content.sections[0].get("ORDEM"), "3");
  EXPECT_EQ(r.content.sections[0].get("ordem"), std::nullopt);  // keys are compared as written
  EXPECT_EQ(columnFileText(r.content),
            "[Peso Total]\r\nORDEM=3\r\nCAMPO=PESOTOT\r\n\r\n[Dif]\r\nCAMPO=A-B\r\nORDEM=1\r\n\r\n");
}

TEST(ColumnFileText, DamagedFilesAreToldByLineAndReason) {
  struct Case {
    std::string text;
    int line;
  } cases[] = {{"ORDEM=1\r\n", 1},
               {"[A]\r\nORDEM=1\r\nlixo sem igual\r\n", 3},
               {"[A\r\nORDEM=1\r\n", 1},
               {"[]\r\n", 1},
               {"[A]\r\n[A]\r\n", 2},
               {std::string("[A]\r\nCAMPO=X\0Y\r\n", 15), 0}};
  for (const auto& c : cases) {
    ColumnFileRead r = parseColumnFile(c.text);
    EXPECT_TRUE(r.damaged) << c.text;
    EXPECT_EQ(r.badLine, c.line) << c.text;
    // A damaged read never keeps the sections parsed before the bad line.
    EXPECT_TRUE(r.content.empty()) << c.text;
  }
}

// ItemFolder makes the test run inside a fresh temporary folder.
class ColumnFileOnDisk : public testing::ItemFolder {};

TEST_F(ColumnFileOnDisk, TbsaveAddsMovesAndRemovesSectionsAndRemovesAnEmptyFile) {
  const std::string file = path("TBRIITEM.SYS");
  EXPECT_TRUE(saveColumn(file, "PESO TOTAL", std::string("PESOTOT"), 3));
  EXPECT_EQ(fileBytes(file), "[Peso Total]\r\nORDEM=3\r\nCAMPO=PESOTOT\r\n\r\n");
  // The second column is appended after the first. The blanks inside the expression are kept,
  // because only its ends are trimmed.
  EXPECT_TRUE(saveColumn(file, "dif fob", std::string("_RetDif( Qtde, FobUnit, FobTot )"), 1));
  EXPECT_EQ(fileBytes(file),
            "[Peso Total]\r\nORDEM=3\r\nCAMPO=PESOTOT\r\n\r\n[Dif Fob]\r\nORDEM=1\r\nCAMPO=_RetDif( Qtde, FobUnit, FobTot )\r\n\r\n");
  // A position alone moves a column that has a section, and nothing else.
  EXPECT_TRUE(saveColumn(file, "Peso Total", std::nullopt, 4));
  // "Item" has no section and no expression, so nothing is added and the file stays as it was.
  EXPECT_TRUE(saveColumn(file, "Item", std::nullopt, 2));
  EXPECT_EQ(fileBytes(file),
            "[Peso Total]\r\nORDEM=4\r\nCAMPO=PESOTOT\r\n\r\n[Dif Fob]\r\nORDEM=1\r\nCAMPO=_RetDif( Qtde, FobUnit, FobTot )\r\n\r\n");
  // The heading is title-cased before the lookup, so "PESO TOTAL" removes the "Peso Total"
  // section.
  EXPECT_TRUE(saveColumn(file, "PESO TOTAL", std::nullopt, std::nullopt));
  EXPECT_EQ(fileBytes(file), "[Dif Fob]\r\nORDEM=1\r\nCAMPO=_RetDif( Qtde, FobUnit, FobTot )\r\n\r\n");
  // Removing the last section leaves an empty content, so the file itself is removed.
  EXPECT_TRUE(saveColumn(file, "Dif Fob", std::nullopt, std::nullopt));
  EXPECT_FALSE(os::exists(file));
}

TEST_F(ColumnFileOnDisk, ADamagedFileIsReportedAndNeverWrittenOver) {
  const std::string file = "TBRIITEM.SYS";
  const std::string damaged = "[Peso]\r\nORDEM=2\r\n\x01\x02 lixo\r\n";
  { std::ofstream(file, std::ios::binary) << damaged; }
  // The look key takes a snapshot of the alert, and the carriage return then closes it.
  ui::testing::ScreenFixture screen(std::string(1, ui::testing::kLook) + "\r");
  screen.snapshotOnKey();
  EXPECT_FALSE(saveColumn(file, "Peso", std::string("PESO"), 5));
  EXPECT_EQ(fileBytes(file), damaged);
  // The message is split at its ';' characters into the dialog rows, followed by a blank row and
  // the button.
  EXPECT_EQ(screen.dialogRows(),
            (std::vector<std::string>{"Arquivo de colunas TBRIITEM.SYS danificado", "(linha 3: linha sem chave=valor)",
                                      "As colunas dele não foram usadas nem alteradas."_cp850.str(), "", "Ok"}))
      << screen.snapshotText();
}

}  // namespace
}  // namespace tabedit
