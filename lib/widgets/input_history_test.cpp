/*
 * Drives a two-field form through scripted keys. It checks what the history edit leaves in the
 * variable, in COOKIE1.SYS and on the screen, and which key it pushes for the enclosing form.
 */
#include "lib/widgets/input_history.h"

#include <gtest/gtest.h>

#include "lib/config/settings_file.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/form.h"

namespace widgets {
namespace {

using ui::testing::DialogFolderFixture;
using ui::testing::kLook;

const std::string kUp = "\x1b[A", kDown = "\x1b[B", kAltDown = "\x1b[1;3B";

// Entries go under CCIDADE1, CCIDADE2 and so on, the upper-case keys readHistory uses for cCidade.
void storeHistory(std::initializer_list<const char*> entries) {
  int i = 1;
  for (const char* e : entries) cfg::putMemo("CCIDADE" + std::to_string(i++), true, e, kHistoryFile);
}

std::vector<std::string> stored(int n) {
  std::vector<std::string> out;
  // A missing key reads as "-", so a list ending in "-" shows that no key was written past it.
  for (int i = 1; i <= n; ++i) out.push_back(cfg::readSetting("CCIDADE" + std::to_string(i), true, kHistoryFile).value_or("-"));
  return out;
}

// A form of two fields: cNome at row 3, and cCidade at row 5 with the history as its entry
// condition; the key LOCKUPMEMO pushes is noted.
struct HistoryForm {
  explicit HistoryForm(DialogFolderFixture& d) {
    rt::variables().set("cNome", rt::Value(std::string(5, ' ')));
    rt::variables().set("cCidade", rt::Value(std::string(8, ' ')));
    form.add(3, 10, "cNome");
    scr::Field& f = form.add(5, 10, "cCidade");
    // Runs the history edit as cCidade's entry condition and records the key it pushed.
    f.when = scr::FieldCheck([this](scr::Form&, scr::Field&) {
      HistoryRequest r;
      editWithHistory(r);
      pushed = scr::screen().nextKey();
      return true;
    });
    (void)d;
  }
  ~HistoryForm() {
    rt::variables().erase("cNome");
    rt::variables().erase("cCidade");
  }
  scr::Form form;
  int pushed = -1;
};

TEST(InputHistory, ANewValueGoesFirstAndTheOthersMoveDown) {
  // The first Enter leaves cNome, so cCidade's entry condition runs the history edit; C and Enter
  // then end that edit.
  DialogFolderFixture d("\rC\r\r");
  storeHistory({"B", "A"});
  HistoryForm t(d);
  t.form.read();
  EXPECT_EQ(rt::variables().get("cCidade").text(), "C       ");
  EXPECT_EQ(stored(4), (std::vector<std::string>{"C", "B", "A", "-"}));
  EXPECT_EQ(t.pushed, scr::key::kEnter);
}

TEST(InputHistory, AValueAlreadyKnownStoresNothing) {
  DialogFolderFixture d("\rA\r\r");
  storeHistory({"B", "A"});
  HistoryForm t(d);
  t.form.read();
  EXPECT_EQ(stored(3), (std::vector<std::string>{"B", "A", "-"}));
}

TEST(InputHistory, UpLeavesTheEditAndIsPassedOn) {
  DialogFolderFixture d("\r" + kUp + "\x1b");
  HistoryForm t(d);
  t.form.read();
  EXPECT_EQ(t.pushed, scr::key::kUp);
}

TEST(InputHistory, AltDownDropsTheListUnderTheField) {
  // The list of {B, A} hangs from the field; Down and Enter take A into the field.
  DialogFolderFixture d("\r" + kAltDown + std::string(1, kLook) + kDown + "\r\r\r");
  storeHistory({"B", "A"});
  HistoryForm t(d);
  t.form.read();
  EXPECT_EQ(rt::variables().get("cCidade").text(), "A       ");
  std::string text = d.screen().snapshotText();
  // Snapshot rows are 82 characters apart; only the first 80 of each are compared.
  auto row = [&](int n) { return text.substr(static_cast<std::size_t>(n) * 82, 80); };
  // The field's eight blanks at columns 10 to 17, then the sign at column 18.
  EXPECT_EQ(row(5).substr(10, 9), "        \x1F");
  // Items B and A sit between the characters that cover the frame's top corners; row 8 holds the
  // frame's bottom edge.
  EXPECT_EQ(row(6).substr(10, 3), "\xB3" "B\xB3");
  EXPECT_EQ(row(7).substr(10, 3), "\xB3" "A\xB3");
  EXPECT_EQ(row(8).substr(10, 3), "\xC0\xC4\xD9");
  EXPECT_EQ(row(24), rt::padRight("[Alt+\x19]=Lista hist\xA2rico", 80));
}

TEST(InputHistory, AltDownWithoutHistoryDoesNothing) {
  DialogFolderFixture d("\r" + kAltDown + "x\r\r");
  HistoryForm t(d);
  t.form.read();
  EXPECT_EQ(rt::variables().get("cCidade").text(), "x       ");
  // Without history, Alt+Down changes nothing, and the typed x becomes the only entry.
  EXPECT_EQ(stored(1), (std::vector<std::string>{"x"}));
}

TEST(InputHistory, ReadingSkipsBlanksAndRepeats) {
  DialogFolderFixture d;
  // " B " trims to B, the empty entry is skipped and the second B is a repeat.
  storeHistory({" B ", "", "B", "A"});
  EXPECT_EQ(readHistory("cCidade", 10), (std::vector<std::string>{"B", "A"}));
  // Only key 1 is read when entries is 1.
  EXPECT_EQ(readHistory("cCidade", 1), (std::vector<std::string>{"B"}));
}

}  // namespace
}  // namespace widgets
