// DESKTOPLOG, SHOWDESKTOP and TAMMAXDBT on real note files, memo files and the screen.
#include "lib/os/desktop_notes.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/config/program_run.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/registry.h"
#include "platform/screen/screen.h"
#include "tests/support/temp_dir.h"

namespace los {
namespace {

using testsupport::readFile;
using testsupport::writeFile;

// Each case runs in the fixture's folder, which is where the notes file is read and checked;
// notes() is the running program's note name, its application name plus ".DSK".
class DesktopNotesTest : public ::testing::Test {
 protected:
  std::string notes() const { return cfg::applicationName() + ".DSK"; }
  bool exists(const std::string& name) const { return std::filesystem::exists(folder_.dir() / name); }
  std::string read(const std::string& name) const { return readFile(folder_.dir() / name); }
  // DESKTOPLOG is called through the routine registry with its arguments in this order: key,
  // value, then whether to keep earlier lines.
  rt::Value call(std::vector<rt::Value> args) { return rt::registry().call("DESKTOPLOG", std::move(args)); }

  ui::testing::DialogFolderFixture folder_;
};

TEST_F(DesktopNotesTest, AddReplaceAndRemoveAKey) {
  // Twice with the earlier line dropped: one line.
  for (int i = 0; i < 2; ++i) call({rt::Value("riprod"), rt::Value("  Arquivo grande "), rt::Value(false)});
  EXPECT_EQ(read(notes()), "RIPROD=Arquivo grande\r\n");
  // Kept earlier lines (the default): the key twice.
  call({rt::Value("OUTRA"), rt::Value("um")});
  rt::Value text = call({rt::Value("OUTRA"), rt::Value("dois")});
  EXPECT_EQ(text.text(), "RIPROD=Arquivo grande\r\nOUTRA=um\r\nOUTRA=dois\r\n");
  EXPECT_EQ(read(notes()), text.text());
  // A line whose key begins with the key goes with it.
  call({rt::Value("RIPRODX"), rt::Value("x")});
  EXPECT_EQ(call({rt::Value("RIPROD")}).text(), "OUTRA=um\r\nOUTRA=dois\r\n");
  EXPECT_EQ(read(notes()), "OUTRA=um\r\nOUTRA=dois\r\n");
  // The last note gone: the file goes.
  EXPECT_EQ(call({rt::Value("OUTRA")}).text(), "");
  EXPECT_FALSE(exists(notes()));
  // Removing from no file makes none.
  EXPECT_EQ(call({rt::Value("OUTRA")}).text(), "");
  EXPECT_FALSE(exists(notes()));
}

TEST_F(DesktopNotesTest, ANamedNoteFileAndLinesAsTheyWereWritten) {
  // The file is written with a padded line, a bare LF line ending, and an older RIPROD line. Every
  // kept line is rewritten trimmed and ending in CR LF.
  writeFile(folder_.dir() / "PROG.DSK", "  A=1  \r\nB=2\nRIPROD=velho\r\n");
  // The spaces around " PROG " are trimmed off before the name becomes PROG.DSK.
  std::string text = desktopLog("riprod", std::string("novo"), false, " PROG ");
  EXPECT_EQ(text, "A=1\r\nB=2\r\nRIPROD=novo\r\n");
  EXPECT_EQ(read("PROG.DSK"), text);
  // Naming another file leaves the running program's own notes file uncreated.
  EXPECT_FALSE(exists(notes()));
}

TEST_F(DesktopNotesTest, ShowDesktopWritesTheNotesAboveTheLastTwoRows) {
  writeFile(folder_.dir() / notes(),
            "A=primeira nota\r\nB=\r\nC=segunda=ignorado\r\nsem igual\r\nD=terceira\r\n");
  scr::Screen& s = scr::screen();
  s.clearScreen();
  rt::registry().call("SHOWDESKTOP");
  // A shown row is a space, then the note, then padding to 80 columns.
  auto line = [](const std::string& text) { return rt::padRight(" " + text, 79) + " "; };
  // The last note sits on row 22, just above the bottom two rows. The earlier notes climb from
  // there and the row above them stays blank.
  EXPECT_EQ(s.rowText(22), line("terceira"));
  EXPECT_EQ(s.rowText(21), line("segunda"));
  EXPECT_EQ(s.rowText(20), line("primeira nota"));
  EXPECT_EQ(s.rowText(19), std::string(80, ' '));
  EXPECT_EQ(s.rowText(23), std::string(80, ' '));
}

TEST_F(DesktopNotesTest, MemoWatchAtTheLimitAndOneBytePast) {
  std::filesystem::create_directory(folder_.dir() / "dados");
  const auto memo = folder_.dir() / "dados" / "RIPROD.DBT";
  const std::string table = (folder_.dir() / "dados" / "RIPROD").string();
  // The note key is the table path upper-cased, folder included.
  const std::string key = rt::upper(table);
  writeFile(memo, "");
  auto watch = [&] {
    rt::registry().call("TAMMAXDBT", {rt::Value(table), {}, {}, rt::Value("Arquivo grande")});
  };

  // A memo of exactly kMemoSizeLimit bytes counts as fine. The table's old note is removed, which
  // empties the file and deletes it, and no log is written.
  std::filesystem::resize_file(memo, kMemoSizeLimit);
  writeFile(folder_.dir() / notes(), key + "=antiga\r\n");
  watch();
  EXPECT_FALSE(exists(notes())) << "at the limit the note is removed";
  EXPECT_FALSE(std::filesystem::exists(folder_.dir() / "dados" / "TAMDBT.LOG"));

  // One byte over the limit writes the note and appends an entry to TAMDBT.LOG in the table's own
  // folder.
  std::filesystem::resize_file(memo, kMemoSizeLimit + 1);
  watch();
  EXPECT_EQ(read(notes()), key + "=Arquivo grande\r\n");
  const std::string log = readFile(folder_.dir() / "dados" / "TAMDBT.LOG");
  const std::string entry = "Arquivo       : " + table +
                            ".DBT\r\nTamanho       : 25000001\r\n"
                            "Usuario foi alertado com uma mensagem na tela principal\r\n";
  ASSERT_GE(log.size(), entry.size());
  EXPECT_EQ(log.substr(log.size() - entry.size()), entry);
  // Each entry opens with a rule of 80 underscores followed by CR LF.
  EXPECT_EQ(log.substr(0, 82), std::string(80, '_') + "\r\n");
  // A second watch over the limit replaces the note rather than adding a second one.
  watch();
  EXPECT_EQ(read(notes()), key + "=Arquivo grande\r\n") << "replaced, not added";

  std::filesystem::remove(memo);
  // With no memo file, the watch leaves the existing note untouched.
  watch();
  EXPECT_EQ(read(notes()), key + "=Arquivo grande\r\n") << "without a memo file nothing changes";
}

TEST_F(DesktopNotesTest, ABareTableNameLogsInTheCurrentFolder) {
  // A bare table name makes the log path and the key relative to the current folder, so the key is
  // just "CLIENTE".
  writeFile(folder_.dir() / "CLIENTE.DBT", "");
  std::filesystem::resize_file(folder_.dir() / "CLIENTE.DBT", kMemoSizeLimit + 10);
  watchMemoSize("CLIENTE", std::string("grande"));
  EXPECT_NE(read("TAMDBT.LOG").find("Arquivo       : CLIENTE.DBT\r\nTamanho       : 25000010\r\n"),
            std::string::npos);
  EXPECT_EQ(read(notes()), "CLIENTE=grande\r\n");
}

}  // namespace
}  // namespace los
