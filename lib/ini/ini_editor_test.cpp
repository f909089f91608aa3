/*
 * Drives `editIni` and `findInEditor` through the `Editor` fixture, which feeds a scripted key
 * sequence to the screen. Each test checks the file written back, its permissions, the frame and
 * messages in the snapshot taken at kLook, and that the screen and key bindings are put back
 * afterwards.
 */
#include "lib/ini/ini_editor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/keys.h"
#include "platform/screen/screen.h"
#include "tests/support/temp_dir.h"

namespace ini {
namespace {

using testsupport::readFile;
using testsupport::writeFile;
using ui::testing::kLook;

// Input sequences for the keys their names give, typed into the scripted key stream.
const std::string kF3 = "\x1bOR", kF10 = "\x1b[21~", kCtrlW = "\x17", kEsc = "\x1b", kIns = "\x1b[2~";

class Editor : public ui::testing::DialogFolderFixture {
 public:
  explicit Editor(std::string keys) : DialogFolderFixture(std::move(keys)) {
    rt::variables().clear();
    // With insert off, a typed "X" replaces the character under the cursor, so "CA=1" becomes
    // "XA=1".
    rt::settings().reset();  // SET INSERT off: typing overwrites
  }
  ~Editor() {
    rt::variables().clear();
    rt::settings().reset();
  }
  void write(const std::string& name, const std::string& bytes) { writeFile(dir() / name, bytes); }
  std::string read(const std::string& name) { return readFile(dir() / name); }
  // Row r of the screen when kLook was pressed.
  std::string shown(int r) const { return screen().snapshotText().substr(static_cast<std::size_t>(r) * 82, 80); }
};

std::string frameRow(const std::string& inside) {
  // The frame's 76 inside columns between its sides, then columns 78 and 79 to the right of the
  // frame as two spaces.
  return "│"_cp850.str() + rt::padRight(inside, 76) + "│"_cp850.str() + "  ";
}

TEST(EditIni, CtrlWWritesTheEditKeepingThePermissions) {
  Editor e("X" + std::string(1, kLook) + kCtrlW);
  e.write("SISTEMA.INI", "CA=1\r\nCB=2\r\n");
  // The mode is set before and checked after, to show that writing back keeps it.
  std::filesystem::permissions(e.dir() / "SISTEMA.INI", std::filesystem::perms(0640));
  const std::string before = scr::screen().screenText();
  editIni("SISTEMA.INI");
  EXPECT_EQ(e.read("SISTEMA.INI"), "XA=1\r\nCB=2\r\n");
  struct stat st {};
  ASSERT_EQ(::stat((e.dir() / "SISTEMA.INI").string().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // The window from row 4 to 20 and column 0 to 77 titled with the full name; the text inside.
  const std::string title = e.path("SISTEMA.INI");
  // Corners sit at columns 0 and 77 and the loop fills the 76 cells between them. The title is
  // then centred: a 40-character title starts at (77 - 40) / 2 = 18.
  std::string top = "┌"_cp850.str() + std::string(76 * 1, '\0') + "┐"_cp850.str() + "  ";
  for (int c = 1; c <= 76; ++c) top[static_cast<std::size_t>(c)] = '\xC4';
  top.replace(static_cast<std::size_t>((77 - static_cast<int>(title.size())) / 2), title.size(), title);
  EXPECT_EQ(e.shown(4), top);
  EXPECT_EQ(e.shown(5), frameRow("XA=1"));
  EXPECT_EQ(e.shown(6), frameRow("CB=2"));
  EXPECT_EQ(e.shown(7), frameRow(""));
  // Row 24 is the message line of the 25-row test screen.
  EXPECT_EQ(e.shown(24), rt::padRight("[ESC]=Sai, [CTRL+W]=Grava, [F3]=Procura", 80));
  EXPECT_EQ(scr::screen().screenText(), before);  // the screen is put back
  // F3 was unbound before the call, so its binding is nil again.
  EXPECT_TRUE(scr::screen().getKey(kFindKey).isNil());
}

TEST(EditIni, EscWritesTheTextAsItWasWithAFinalLineEnd) {
  Editor e("X" + kEsc + "S");
  e.write("SISTEMA.INI", "CA=1\r\nCB=2");
  editIni("SISTEMA.INI");
  // The original "CA=1\r\nCB=2" comes back with a final line end added, even though "X" was typed.
  EXPECT_EQ(e.read("SISTEMA.INI"), "CA=1\r\nCB=2\r\n");
}

TEST(EditIni, OnlyShownWhenEditingIsNotAllowed) {
  Editor e(std::string(1, kLook) + "X" + kEsc);
  e.write("SISTEMA.INI", "CA=1");
  // Not editable: the typed "X" is never written, and the message has two spaces where
  // "[CTRL+W]=Grava," would be.
  editIni("SISTEMA.INI", false);
  EXPECT_EQ(e.read("SISTEMA.INI"), "CA=1");
  EXPECT_EQ(e.shown(24), rt::padRight("[ESC]=Sai,  [F3]=Procura", 80));
  EXPECT_EQ(e.shown(5), frameRow("CA=1"));
}

TEST(EditIni, AMissingFileIsNotCreatedEmpty) {
  Editor e(kEsc);
  // Esc on a file that does not exist leaves an empty text, and nothing is written.
  editIni("NOVO.INI");
  EXPECT_FALSE(std::filesystem::exists(e.dir() / "NOVO.INI"));
}

TEST(FindStr, F3MovesTheCursorToEachLineThatHoldsTheText) {
  std::string keys = kF3 + "porta\r" + "#" +             // first hit: line 2
                     kF3 + "\r" + "#" +                  // the same text again: line 4
                     kF3 + "\r" + kLook + "\r" +         // no more: the message, then from the top
                     kF3 + "\r" + "*" +                  // line 2 again
                     kF3 + "naoexiste\r" + kLook + "\r" + kCtrlW;
  Editor e(keys);
  e.write("SISTEMA.INI", "[GERAL]\r\nCPORTA=LPT1\r\nNSETYEAR=1950\r\ncporta2=com1\r\n");
  editIni("SISTEMA.INI");
  EXPECT_EQ(e.read("SISTEMA.INI"), "[GERAL]\r\n*PORTA=LPT1\r\nNSETYEAR=1950\r\n#porta2=com1\r\n");
}

TEST(FindStr, TheMessagesOfASearchWithoutHits) {
  struct Case {
    std::string keys;
    std::string message;  // the alert's message and button rows, frame included
    std::string button;
  };
  const Case cases[] = {
      {kF3 + "porta\r" + kF3 + "\r" + kLook + "\r" + kEsc, "│ Nenhuma outra ocorrência encontrada ! │"_cp850.str(),
       "│                  Ok                   │"_cp850.str()},
      {kF3 + "naoexiste\r" + kLook + "\r" + kEsc, "│ Ocorrência não encontrada ! │"_cp850.str(),
       "│             Ok              │"_cp850.str()},
  };
  for (const Case& c : cases) {
    Editor e(c.keys);
    e.write("SISTEMA.INI", "CPORTA=LPT1\r\n");
    editIni("SISTEMA.INI");
    // The snapshot was taken at kLook, while the alert was on screen.
    const std::string& seen = e.screen().snapshotText();
    EXPECT_NE(seen.find(c.message), std::string::npos) << c.keys;
    EXPECT_NE(seen.find(c.button), std::string::npos) << c.keys;
  }
}

TEST(FindStr, LooksInTheTextAsItWasWhenTheEditorOpened) {
  // The new line typed above the hit does not count: the cursor goes to the old line 2.
  Editor e(kIns + "NOVA\r" + kF3 + "porta\r" + "#" + kCtrlW);
  e.write("SISTEMA.INI", "CA=1\r\nCPORTA=LPT1\r\n");
  editIni("SISTEMA.INI");
  EXPECT_EQ(e.read("SISTEMA.INI"), "NOVA\r\n#CA=1\r\nCPORTA=LPT1\r\n");
}

TEST(FindStr, OutsideAnEditorDoesNothing) {
  Editor e("");
  findInEditor();
  // A blank 80-by-25 screen: nothing was drawn and no input window opened.
  EXPECT_EQ(scr::screen().screenText(), std::string(80, ' ') + "\r\n" + [] {
    std::string rest;
    for (int r = 1; r < 25; ++r) rest += std::string(80, ' ') + "\r\n";
    return rest;
  }());
}

TEST(EditIni, AltIOpensTheRememberedValuesFileInANestedEditor) {
  // F10 (the test's own key) presses Alt+I inside the editor.
  Editor e(kF10 + "Z" + kCtrlW + kEsc);
  scr::screen().bindKey(scr::key::f(10), [](int) { scr::screen().pushKey(279); });
  e.write("SISTEMA.INI", "CA=1\r\n");
  e.write("COOKIE.SYS", "PORTA=LPT1\r\n");
  // Binding Alt+I (279) beforehand checks that the editor puts the program's own binding back.
  scr::screen().setKey(279, rt::Value("LERCORES"));  // what the program had bound
  editIni("SISTEMA.INI");
  // "Z" went into the nested editor and Ctrl+W saved it there; the outer Esc rewrote SISTEMA.INI
  // unchanged.
  EXPECT_EQ(e.read("COOKIE.SYS"), "ZORTA=LPT1\r\n");
  EXPECT_EQ(e.read("SISTEMA.INI"), "CA=1\r\n");
  EXPECT_EQ(scr::screen().getKey(279).textOr(""), "LERCORES");
}

TEST(EditIni, AltIDoesNothingInTheRememberedValuesFileItself) {
  Editor e(kF10 + "Z" + kCtrlW);
  scr::screen().bindKey(scr::key::f(10), [](int) { scr::screen().pushKey(279); });
  e.write("COOKIE.SYS", "PORTA=LPT1\r\n");
  editIni("COOKIE.SYS");
  EXPECT_EQ(e.read("COOKIE.SYS"), "ZORTA=LPT1\r\n");
}

}  // namespace
}  // namespace ini
