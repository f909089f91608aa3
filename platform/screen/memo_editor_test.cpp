/*
 * Drives editMemo and MEMOEDIT on a MemoryBackend screen. Each test feeds terminal key sequences,
 * can bind F2 to snapshot screen rows while the editor runs, and checks the returned text and
 * flags, the screen, and the user routine's calls. The fixture installs a fresh backend and resets
 * the settings; tests that run more than one edit call SetUp() again between runs.
 */
#include "platform/screen/memo_editor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"

namespace scr {
namespace {

// Terminal byte sequences fed to the backend, each read back as one key; F2, F3 and F10 serve as
// keys the editor itself does not handle.
const std::string kEnter = "\r", kEsc = "\x1b", kUp = "\x1b[A", kDown = "\x1b[B", kRight = "\x1b[C",
                  kLeft = "\x1b[D", kHomeK = "\x1b[H", kEndK = "\x1b[F", kInsK = "\x1b[2~", kDelK = "\x1b[3~",
                  kPgUpK = "\x1b[5~", kPgDnK = "\x1b[6~", kBs = "\x7f", kCtrlYK = "\x19", kTabK = "\t",
                  kCtrlWK = "\x17", kCtrlPgUpK = "\x1b[5;5~", kCtrlPgDnK = "\x1b[6;5~", kCtrlHomeK = "\x1b[1;5H",
                  kF2 = "\x1bOQ", kF3 = "\x1bOR", kF10 = "\x1b[21~";

struct MemoTest : ::testing::Test {
  MemoryBackend* mem = nullptr;
  void SetUp() override {
    // mem is a raw pointer to the backend owned by screen(), valid only until the next reset.
    auto b = std::make_unique<MemoryBackend>();
    mem = b.get();
    screen().reset(std::move(b));
    // Resets the settings so insert mode starts off; the "overwrite" case depends on that.
    rt::settings().reset();
  }
  void TearDown() override {
    screen().reset(std::make_unique<MemoryBackend>());
    rt::settings().reset();
  }
  // The editor of the tests: rows 2 to 5, columns 5 to 14 (4 rows of 10 columns).
  static MemoEdit window(std::string text) {
    MemoEdit e;
    e.text = std::move(text);
    e.top = 2, e.left = 5, e.bottom = 5, e.right = 14;
    return e;
  }
  static std::string rowWith(int col, const std::string& text) {
    // An expected 80-column screen row with `text` starting at column `col`.
    return rt::padRight(std::string(static_cast<std::size_t>(col), ' ') + text, 80);
  }
  std::vector<std::string> rows(int from, int to) const {
    std::vector<std::string> out;
    // Rows from..to inclusive, taken as whole screen rows.
    for (int r = from; r <= to; ++r) out.push_back(screen().rowText(r));
    return out;
  }
};

TEST_F(MemoTest, EditsAndSavesWithCtrlW) {
  struct Case {
    const char* name;
    std::string text;
    std::string keys;
    std::string result;
  } cases[] = {
      {"overwrite", "abc", "X" + kCtrlWK, "Xbc"},
      {"insert toggled", "abc", kInsK + "X" + kCtrlWK, "Xabc"},
      {"typing at the end appends", "ab", kEndK + "cd" + kCtrlWK, "abcd"},
      {"Enter breaks the line when inserting", "abcdef", kInsK + kRight + kRight + kRight + kEnter + kCtrlWK, "abc\r\ndef"},
      {"Enter goes to the next line when overwriting", "ab\r\ncd", kEnter + "X" + kCtrlWK, "ab\r\nXd"},
      {"Enter on the last line adds one", "ab", kEnter + "X" + kCtrlWK, "ab\r\nX"},
      {"BackSpace joins with the line above", "ab\r\ncd", kDown + kBs + kCtrlWK, "abcd"},
      {"BackSpace deletes left", "abc", kEndK + kBs + kCtrlWK, "ab"},
      {"Del deletes under the cursor", "abc", kDelK + kCtrlWK, "bc"},
      {"Del at the end joins the next line", "ab\r\ncd", kEndK + kDelK + kCtrlWK, "abcd"},
      {"Ctrl+Y deletes the line", "um\r\ndois\r\ntres", kDown + kCtrlYK + kCtrlWK, "um\r\ntres"},
      {"Ctrl+Y on the only line empties it", "um", kCtrlYK + kCtrlWK, ""},
      {"Tab inserts blanks to the next stop", "ab", kEndK + kTabK + "x" + kCtrlWK, "ab  x"},
      {"Up and Down keep the column", "abcd\r\nx\r\nefgh", kEndK + kDown + kDown + "Z" + kUp + kUp + "Y" + kCtrlWK,
       "abcdY\r\nx\r\nefghZ"},
      {"Ctrl+PgDn and Ctrl+PgUp", "ab\r\ncd", kCtrlPgDnK + "E" + kCtrlPgUpK + "S" + kCtrlWK, "Sb\r\ncdE"},
      {"accented characters", "", "ação"_cp850.str() + kCtrlWK, "ação"_cp850.str()},
      {"soft breaks are dropped, hard ones kept", "um \x8D\ndois\r\ntres", kCtrlWK, "um dois\r\ntres"},
      {"tabs become blanks", "a\tb", kCtrlWK, "a   b"},
      {"Esc unchanged gives the text as it was", "a\tb", kEsc, "a\tb"},
  };
  // Calling SetUp() per case gives each case its own key queue and an unset insert mode, since
  // some cases toggle it with Ins.
  for (const auto& c : cases) {
    SetUp();
    mem->feed(c.keys);
    MemoResult r = editMemo(window(c.text));
    EXPECT_EQ(r.text, c.result) << c.name;
    // No keys left over shows that the edit ended on the case's last key and not earlier.
    EXPECT_EQ(screen().nextKey(), 0) << c.name << ": keys left over";
  }
}

TEST_F(MemoTest, WrapsWordsToTheWindowAndScrolls) {
  // F2 is bound, so the screen runs the lambda when F2 arrives and the editor never acts on it.
  // Ctrl+PgDn moves to "Roma", the fifth shown row, so the window scrolls down by one.
  mem->feed(kF2 + kCtrlPgDnK + kF2 + kCtrlWK);
  std::vector<std::vector<std::string>> looks;
  screen().bindKey(key::f(2), [&](int) { looks.push_back(rows(2, 5)); });
  MemoResult r = editMemo(window("O rato roeu a roupa do rei de Roma"));
  EXPECT_TRUE(r.saved);
  // Moving and then saving does not mark the text changed.
  EXPECT_FALSE(r.changed);
  EXPECT_EQ(r.text, "O rato roeu a roupa do rei de Roma");
  ASSERT_EQ(looks.size(), 2u);
  EXPECT_EQ(looks[0], (std::vector<std::string>{rowWith(5, "O rato"), rowWith(5, "roeu a"), rowWith(5, "roupa do"),
                                                rowWith(5, "rei de")}));
  EXPECT_EQ(looks[1], (std::vector<std::string>{rowWith(5, "roeu a"), rowWith(5, "roupa do"), rowWith(5, "rei de"),
                                                rowWith(5, "Roma")}));
}

TEST_F(MemoTest, TypingRewrapsAndAWordLongerThanARowIsCut) {
  mem->feed(kInsK + "xx" + kF2 + kCtrlWK);
  std::vector<std::string> look;
  screen().bindKey(key::f(2), [&](int) { look = rows(2, 5); });
  // With insert on, "xx" makes a 20-character line with no blank in its first 10 characters, so
  // the first row is cut at 10 and the rest fits on one row.
  MemoResult r = editMemo(window("abcdefghijklmno pq"));
  EXPECT_EQ(r.text, "xxabcdefghijklmno pq");
  EXPECT_EQ(look, (std::vector<std::string>{rowWith(5, "xxabcdefgh"), rowWith(5, "ijklmno pq"), rowWith(5, ""),
                                            rowWith(5, "")}));
  // After "xx" the offset is 2, which puts the cursor at window column 5 + 2 = 7 on the first row.
  EXPECT_EQ(screen().row(), 2);
  EXPECT_EQ(screen().col(), 7);
}

TEST_F(MemoTest, PagesAndWideLinesScroll) {
  std::string text;
  for (int i = 1; i <= 12; ++i) text += (i > 1 ? "\r\n" : "") + ("linha " + std::to_string(i));
  // Each PgDn moves the cursor four rows and scrolls top_ by four; PgUp brings top_ back to linha
  // 5, and Ctrl+Home puts the cursor at column 0 of that row.
  mem->feed(kPgDnK + kF2 + kPgDnK + kF2 + kPgUpK + kCtrlHomeK + "X" + kCtrlWK);
  std::vector<std::vector<std::string>> looks;
  screen().bindKey(key::f(2), [&](int) { looks.push_back(rows(2, 5)); });
  MemoResult r = editMemo(window(text));
  ASSERT_EQ(looks.size(), 2u);
  EXPECT_EQ(looks[0], (std::vector<std::string>{rowWith(5, "linha 5"), rowWith(5, "linha 6"), rowWith(5, "linha 7"),
                                                rowWith(5, "linha 8")}));
  EXPECT_EQ(looks[1], (std::vector<std::string>{rowWith(5, "linha 9"), rowWith(5, "linha 10"), rowWith(5, "linha 11"),
                                                rowWith(5, "linha 12")}));
  EXPECT_NE(r.text.find("Xinha 5"), std::string::npos) << r.text;  // PgUp showed 5 to 8; Ctrl+Home took 5

  SetUp();
  MemoEdit wide = window("0123456789abcdefghijKLMNO\r\nz");
  // A line width of 40 keeps the 25-character line on one row, wider than the 10-column window.
  wide.lineWidth = 40;
  // End puts the cursor at 25 and scrolls 16 columns, so the line shows from 'g' and "z" shows
  // empty; Home scrolls back to column 0.
  mem->feed(kEndK + kF2 + kHomeK + kF2 + kCtrlWK);
  looks.clear();
  screen().bindKey(key::f(2), [&](int) { looks.push_back({screen().rowText(2), screen().rowText(3)}); });
  editMemo(wide);
  ASSERT_EQ(looks.size(), 2u);
  EXPECT_EQ(looks[0], (std::vector<std::string>{rowWith(5, "ghijKLMNO"), rowWith(5, "")}));
  EXPECT_EQ(looks[1], (std::vector<std::string>{rowWith(5, "0123456789"), rowWith(5, "z")}));
}

TEST_F(MemoTest, EscAsksBeforeDroppingChanges) {
  std::string during;
  screen().bindKey(key::f(2), [&](int) { during = screen().screenText(); });
  // First Esc: "Não" keeps editing; second Esc: "Sim" drops the change.
  mem->feed("X" + kEsc + kF2 + kRight + kEnter + "Y" + kEsc + kEnter);
  // X overwrites 'a', so Esc asks. Right then Enter picks the second button and editing continues;
  // after Y, Esc then Enter takes the first button and the edit ends unsaved.
  MemoResult r = editMemo(window("abc"));
  EXPECT_FALSE(r.saved);
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(r.text, "abc");
  // The dialog text is compared in CP850, together with its box sides.
  std::string question = "│ Abandona as alterações ? │"_cp850.str();
  std::string title = "\xB3 " + rt::padCentre("Atenção !"_cp850.str(), 24) + " \xB3";
  auto at = during.find(question);
  ASSERT_NE(at, std::string::npos) << during;
  EXPECT_EQ(during.substr(at - 82, title.size()), title) << during;  // the row above, same columns
  EXPECT_EQ(screen().nextKey(), 0);
}

TEST_F(MemoTest, ReadOnlyMovesButDoesNotEdit) {
  MemoEdit e = window("abc\r\ndef");
  e.editable = false;
  // Read-only: characters, Del, BackSpace and Ctrl+Y do nothing, Enter only moves down, and Ctrl+W
  // ends without saving.
  mem->feed("X" + kDelK + kBs + kEnter + kCtrlYK + "Y" + kCtrlWK);
  MemoResult r = editMemo(e);
  EXPECT_FALSE(r.saved);
  EXPECT_FALSE(r.changed);
  EXPECT_EQ(r.text, "abc\r\ndef");
  mem->feed(kEsc);  // read-only: Esc leaves without asking
  EXPECT_FALSE(editMemo(e).saved);
  EXPECT_EQ(screen().nextKey(), 0);
}

using Call = std::tuple<int, int, int>;

// The search of the INI editor: a key the editor does not handle goes to the user routine,
// which feeds the editor keys that put the cursor on a line.
TEST_F(MemoTest, UserRoutineGetsUnhandledKeysAndPushesKeys) {
  std::vector<Call> calls;
  MemoEdit e = window("um\r\ndois\r\ntres");
  e.userRoutine = [&](int mode, int line, int col) {
    calls.emplace_back(mode, line, col);
    // The routine reads the key behind each call from screen().lastKey().
    int k = screen().lastKey();
    // The first init call answers Ins, turning on insert mode; the second answers kDefault, which
    // ends the init calls.
    if (mode == memo::kInit) return calls.size() == 1 ? static_cast<int>(key::kIns) : memo::kDefault;
    if (k == key::f(3)) {
      screen().pushKey(key::kCtrlPgUp);
      screen().pushKey(key::kDown);
      screen().pushKey(key::kHome);
      return memo::kIgnore;
    }
    if (k == key::f(10)) return static_cast<int>(key::kCtrlEnd);  // acts as Ctrl+W
    return memo::kDefault;
  };
  mem->feed(kCtrlPgDnK + kF3 + "X" + kF3 + kCtrlYK + kF10);
  MemoResult r = editMemo(e);
  EXPECT_TRUE(r.saved);
  EXPECT_EQ(r.text, "um\r\ntres");  // X inserted (Ins from the start), then the line deleted
  // No mode 0 calls appear because a fed key is always waiting until the edit ends.
  EXPECT_EQ(calls, (std::vector<Call>{{3, 1, 0}, {3, 1, 0}, {1, 3, 4}, {2, 2, 1}, {2, 2, 0}, {2, 2, 0}}));
}

TEST_F(MemoTest, UserRoutineMayIgnoreEscAndTypeKeysAsData) {
  MemoEdit e = window("ab");
  e.userRoutine = [](int mode, int, int) {
    if (mode != memo::kUnknownKey && mode != memo::kUnknownKeyChanged) return memo::kDefault;
    int k = screen().lastKey();
    // Esc is a configurable key, so the routine is asked first and kIgnore drops it before any
    // dialog appears; X then overwrites 'a'.
    if (k == key::kEsc) return memo::kIgnore;
    return memo::kDefault;
  };
  mem->feed(kEsc + "X" + kCtrlWK);
  MemoResult r = editMemo(e);
  EXPECT_TRUE(r.saved);
  EXPECT_EQ(r.text, "Xb");
}

TEST_F(MemoTest, MemoeditByName) {
  mem->feed("Z" + kCtrlWK);
  std::vector<rt::Value> args{rt::Value("abc"), rt::Value(1), rt::Value(1), rt::Value(3), rt::Value(20)};
  // Arguments 1, 1, 3, 20 give a window from row 1, column 1 to row 3, column 20; the editor is
  // editable by default.
  EXPECT_EQ(rt::registry().call("MEMOEDIT", args).text(), "Zbc");
  mem->feed("q");
  std::vector<rt::Value> shown{rt::Value("um\r\ndois"), rt::Value(1), rt::Value(1), rt::Value(3), rt::Value(20),
                               rt::Value(false), rt::Value(false)};
  EXPECT_EQ(rt::registry().call("MEMOEDIT", shown).text(), "um\r\ndois");
  // Row 2 is the window's second row, so it shows the text's second line.
  EXPECT_EQ(screen().rowText(2), rowWith(1, "dois"));
  EXPECT_EQ(screen().nextKey(), 'q');  // shown only: no key read
}

}  // namespace
}  // namespace scr
