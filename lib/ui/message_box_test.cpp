/*
 * Exercises the dialog primitives declared in message_box.h on a ScreenFixture that each test, or
 * each case of a table, builds anew, so the screen and the run-time variables start over. A
 * fixture built with a string queues those keys for the routine under test. Checks read cells back
 * with cell and row, or compare whole-screen saves taken before and after. Some calls go through
 * rt::registry() by routine name to cover argument handling too. Positions follow the fixture's
 * 25x80 screen: last row 24, last column 79. The timing cases move the backend's clock with
 * advance.
 */
#include "lib/ui/message_box.h"

#include <gtest/gtest.h>

#include "lib/config/settings_file.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "tests/support/temp_dir.h"

namespace ui {
namespace {

using testing::ScreenFixture;

// Frame characters as drawWindow puts them on the corners and edges; cells are compared against
// these single bytes.
constexpr char kTopLeft = '\xDA', kTopRight = '\xBF', kBottomLeft = '\xC0', kBottomRight = '\xD9';
constexpr char kHorizontal = '\xC4', kVertical = '\xB3';
// Attributes hold the background in the high hex digit and the foreground in the low one, as the
// colour cases below bear out: R/W is 0x74, GR+/B is 0x1E.
constexpr scr::Attr kNW = 0x70;  // N/W
// The shadow's attribute; drawShadow changes only this and keeps the characters underneath.
constexpr scr::Attr kShadow = 0x08;

TEST(MessageBox, WithoutArgumentChangesNothing) {
  ScreenFixture f;
  f.fillPattern();
  scr::screen().setColour("GR+/B");
  const std::string before = scr::screen().saveAll();
  // A nil first argument makes messageBoxRoutine return before drawing, so neither the cells nor
  // the current colour may change.
  EXPECT_TRUE(rt::registry().call("MSG_BOX", std::vector<rt::Value>{}).isNil());
  EXPECT_EQ(scr::screen().saveAll(), before);
  EXPECT_EQ(scr::screen().colour().substr(0, 5), "GR+/B");
}

// One line gives n = 1 and w = 40. topBase = 12 - 0.5 - 2 = 9.5 and leftBase = (79 - 40) / 2 - 1 =
// 18.5 truncate to top 9 and left 18, bottom at(11.5) = 11 and right at(60.5) = 60. The text row
// is at(10.5) = 10, and its 40 columns start at at(20.5) = 20.
TEST(MessageBox, OneShortLineDrawsTheDocumentedCells) {
  ScreenFixture f;
  f.fillPattern();
  const std::string before = scr::screen().saveAll();
  const std::string colourBefore = scr::screen().colour();
  BoxToken token = openMessageBox("0123456789");
  EXPECT_GE(token, 1);
  EXPECT_LE(token, 999999);

  // Frame rows 9..11, columns 18..60, in the swapped standard colour (W/N -> N/W).
  EXPECT_EQ(f.cell(9, 18), (scr::Cell{kTopLeft, kNW}));
  EXPECT_EQ(f.cell(9, 60), (scr::Cell{kTopRight, kNW}));
  EXPECT_EQ(f.cell(11, 18), (scr::Cell{kBottomLeft, kNW}));
  EXPECT_EQ(f.cell(11, 60), (scr::Cell{kBottomRight, kNW}));
  EXPECT_EQ(f.cell(9, 30).ch, kHorizontal);
  EXPECT_EQ(f.cell(10, 18).ch, kVertical);
  EXPECT_EQ(f.cell(10, 60).ch, kVertical);
  // The text centred in columns 20..59 of row 10: 15 blanks, the text, 15 blanks.
  EXPECT_EQ(f.row(10).substr(19, 42), " " + std::string(15, ' ') + "0123456789" + std::string(15, ' ') + "\xB3");
  // Centring 10 characters in 40 leaves 15 blanks on each side, so the first digit sits at 20 + 15
  // = 35, in the box colour.
  EXPECT_EQ(f.cell(10, 35), (scr::Cell{'0', kNW}));
  // Shadow: row 12 columns 19..61 and column 61 rows 10..11 keep their characters, attribute 8.
  for (int c = 19; c <= 61; ++c) {
    EXPECT_EQ(f.cell(12, c).attr, kShadow) << "column " << c;
    // fillPattern puts 'a' + (row + col) % 26 in each cell, so a surviving character shows that
    // the shadow only recoloured it.
    EXPECT_EQ(f.cell(12, c).ch, static_cast<char>('a' + (12 + c) % 26)) << "column " << c;
  }
  for (int r = 10; r <= 11; ++r) EXPECT_EQ(f.cell(r, 61).attr, kShadow) << "row " << r;
  // These are the cells just outside the shadow's L: the frame column before it, the row above its
  // column, and the row below it.
  EXPECT_NE(f.cell(12, 18).attr, kShadow);
  EXPECT_NE(f.cell(9, 61).attr, kShadow);
  EXPECT_NE(f.cell(13, 40).attr, kShadow);
  // The ColourKept in openMessageBox puts the caller's colour back after drawing.
  EXPECT_EQ(scr::screen().colour(), colourBefore);

  // Closing restores rows 9..12 and columns 18..61 (shadow included); closing again does it again.
  EXPECT_TRUE(rt::registry().call("MSG_BOX", {rt::Value(token)}).isNil());
  EXPECT_EQ(scr::screen().saveAll(), before);
  // Writes inside the box so the second close has something to undo; the registry entry still
  // holds the cells saved at open.
  scr::screen().write(10, 30, "XXXX");
  closeMessageBox(token);
  EXPECT_EQ(scr::screen().saveAll(), before);
}

TEST(MessageBox, ListShowsEachElementOnItsOwnLine) {
  ScreenFixture f;
  openMessageBox(rt::list("Primeira", "Segunda", "Terceira"));
  // Three lines: top = 12 - 1.5 - 2 = 8.5 -> 8, lines on rows 9, 10, 11, bottom frame on 12.
  EXPECT_EQ(f.cell(8, 18).ch, kTopLeft);
  EXPECT_NE(f.row(9).find("Primeira"), std::string::npos);
  EXPECT_NE(f.row(10).find("Segunda"), std::string::npos);
  EXPECT_NE(f.row(11).find("Terceira"), std::string::npos);
  EXPECT_EQ(f.cell(12, 18).ch, kBottomLeft);
}

// memoLines at 77 columns splits this line at the blank into 39 and 38 characters, so n = 2. At 79
// columns the line fits whole, giving one shown line and w = 78.
TEST(MessageBox, LineOf78CharactersCountsTwoRowsButShowsWhole) {
  ScreenFixture f;
  const std::string text = std::string(39, 'A') + " " + std::string(38, 'B');
  ASSERT_EQ(text.size(), 78u);
  openMessageBox(text);
  // n = 2: frame rows 9..12; w = 78: columns 0..79.
  EXPECT_EQ(f.cell(9, 0).ch, kTopLeft);
  EXPECT_EQ(f.cell(9, 79).ch, kTopRight);
  EXPECT_EQ(f.cell(12, 0).ch, kBottomLeft);
  // leftBase = (79 - 78) / 2 - 1 = -0.5 truncates toward zero to 0, and the text starts at at(1.5)
  // = 1. Row 11 is the second counted line, blank because only one line was shown.
  EXPECT_EQ(f.row(10).substr(1, 78), text);
  EXPECT_EQ(f.row(11).substr(1, 78), std::string(78, ' '));
}

TEST(MessageBox, NumberThatWasNeverATokenIsShownAndReturned) {
  ScreenFixture f;
  BoxToken real = openMessageBox("x");
  closeMessageBox(real);
  // Picks a neighbouring number that stays inside 1..999999 and differs from the token just
  // opened.
  long long other = real == 999999 ? 1 : real + 1;
  rt::Value result = rt::registry().call("MSG_BOX", {rt::Value(other)});
  ASSERT_TRUE(result.isNumber());
  EXPECT_EQ(result.asInt(), other);
  // A one-line box puts its text on row 10, as traced above.
  EXPECT_NE(f.row(10).find(std::to_string(other)), std::string::npos);
  EXPECT_FALSE(closeMessageBox(other));  // not registered
}

TEST(MessageBox, ColourFallbacks) {
  struct Case {
    const char* given;
    const char* ccorjan;  // nullptr = unset
    const char* current;
    scr::Attr expected;
  };
  const Case cases[] = {
      {"GR+/B,W/N", "R/W", "W/N", 0x1E},  // the given colour's first pair
      {"", "R/W", "W/N", 0x74},           // CCORJAN
      {"", nullptr, "W/B", 0x71},  // current standard swapped: W/B -> B/W
  };
  for (const Case& c : cases) {
    ScreenFixture f;
    // CCORJAN is set only where the case gives it; the new fixture of each case drops the previous
    // case's value.
    if (c.ccorjan) rt::variables().set("CCORJAN", c.ccorjan);
    scr::screen().setColour(c.current);
    MessageBoxRequest request;
    request.colour = c.given;
    openMessageBox("texto", request);
    // The frame cell and the text cell both take the box colour, since the window and the text are
    // drawn after setColour(boxColour(...)).
    EXPECT_EQ(f.cell(9, 18).attr, c.expected) << "given '" << c.given << "' current " << c.current;
    EXPECT_EQ(f.cell(10, 40).attr, c.expected) << "given '" << c.given << "' current " << c.current;
  }
}

TEST(MessageBox, WaitZeroTakesAKeyAndPositiveWaitDropsKeysWithoutShortening) {
  {
    // Two keys are queued: a zero wait reads only the first and leaves the second for the caller.
    ScreenFixture f("ab");
    MessageBoxRequest request;
    request.waitSeconds = 0;
    openMessageBox("espera", request);
    EXPECT_EQ(scr::screen().lastKey(), 'a');
    EXPECT_EQ(scr::screen().nextKey(), 'b');
    EXPECT_NE(f.row(10).find("espera"), std::string::npos);  // the box stays after the wait
  }
  {
    ScreenFixture f("xyz");
    MessageBoxRequest request;
    request.waitSeconds = 2;
    // Three keys are queued. The pause keeps calling inkey with the time left until the deadline,
    // so a key read early does not end it.
    const std::int64_t start = f.backend().nowMs();
    openMessageBox("pausa", request);
    EXPECT_GE(f.backend().nowMs() - start, 2000);
    EXPECT_EQ(scr::screen().nextKey(), 0);  // the keys typed during the pause are gone
  }
}

TEST(Window, TitleStylesPlaceTheTitle) {
  struct Case {
    int style;
    int row;
    int col;
  };
  // Window (5, 10) to (15, 50), title "Titulo" (6 characters).
  const Case cases[] = {{11, 5, 12}, {12, 5, 27}, {13, 5, 42}, {21, 15, 12}, {22, 15, 27}, {23, 15, 42}};
  for (const Case& c : cases) {
    ScreenFixture f;
    WindowRequest request;
    request.title = "Titulo";
    request.titleStyle = c.style;
    EXPECT_TRUE(drawWindow(5, 10, 15, 50, request));
    EXPECT_EQ(f.row(c.row).substr(c.col, 6), "Titulo") << "style " << c.style;
    EXPECT_EQ(f.cell(c.row, c.col).attr, kNW) << "style " << c.style;
  }
  // Style 23: two frame cells between the title's last character and the corner.
  ScreenFixture f;
  WindowRequest request;
  request.title = "Titulo";
  request.titleStyle = 23;
  drawWindow(5, 10, 15, 50, request);
  EXPECT_EQ(f.cell(15, 48).ch, kHorizontal);
  EXPECT_EQ(f.cell(15, 49).ch, kHorizontal);
  EXPECT_EQ(f.cell(15, 50).ch, kBottomRight);
}

TEST(Window, ColourFallbacksAndShadow) {
  {
    ScreenFixture f;
    // With no scheme variables set, the colour falls back to N/W, and the default shadow lands one
    // row below and one column right, at (7, 3).
    drawWindow(2, 2, 6, 20);
    EXPECT_EQ(f.cell(2, 2).attr, kNW);
    EXPECT_EQ(f.cell(7, 3).attr, kShadow);  // shadow by default
    auto created = rt::variables().getIf("LCONFCOR", 'L');
    ASSERT_TRUE(created.has_value());  // created as false when missing
    EXPECT_FALSE(created->logical());
  }
  {
    ScreenFixture f;
    rt::variables().set("LCONFCOR", true);
    rt::variables().set("CCORJAN", "W+/B");
    rt::variables().set("CCORMENU", "GR+/R");
    drawWindow(2, 2, 6, 20);
    // With LCONFCOR true, CCORJAN W+/B gives 0x1F for an ordinary window and CCORMENU GR+/R gives
    // 0x4E for a menu window.
    EXPECT_EQ(f.cell(2, 2).attr, 0x1F);
    WindowRequest menu;
    menu.menuWindow = true;
    menu.shadow = false;
    drawWindow(10, 2, 12, 20, menu);
    EXPECT_EQ(f.cell(10, 2).attr, 0x4E);
    // shadow = false overrides the default, so the cell diagonally below the box stays unshaded.
    EXPECT_NE(f.cell(13, 3).attr, kShadow);
  }
  {
    ScreenFixture f;
    rt::variables().set("LCONFCOR", false);
    rt::variables().set("CCORJAN", "W+/B");
    drawWindow(2, 2, 6, 20);
    EXPECT_EQ(f.cell(2, 2).attr, kNW);  // the scheme counts only when LCONFCOR is true
  }
}

TEST(Window, FlatWindowHasNoFrameAndATitleBar) {
  ScreenFixture f;
  rt::variables().set("NEWWINDOW", true);
  rt::variables().set("CCORALERT", "W+/R");
  WindowRequest request;
  request.title = "Aviso";
  drawWindow(3, 10, 6, 29, request);
  // NEWWINDOW turns the top row into a title bar in CCORALERT (W+/R, 0x4F) across columns 10..29,
  // with no frame characters.
  EXPECT_EQ(f.cell(3, 10), (scr::Cell{' ', 0x4F}));
  // "Aviso" is centred in 20 columns: 7 blanks before it and 8 after.
  EXPECT_EQ(f.row(3).substr(10, 20), "       Aviso        ");
  EXPECT_EQ(f.cell(4, 10), (scr::Cell{' ', kNW}));
  EXPECT_EQ(f.cell(6, 29), (scr::Cell{' ', kNW}));
  EXPECT_NE(f.cell(7, 11).attr, kShadow);  // no shadow unless asked
  drawWindow(10, 12, 14, 40);
  EXPECT_EQ(scr::screen().row(), 10);  // without a title the cursor waits at the top left
  EXPECT_EQ(scr::screen().col(), 12);
}

TEST(Window, ShadowAtTheScreenEdgeDarkensTheBoxEdge) {
  ScreenFixture f;
  drawShadow(20, 70, 24, 79);
  // c = min(80, 79) = 79, r = min(25, 24) = 24: the box's own last row and column.
  EXPECT_EQ(f.cell(24, 71).attr, kShadow);
  EXPECT_EQ(f.cell(24, 79).attr, kShadow);
  EXPECT_EQ(f.cell(21, 79).attr, kShadow);
  // Row 20 and column 70 are the box's own top row and left column, which the shadow's L skips
  // here just as it does off the edge.
  EXPECT_NE(f.cell(20, 79).attr, kShadow);
  EXPECT_NE(f.cell(24, 70).attr, kShadow);
}

TEST(Window, GtAndRtRoundTripTheWholeScreen) {
  ScreenFixture f;
  f.fillPattern();
  // GT returns the screen as a value; RT, called through the registry, writes it back after the
  // clear.
  rt::Value image = rt::registry().call("GT");
  const std::string before = scr::screen().saveAll();
  scr::screen().clearScreen();
  rt::registry().call("RT", {image});
  EXPECT_EQ(scr::screen().saveAll(), before);
}

// ---- MSGALERTA -----------------------------------------------------------------------------

// Calls the alert from a routine of its own, so the remembered choice has a caller name.
int alertFromCaller(const rt::Value& message, AlertRequest request) {
  // The cookie key comes from this frame: stored() below reads the setting ROTINA_TESTE from
  // COOKIE1.SYS.
  RT_FRAME("TESTE", "ROTINA_TESTE");
  return alertBox(message, request);
}

TEST(Alert, NoOptionsShowsOneOkButton) {
  // snapshotOnKey captures the screen when the snapshot key is read, while the alert is still
  // shown. The Enter that follows picks the only button, 1.
  ScreenFixture f(std::string(1, static_cast<char>(testing::kSnapshotKey)) + "\r");
  f.snapshotOnKey();
  EXPECT_EQ(rt::registry().call("MSGALERTA", {rt::Value("Primeira;Segunda")}).asInt(), 1);
  EXPECT_NE(f.snapshotText().find("Primeira"), std::string::npos);
  EXPECT_NE(f.snapshotText().find("Segunda"), std::string::npos);
  EXPECT_NE(f.snapshotText().find("Ok"), std::string::npos);
  // Esc on a fresh fixture returns 0.
  ScreenFixture esc("\x1b");
  EXPECT_EQ(alertBox("x"), 0);
}

TEST(Alert, RemembersTheChoicePerCaller) {
  testsupport::TempDir dir;
  // Runs in a temporary directory, so COOKIE1.SYS is created there and starts absent.
  testsupport::ScopedChdir chdir(dir.path());
  AlertRequest request;
  request.buttons = {"Um", "Dois", "Tres"};
  request.rememberChoice = true;
  auto stored = [] { return cfg::readSetting(cfg::SettingKey("ROTINA_TESTE"), true, "COOKIE1.SYS"); };

  {  // Nothing stored: Right, Enter chooses 2 and stores it.
    // ESC [ C is the terminal sequence for the Right arrow; it moves from button 1 to button 2
    // before Enter.
    ScreenFixture f("\x1b[C\r");
    EXPECT_EQ(alertFromCaller("Escolha", request), 2);
    EXPECT_EQ(stored().value_or("?"), "2");
  }
  {  // 2 stored: the alert opens on button 2; the snapshot shows it highlighted; Enter keeps it.
    ScreenFixture f(std::string(1, static_cast<char>(testing::kSnapshotKey)) + "\r");
    f.snapshotOnKey();
    EXPECT_EQ(alertFromCaller("Escolha", request), 2);
    std::size_t um = f.snapshotText().find("Um");
    std::size_t dois = f.snapshotText().find("Dois");
    ASSERT_NE(um, std::string::npos);
    ASSERT_NE(dois, std::string::npos);
    // screenText() has CR LF after every row: 82 characters per row.
    auto cellAt = [&](std::size_t at) { return f.snapshotCell(static_cast<int>(at / 82), static_cast<int>(at % 82)); };
    EXPECT_NE(cellAt(um).attr, cellAt(dois).attr);
    EXPECT_EQ(cellAt(dois).attr, scr::colourAttr("W+/B"));  // the alert's current-button colour
  }
  {  // Esc stores 0 as well.
    ScreenFixture f("\x1b");
    EXPECT_EQ(alertFromCaller("Escolha", request), 0);
    EXPECT_EQ(stored().value_or("?"), "0");
  }
  {  // A stored number larger than the buttons pushes no keys: Enter chooses 1.
    cfg::putMemo(cfg::SettingKey("ROTINA_TESTE"), true, "7", "COOKIE1.SYS");
    ScreenFixture f("\r");
    EXPECT_EQ(alertFromCaller("Escolha", request), 1);
  }
  {  // Without remembering nothing is read or stored.
    cfg::putMemo(cfg::SettingKey("ROTINA_TESTE"), true, "3", "COOKIE1.SYS");
    // The flag stays false for the rest of this test, since this is the last block that uses the
    // request.
    request.rememberChoice = false;
    ScreenFixture f("\r");
    EXPECT_EQ(alertFromCaller("Escolha", request), 1);
    // The 3 written just before is neither read nor overwritten.
    EXPECT_EQ(stored().value_or("?"), "3");
  }
}

TEST(Alert, BeepRingsTheTerminalBell) {
  ScreenFixture f("\r");
  AlertRequest request;
  request.beep = true;
  request.flash = true;  // nothing to flash on a terminal: ignored
  EXPECT_EQ(alertBox("x", request), 1);
  // The beep rings one bell, and flash adds nothing on a terminal.
  EXPECT_EQ(f.backend().bells(), 1);
}

// ---- MSGEXP and MSGOPC ---------------------------------------------------------------------

TEST(MessageLine, FillsToTheWidthOnTheLastRow) {
  struct Case {
    const char* side;
    std::string expected;
  };
  // The default width is 79 - 21 = 58, which leaves 53 fill blanks beside five characters;
  // centring puts 26 before and 27 after.
  const Case cases[] = {{"R", "Aviso" + std::string(53, ' ')},
                        {"L", std::string(53, ' ') + "Aviso"},
                        {"C", std::string(26, ' ') + "Aviso" + std::string(27, ' ')}};
  for (const Case& c : cases) {
    ScreenFixture f;
    scr::screen().setColour("W+/B");
    scr::screen().setPos(3, 4);
    EXPECT_TRUE(messageLine("Aviso", std::nullopt, std::nullopt, c.side));
    EXPECT_EQ(f.row(24).substr(0, 58), c.expected) << "side " << c.side;
    // With LCONFCOR not true, MSGEXP uses N/BG, and afterwards the colour and the cursor at (3, 4)
    // come back.
    EXPECT_EQ(f.cell(24, 0).attr, scr::colourAttr("N/BG")) << "side " << c.side;
    EXPECT_EQ(f.cell(24, 58).ch, ' ');  // nothing past the width
    EXPECT_EQ(scr::screen().colour().substr(0, 4), "W+/B");
    EXPECT_EQ(scr::screen().row(), 3);
    EXPECT_EQ(scr::screen().col(), 4);
  }
  ScreenFixture f;
  // On row 20 with width 30 and '.' fill, the 7 + 23 characters end at column 29, and column 30
  // stays blank.
  messageLine("Desliza", 20, 30, "R", '.', /*slideIn=*/true);
  EXPECT_EQ(f.row(20).substr(0, 31), "Desliza" + std::string(23, '.') + " ");
}

TEST(MessageLine, PromptReturnsTheKeyAndRestoresTheLine) {
  ScreenFixture f("s");
  f.fillPattern();
  const std::string before = scr::screen().saveAll();
  // The key comes back as its code, and the whole screen, prompt line included, is restored; the
  // tone counts as one bell.
  EXPECT_EQ(rt::registry().call("MSGOPC", {rt::Value("Confirma ? [S/N]")}).asInt(), 's');
  EXPECT_EQ(scr::screen().saveAll(), before);
  EXPECT_EQ(f.backend().bells(), 1);  // the short tone

  ScreenFixture g("\r");
  // restore false leaves the prompt on row 24 in N/W, beep false rings nothing, and Enter returns
  // 13.
  EXPECT_EQ(promptKey("Pergunta", std::nullopt, false, std::nullopt, /*restore=*/false), 13);
  EXPECT_EQ(g.row(24).substr(0, 10), "Pergunta  ");
  EXPECT_EQ(g.cell(24, 0).attr, kNW);
  EXPECT_EQ(g.backend().bells(), 0);
}

// ---- PROGBAR -------------------------------------------------------------------------------

TEST(ProgressBar, DrawsOnlyWhenSomethingVisibleChanges) {
  struct Case {
    long long current;
    long long total;
    bool draws;
  };
  // Percentages to two decimals: 0.1 and 0 (total 0) draw for being below 2; 50, 2.5 and 50.5 for
  // being whole or ending in .5; 99 and above for being at the end. 50.3, 49.99 and 2.7 are
  // skipped.
  const Case cases[] = {{1, 1000, true},     {503, 1000, false}, {500, 1000, true},  {505, 1000, true},
                        {4999, 10000, false}, {19999, 20000, true}, {1000, 1000, true}, {0, 0, true},
                        {27, 1000, false},   {25, 1000, true},   {990, 1000, true}};
  for (const Case& c : cases) {
    ScreenFixture f;
    const std::string blank = scr::screen().saveAll();
    ProgressRequest request;
    request.current = c.current;
    request.total = c.total;
    EXPECT_TRUE(progressBar(request)) << c.current << "/" << c.total;
    EXPECT_EQ(scr::screen().saveAll() != blank, c.draws) << c.current << "/" << c.total;
  }
  EXPECT_DOUBLE_EQ(progressPercent(4999, 10000), 49.99);
  EXPECT_FALSE(progressDraws(49.99));
  EXPECT_DOUBLE_EQ(progressPercent(3, 0), 0);
}

TEST(ProgressBar, FullBarAndTexts) {
  ScreenFixture f;
  ProgressRequest request;
  request.current = 1000;
  request.total = 1000;
  // The row defaults to 24 / 2 - 3 = 9 and the window spans columns 19..60, so the 40 bar cells
  // run from 20 to 59 on row 10.
  progressBar(request);
  // Window rows 9..11, columns 19..60; 40 filled cells on row 10 from column 20.
  EXPECT_EQ(f.cell(9, 19).ch, kTopLeft);
  EXPECT_EQ(f.cell(11, 60).ch, kBottomRight);
  for (int c = 20; c <= 59; ++c) EXPECT_EQ(f.cell(10, c), (scr::Cell{'\xDB', 0x07})) << "column " << c;
  const std::string message = "Processando, Aguarde...100%";
  // The message and percentage are centred on the top border, padded with the horizontal frame
  // character.
  EXPECT_EQ(f.row(9).substr(20, 39), rt::padCentre(message, 39, '\xC4'));
  EXPECT_EQ(f.cell(9, 30).attr, kNW);

  ScreenFixture half;
  request.current = 1;
  request.total = 2;
  request.message = "Copiando ";
  // 1 of 2 is 50%: 20 filled cells, then 20 track cells in N/W. The percentage takes three
  // columns, which gives two blanks after "Copiando ".
  progressBar(request);
  for (int c = 20; c <= 39; ++c) EXPECT_EQ(half.cell(10, c).ch, '\xDB') << "column " << c;
  for (int c = 40; c <= 59; ++c) EXPECT_EQ(half.cell(10, c), (scr::Cell{'\xB0', kNW})) << "column " << c;
  EXPECT_NE(half.row(9).find("Copiando  50%"), std::string::npos);
}

TEST(ProgressBar, RemainingTimeBecomesTheMessageOrTheBottomLine) {
  ScreenFixture f;
  ProgressRequest request;
  request.current = 1;
  request.total = 1;
  request.startSeconds = 0;  // done == total: no time left, the text is "Tempo restante: "
  progressBar(request);
  EXPECT_NE(f.row(9).find("Tempo restante: 100%"), std::string::npos);
  // Without a message, the time text takes the message's place on the top border, so row 11 does
  // not show it.
  EXPECT_EQ(f.row(11).find("Tempo"), std::string::npos);

  ScreenFixture g;
  request.message = "Copiando ";
  // With a message given, the time text moves to the window's bottom row, 11.
  progressBar(request);
  EXPECT_NE(g.row(9).find("Copiando 100%"), std::string::npos);
  EXPECT_NE(g.row(11).find("Tempo restante: "), std::string::npos);
}

TEST(ProgressBar, EscAsksWhetherToCancel) {
  ProgressRequest request;
  request.current = 1;
  request.total = 1000;
  request.cancellable = true;
  {
    ScreenFixture f("\x1b\r");  // Esc, then "Sim"
    EXPECT_FALSE(progressBar(request));
  }
  {
    ScreenFixture f("\x1b\x1b");  // Esc, then Esc in the question: go on
    EXPECT_TRUE(progressBar(request));
  }
  {
    ScreenFixture f("x");  // another key is consumed and ignored
    EXPECT_TRUE(progressBar(request));
    EXPECT_EQ(scr::screen().nextKey(), 0);
  }
}

// A loop calls the bar for every record: it reads the keyboard at the first step and when it
// draws; in between only once the screen's clock has moved on 100 ms, so an Esc typed
// meanwhile waits.
TEST(ProgressBar, ReadsTheKeyboardAtTheFirstStepWhenDrawnAndEvery100Ms) {
  ScreenFixture f;
  ProgressRequest request;
  request.total = 1000;
  request.cancellable = true;
  request.current = 1;
  // Step 1 (0.1%) draws and reads the keyboard, which starts the 100 ms count at the backend's
  // current time.
  EXPECT_TRUE(progressBar(request));
  f.backend().feed("\x1b\r");  // Esc, then "Sim"
  request.current = 501;       // 50,1 %: nothing drawn
  EXPECT_TRUE(progressBar(request)) << "the Esc is not read yet";
  f.backend().advance(99);
  request.current = 502;
  EXPECT_TRUE(progressBar(request)) << "99 ms later, still not";
  f.backend().advance(1);
  request.current = 503;
  // advance(99) plus advance(1) make 100 ms since the read at step 1, so Esc and Enter are read
  // and the user confirms cancelling.
  EXPECT_FALSE(progressBar(request)) << "100 ms after the last read";

  f.backend().feed("\x1b\r");
  request.current = 504;
  // 50.4% does not draw and no time has passed since the last read, so this Esc waits for the next
  // drawn step.
  EXPECT_TRUE(progressBar(request));
  request.current = 505;  // 50,5 %: drawn, so the keyboard is read
  EXPECT_FALSE(progressBar(request));
}

// ---- MOUSEAREA -------------------------------------------------------------------------------

TEST(MouseArea, InsideMeansRowsTopToBottomMinusOneAndColumnsInsideTheSides) {
  struct Case {
    int row;
    int col;
    bool inside;
  };
  const Case cases[] = {{5, 11, true}, {6, 19, true}, {5, 15, true}, {7, 15, false},
                        {5, 10, false}, {6, 20, false}, {4, 15, false}};
  for (const Case& c : cases) {
    // Area (5, 10)-(7, 20) covers rows 5..6 and columns 11..19; row 7 and columns 10 and 20 fall
    // outside.
    EXPECT_EQ(pointInArea(c.row, c.col, 5, 10, 7, 20), c.inside) << c.row << "," << c.col;
  }
}

}  // namespace
}  // namespace ui
