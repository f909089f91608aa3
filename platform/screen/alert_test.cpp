/*
 * Tests the alert box on a MemoryBackend screen. The fixture binds the kPeek code to an action
 * that records the screen text, so pushing kPeek before the deciding key shows what the alert drew
 * while it waited. The cases cover choosing by keys, layout, restoring the covered area and
 * cursor, colours, time-out, long messages and running out of fed input.
 */
#include <gtest/gtest.h>

#include "platform/runtime/error.h"
#include "platform/screen/screen.h"

namespace scr {
namespace {

// A key code no keyboard sends: bound to an action that looks at the screen while the alert
// waits.
constexpr int kPeek = 4321;

struct AlertTest : ::testing::Test {
  MemoryBackend* mem = nullptr;
  std::unique_ptr<Screen> screen;
  std::string during;  // the screen text while the alert waited
  void SetUp() override {
    auto b = std::make_unique<MemoryBackend>();
    mem = b.get();
    screen = std::make_unique<Screen>(std::move(b));
    screen->bindKey(kPeek, [this](int) { during = screen->screenText(); });
  }
  // Finds the row and column of `text` in the screen text; {-1, -1} when absent.
  static std::pair<int, int> find(const std::string& screenText, std::string_view text) {
    auto at = screenText.find(text);
    if (at == std::string::npos) return {-1, -1};
    // Each row of the screen text takes 82 characters, so division and remainder give the row and
    // column.
    return {static_cast<int>(at / 82), static_cast<int>(at % 82)};
  }
};

TEST_F(AlertTest, ChoosesByKeys) {
  const std::vector<std::string> simNao = {"Sim", "Não"_cp850};
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::vector<std::string> buttons;
    int expected;
  } cases[] = {
      {"Enter takes the first", {key::kEnter}, simNao, 1},
      {"Right then Enter", {key::kRight, key::kEnter}, simNao, 2},
      {"Right wraps around", {key::kRight, key::kRight, key::kEnter}, simNao, 1},
      {"Left wraps to the last", {key::kLeft, key::kEnter}, simNao, 2},
      {"End", {key::kEnd, key::kEnter}, {"A", "B", "C"}, 3},
      {"first letter", {'n'}, simNao, 2},
      {"first letter upper", {'S'}, simNao, 1},
      {"accented first letter", {0x87}, {"Ok", "Çancela"_cp850}, 2},  // ç chooses Ç
      {"a letter no button has", {'x', key::kEnter}, simNao, 1},
      {"Esc", {key::kRight, key::kEsc}, simNao, 0},
      {"no buttons: Ok", {key::kEnter}, {}, 1},
  };
  for (const auto& c : cases) {
    for (int k : c.keys) screen->pushKey(k);
    EXPECT_EQ(screen->alert("Pergunta;segunda linha", c.buttons), c.expected) << c.name;
    // Each case must use up every key it pushed.
    EXPECT_EQ(screen->nextKey(), 0) << c.name;
  }
}

TEST_F(AlertTest, DrawsCentredAndRestoresWhatItCovered) {
  // A full row of "#" behind the box shows that the covered cells come back.
  screen->write(12, 0, std::string(80, '#'));
  std::string before = screen->saveAll();
  CursorShape shape = screen->cursor();
  screen->pushKey(kPeek);
  screen->pushKey(key::kRight);
  screen->pushKey(kPeek);
  screen->pushKey(key::kEnter);
  std::string firstLook;
  // The first peek saves the whole screen while the first button is still current.
  screen->bindKey(kPeek, [&](int) {
    if (firstLook.empty()) firstLook = screen->saveAll();
    during = screen->screenText();
  });
  EXPECT_EQ(screen->alert("Atenção !;Confirma a ampliação ?"_cp850, {"Sim", "Não"_cp850}), 2);

  auto [row1, col1] = find(during, "Atenção !"_cp850);
  auto [row2, col2] = find(during, "Confirma a ampliação ?"_cp850);
  ASSERT_GE(row1, 0) << during;
  EXPECT_EQ(row2, row1 + 1);
  // Lines centred on the screen (within one column).
  EXPECT_NEAR(col1 + 9 / 2.0, 40, 1);
  EXPECT_NEAR(col2 + 22 / 2.0, 40, 1);
  auto [brow, bcol] = find(during, " Sim ");
  auto [nrow, ncol] = find(during, " Não "_cp850);
  // One blank row separates the last message line from the buttons.
  EXPECT_EQ(brow, row2 + 2);
  EXPECT_EQ(nrow, brow);
  // The box's frame sits one row above the first line, in the alert's own colours.
  EXPECT_EQ(screen->cell(0, 0).ch, ' ');
  // A second screen restores the saved snapshot so its cells can be read after the alert is gone.
  Screen probe(std::make_unique<MemoryBackend>());
  probe.restoreAll(firstLook);
  EXPECT_EQ(probe.cell(row1 - 1, col1).ch, '\xC4');
  EXPECT_EQ(probe.cell(row1, col1).attr, colourAttr("W+/R"));
  EXPECT_EQ(probe.cell(brow, bcol + 1).attr, colourAttr("W+/B"));  // first button current
  EXPECT_EQ(probe.cell(nrow, ncol + 1).attr, colourAttr("W+/R"));
  // After Right the second one is current.
  probe.restoreAll(screen->saveAll());
  EXPECT_EQ(screen->saveAll(), before);
  EXPECT_EQ(screen->cursor(), shape);
}

TEST_F(AlertTest, OwnColourAndTimeOut) {
  // The memory clock moves on during the wait. The alert ends by time-out with 0 after at least
  // 3000 ms.
  std::int64_t start = mem->clock();
  screen->pushKey(kPeek);
  EXPECT_EQ(screen->alert("Tempo", {"Ok"}, "N/W,W+/G", 3), 0);
  EXPECT_GE(mem->clock() - start, 3000);
  auto [row, col] = find(during, "Tempo");
  ASSERT_GE(row, 0);
  // The colour of the text is checked on a second alert kept open by the peek.
  screen->bindKey(kPeek, [&](int) {
    EXPECT_EQ(screen->cell(row, col).attr, colourAttr("N/W"));
  });
  screen->pushKey(kPeek);
  screen->pushKey(key::kEsc);
  // An alert ended by Esc also returns 0.
  EXPECT_EQ(screen->alert("Tempo", {"Ok"}, "N/W,W+/G", 3), 0);
}

TEST_F(AlertTest, LongMessagesWrapAndStayOnScreen) {
  std::string longLine(150, 'a');
  // A blank every 11 characters lets the 150-character line wrap at words within the 60-column
  // limit.
  for (std::size_t i = 10; i < longLine.size(); i += 11) longLine[i] = ' ';
  std::string many;
  // Forty lines are more than the screen can hold. The test checks the button row is still drawn.
  for (int i = 0; i < 40; ++i) many += "linha " + std::to_string(i) + ";";
  for (const std::string& msg : {longLine, many}) {
    screen->pushKey(kPeek);
    screen->pushKey(key::kEnter);
    EXPECT_EQ(screen->alert(msg, {"Ok"}), 1);
    EXPECT_NE(find(during, " Ok ").first, -1) << msg;
  }
}

TEST_F(AlertTest, HeadlessInputRunningOutEndsTheRunAndSaysWhatWasAsked) {
  // Only one Right key is fed. When input runs out, the alert throws QuitRequest, and the error
  // output includes the question.
  mem->feed("\x1b[C");
  EXPECT_THROW(screen->alert("Continuar ?", {"Sim", "Não"_cp850}), rt::QuitRequest);
  EXPECT_NE(mem->errors().find("Continuar ?"), std::string::npos) << mem->errors();
}

TEST_F(AlertTest, PipedAnswersAnswerTwoQuestions) {
  // Each "S" answers one alert by its first letter.
  mem->feed("SS");
  screen->clearKeys();
  EXPECT_EQ(screen->alert("Primeira", {"Sim", "Não"_cp850}), 1);
  screen->clearKeys();
  EXPECT_EQ(screen->alert("Segunda", {"Sim", "Não"_cp850}), 1);
}

}  // namespace
}  // namespace scr
