/*
 * Tests the picker line layout and the masks directly, then drives pickFiles and chooseFile with
 * scripted key input through DialogFolderFixture, writing files of known sizes into its folder.
 * Screen checks read the snapshot text row by row at fixed columns of the drawn windows. The last
 * test calls BUSCAARQUIVO by name, with its file types in a variable and a result argument.
 */
#include "lib/file_pickers/file_pickers.h"

#include <gtest/gtest.h>

#include <fstream>

#include "lib/file_pickers/file_lines.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/os/file_facts.h"
#include "platform/os/files.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"

namespace pickers {
namespace {

using ui::testing::DialogFolderFixture;
using ui::testing::kLook;

const std::string kUp = "\x1b[A", kDown = "\x1b[B";

void writeFile(const std::string& path, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  out << std::string(bytes, 'x');
}

TEST(FileLines, Layout) {
  os::DirEntry e;
  e.name = "RIITEM.DBF";
  e.size = 1234567;
  e.modified = {2026, 3, 5, 9, 7, 3};
  std::string line = fileLine(e, false);
  // Columns: blank, name padded to 12, blank, size right-aligned in 15 with dots, blank, date,
  // blank, time, blank, attribute, blank, mark.
  EXPECT_EQ(line, " RIITEM.DBF         1.234.567 05/03/26 09:07:03    ");
  EXPECT_EQ(lineSize(line), 1234567u);
  EXPECT_FALSE(lineSelected(line));
  setLineSelected(line, true);
  EXPECT_EQ(line.back(), '\xFB');
  EXPECT_TRUE(lineSelected(line));
  // The attribute sits at 1 + 12 + 1 + 15 + 1 + 8 + 1 + 8 + 1 = 48, followed by a blank and then
  // the selection mark at 50.
  EXPECT_EQ(fileLine(e, true).substr(48, 3), "R  ");
  EXPECT_EQ(groupedNumber(0, 5), "    0");
  EXPECT_EQ(groupedNumber(1000, 14), "         1.000");
}

TEST(FileLines, Masks) {
  struct Case {
    const char* mask;
    const char* name;
    bool expected;
  } cases[] = {{"*.*", "LEIAME", true},      {"*.DBF", "riitem.dbf", true}, {"*.DBF", "riitem.dbt", false},
               {"RI*.DBF", "RIPROD.DBF", true}, {"RI??.*", "RIAB.TXT", true},  {"RI??.*", "RIABC.TXT", false},
               {"LEIAME.*", "LEIAME", true},  {"*.TXT", "A.TXT.BAK", false}};
  for (const auto& c : cases) EXPECT_EQ(nameMatches(c.mask, c.name), c.expected) << c.mask << " " << c.name;
}

TEST(PickFiles, MarksFilesAndCountsTheirBytes) {
  // Space marks the first line, Down twice and Enter mark the third, Up from the first line
  // wraps to the last; Esc ends.
  DialogFolderFixture d(" " + kDown + kDown + "\r" + kLook + "\x1b");
  writeFile(d.path("a.txt"), 1500);
  writeFile(d.path("b.txt"), 20);
  writeFile(d.path("c.txt"), 3);
  writeFile(d.path("d.dbf"), 7);
  std::vector<std::string> names = pickFiles("*.txt");
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "c.txt"}));
  std::string text = d.screen().snapshotText();
  // Each screen row takes 82 characters of the snapshot, and only the first 80 of them are
  // compared.
  auto row = [&](int n) { return text.substr(static_cast<std::size_t>(n) * 82, 80); };
  EXPECT_EQ(row(4).substr(10, 56), "\xB3 Arquivo          Tamanho       Data     Hora   Selc. \xB3");
  EXPECT_EQ(row(5).substr(10, 56), "\xC3" + std::string(54, '\xC4') + "\xB4");
  EXPECT_EQ(row(6).substr(11, 30), " a.txt                  1.500 ");
  // The list starts at column 11, so a line's mark at offset 50 appears at column 61.
  EXPECT_EQ(row(6).substr(11 + 50, 1), "\xFB");
  EXPECT_EQ(row(7).substr(11 + 50, 1), " ");
  // The marked files are a.txt and c.txt, 1500 + 3 = 1503 bytes; d.dbf does not match the mask.
  EXPECT_EQ(row(20).substr(15, 33), "Bytes Selecionados          1.503");
  // Full paths carry the folder.
  d.screen().backend().feed(" \x1b");
  std::vector<std::string> full = pickFiles("*.txt", true);
  ASSERT_EQ(full.size(), 1u);
  // With no folder in the mask, the prefix is the current folder plus a separator.
  EXPECT_EQ(full[0], os::currentFolder() + "/a.txt");
}

TEST(PickFiles, UpFromTheFirstLineGoesToTheLast) {
  DialogFolderFixture d(kUp + " \x1b");
  writeFile(d.path("a.txt"), 1);
  writeFile(d.path("b.txt"), 1);
  writeFile(d.path("c.txt"), 1);
  EXPECT_EQ(pickFiles("*.txt"), (std::vector<std::string>{"c.txt"}));
}

TEST(PickFiles, AnEmptyFolderGivesNothing) {
  DialogFolderFixture d("\x1b");
  EXPECT_TRUE(pickFiles("*.txt").empty());
}

TEST(ChooseFile, WalksIntoAFolderAndGivesARelativeName) {
  // The list: [..], [sub], then the csv files; Enter on [sub] opens it, Down passes its [..],
  // Enter takes x.csv.
  DialogFolderFixture d(kDown + "\r" + kDown + "\r");
  os::createFolder(d.path("sub"));
  writeFile(d.path("sub/x.csv"), 1);
  writeFile(d.path("top.csv"), 1);
  auto name = chooseFile({{"Planilhas (*.csv)", "*.csv"}});
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(*name, "sub/x.csv");
}

TEST(ChooseFile, TabChangesTheTypeAndEscGivesUp) {
  DialogFolderFixture d(std::string(1, kLook) + "\t" + "\x1b");
  writeFile(d.path("a.csv"), 1);
  writeFile(d.path("b.txt"), 1);
  std::string before = os::currentFolder();
  // The dialog adds an all-files type after the given ones, so Tab moves on to it before Esc gives
  // up. The snapshot shows the csv type, under which b.txt is not listed.
  EXPECT_FALSE(chooseFile({{"Planilhas (*.csv)", "*.csv"}}).has_value());
  EXPECT_EQ(os::currentFolder(), before);
  std::string text = d.screen().snapshotText();
  auto row = [&](int n) { return text.substr(static_cast<std::size_t>(n) * 82, 80); };
  EXPECT_EQ(row(3).substr(8, 64).find("Selecione um arquivo para importar") != std::string::npos, true);
  EXPECT_EQ(rt::rtrim(row(5).substr(9, 62)), "Tipo:  Planilhas (*.csv)");
  EXPECT_EQ(rt::rtrim(row(7).substr(9, 62)), "[..]");
  EXPECT_EQ(rt::rtrim(row(8).substr(9, 62)), "a.csv");
  EXPECT_EQ(rt::rtrim(row(9).substr(9, 62)), "");
}

TEST(ChooseFile, ByNameIntoAResultArgument) {
  // Down passes the [..] entry of the temporary folder to reach dados.csv.
  DialogFolderFixture d(kDown + "\r");
  writeFile(d.path("dados.csv"), 1);
  rt::variables().set("aTipoArquivo", rt::Value::array({rt::Value("Planilhas"), rt::Value("*.csv")}));
  std::vector<rt::Value> args{rt::Value("")};
  // The chosen name goes into the first argument instead of being typed into a field.
  rt::registry().call("BUSCAARQUIVO", std::span<rt::Value>(args));
  EXPECT_EQ(args[0].textOr("?"), "dados.csv");
  rt::variables().erase("aTipoArquivo");
}

}  // namespace
}  // namespace pickers
