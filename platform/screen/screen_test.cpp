/*
 * Tests of the screen against the memory backend, each on a fresh screen from the fixture, reading
 * cells back to check characters and attributes after drawing, saving, clipping and scrolling. The
 * memory backend also counts presented frames, captures console output, title and bells, and has a
 * clock that tests advance to check when frames reach it. The last test installs the process's
 * screen and drives it through the routines registered by name.
 */
#include "platform/screen/screen.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/os/console_io.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen_test_fixture.h"

namespace scr {
namespace {

// The message box of a one-line text: frame on rows 9-11, columns 18-60, and the shadow one
// row below and one column right, darkening the cells it covers without changing them.
TEST_F(ScreenTest, BoxAndShadowLandOnTheirCells) {
  // Row 12 is filled first so the shadow's effect shows on characters that must survive it; "yy"
  // sits just right of the frame, where the side shadow falls.
  screen->write(12, 0, std::string(80, 'x'));
  screen->write(10, 61, "yy");
  Attr boxAttr = colourAttr("B/W");
  screen->box(9, 18, 11, 60, kSingleFrame, boxAttr, ' ');
  // The shadow is two recolours, the row under the box shifted one column right and the column
  // right of the box; columns 18 and 62 of row 12 must keep 0x07.
  screen->recolour(12, 19, 12, 61, kShadowAttr);
  screen->recolour(10, 61, 11, 61, kShadowAttr);

  struct Expect {
    int row, col;
    char ch;
    Attr attr;
  } cells[] = {
      {9, 18, '\xDA', boxAttr},  {9, 19, '\xC4', boxAttr},  {9, 60, '\xBF', boxAttr},
      {10, 18, '\xB3', boxAttr}, {10, 40, ' ', boxAttr},    {10, 60, '\xB3', boxAttr},
      {11, 18, '\xC0', boxAttr}, {11, 59, '\xC4', boxAttr}, {11, 60, '\xD9', boxAttr},
      {12, 18, 'x', 0x07},       {12, 19, 'x', kShadowAttr}, {12, 61, 'x', kShadowAttr},
      {12, 62, 'x', 0x07},       {10, 61, 'y', kShadowAttr}, {11, 61, ' ', kShadowAttr},
      {9, 61, ' ', 0x07},        {10, 62, 'y', 0x07},        {13, 61, ' ', 0x07},
  };
  // Each failure reports the row and column of the cell.
  for (const auto& e : cells) {
    Cell c = screen->cell(e.row, e.col);
    EXPECT_EQ(c.ch, e.ch) << e.row << "," << e.col;
    EXPECT_EQ(c.attr, e.attr) << e.row << "," << e.col;
  }
}

TEST_F(ScreenTest, BoxWithoutFillKeepsTheInsideAndNinthCharacterFills) {
  screen->write(5, 5, "abc");
  // With no fill character the inside keeps "abc"; only the frame is drawn.
  screen->box(4, 4, 6, 8, kDoubleFrame, 0x1F);
  EXPECT_EQ(chars(5, 4, 8), "\xBA" "abc" "\xBA");
  // A ninth character after the eight frame characters fills the inside.
  screen->box(4, 4, 6, 8, std::string(kDoubleFrame) + ".", 0x1F);
  EXPECT_EQ(chars(5, 4, 8), "\xBA...\xBA");
  EXPECT_EQ(chars(4, 4, 8), "\xC9\xCD\xCD\xCD\xBB");
}

TEST_F(ScreenTest, SavedRegionRestoresExactly) {
  // GR+/B gives 0x1E: background blue (1) in the high nibble, bright brown (6+8=14) in the low
  // one, as checked below.
  screen->write(3, 10, "Alteração"_cp850, colourAttr("GR+/B"));
  screen->write(4, 10, "linha 2", colourAttr("W/R*"));
  std::string before = screen->saveAll();
  std::string region = screen->saveRegion(3, 10, 4, 19);
  // Two bytes per cell, character then attribute: 2 rows by 10 columns is 40 bytes.
  EXPECT_EQ(region.size(), 2u * 10 * 2);
  EXPECT_EQ(region[0], 'A');
  EXPECT_EQ(static_cast<Attr>(region[1]), 0x1E);

  // Covering the whole screen with 'z' makes the restore visible; column 9, outside the region,
  // must stay 'z'.
  screen->box(0, 0, 24, 79, kSingleFrame, 0x70, 'z');
  screen->restoreRegion(3, 10, 4, 19, region);
  EXPECT_EQ(screen->saveRegion(3, 10, 4, 19), region);
  EXPECT_EQ(screen->cell(3, 9).ch, 'z');
  screen->restoreAll(before);
  EXPECT_EQ(screen->saveAll(), before);
  // The whole screen is 25 rows by 80 columns by 2 bytes, 4000.
  EXPECT_EQ(before.size(), 2u * 25 * 80);
}

TEST_F(ScreenTest, RegionsOutsideTheGridAreClipped) {
  // Columns 75 to 79 take "abcde"; the rest is dropped.
  screen->write(0, 75, "abcdefghij");
  EXPECT_EQ(screen->rowText(0).substr(75), "abcde");
  screen->write(30, 0, "nowhere");
  // A start two columns left drops "xy" and puts 'z' in column 0.
  screen->write(1, -2, "xyz");
  EXPECT_EQ(screen->cell(1, 0).ch, 'z');
  // Rows 20-24 and columns 70-79 remain: 5 by 10 cells.
  EXPECT_EQ(screen->saveRegion(20, 70, 40, 100).size(), 2u * 5 * 10);
  screen->clear(-5, -5, 100, 100);
  EXPECT_EQ(screen->rowText(0), std::string(80, ' '));
}

TEST_F(ScreenTest, ColourSettingReturnsThePreviousAndKeepsEmptySlots) {
  // Each call returns the five slots as they were before it; these are the defaults.
  EXPECT_EQ(screen->setColour("N/W,W+/B"), "W/N,N/W,N/N,N/N,N/W");
  // Empty slots keep their values, so only the fifth changes.
  EXPECT_EQ(screen->setColour(",,,,GR/B"), "N/W,W+/B,N/N,N/N,N/W");
  EXPECT_EQ(screen->colour(), "N/W,W+/B,N/N,N/N,GR/B");
  EXPECT_EQ(rt::settings().get(rt::SetId::Color).text(), "N/W,W+/B,N/N,N/N,GR/B");
  screen->write(0, 0, "x");
  // The standard colour N/W is black on white, 0x70.
  EXPECT_EQ(screen->cell(0, 0).attr, 0x70);
  // A colour given to one write applies to it alone: R/G is red (4) on green (2), 0x24.
  screen->write(0, 1, "y", "R/G,W/N");
  EXPECT_EQ(screen->cell(0, 1).attr, 0x24);
  // An empty string brings the defaults back.
  screen->setColour("");
  EXPECT_EQ(screen->colour(), "W/N,N/W,N/N,N/N,N/W");
}

TEST_F(ScreenTest, CursorFollowsWritesAndShapeReturnsPrevious) {
  screen->write(7, 10, "abc");
  EXPECT_EQ(screen->row(), 7);
  EXPECT_EQ(screen->col(), 13);
  EXPECT_EQ(screen->setCursor(CursorShape::None), CursorShape::Normal);
  EXPECT_EQ(screen->setCursor(CursorShape::Insert), CursorShape::None);
}

TEST_F(ScreenTest, ScrollMovesTheRegionAndBlanksWhatItUncovers) {
  for (int r = 0; r < 5; ++r) screen->write(r, 0, std::string(1, static_cast<char>('a' + r)));
  // A positive count moves rows up: a-e becomes c, d, e and two blank rows.
  screen->scroll(0, 0, 4, 0, 2);
  EXPECT_EQ(chars(0, 0, 0) + chars(1, 0, 0) + chars(2, 0, 0) + chars(3, 0, 0) + chars(4, 0, 0), "cde  ");
  // A negative count moves rows down, blanking row 0.
  screen->scroll(0, 0, 4, 0, -1);
  EXPECT_EQ(chars(0, 0, 0) + chars(1, 0, 0), " c");
}

TEST_F(ScreenTest, ConsoleLinesScrollTheScreen) {
  for (int i = 1; i <= 30; ++i) screen->qout("linha " + std::to_string(i));
  EXPECT_EQ(rt::rtrim(screen->rowText(24)), "linha 30");
  EXPECT_EQ(rt::rtrim(screen->rowText(0)), "linha 6");
  screen->qqout(" fim");
  EXPECT_EQ(rt::rtrim(screen->rowText(24)), "linha 30 fim");
  EXPECT_EQ(screen->row(), 24);
  // The cursor ends after "linha 30 fim", 12 characters.
  EXPECT_EQ(screen->col(), 12);
  // A console line longer than the screen wraps.
  screen->qout(std::string(85, 'w'));
  // 80 characters fill one row and the remaining 5 wrap onto the bottom row.
  EXPECT_EQ(rt::rtrim(screen->rowText(24)), "wwwww");
  EXPECT_EQ(mem->output().substr(0, 16), "linha 1\nlinha 2\n");

  // With the console off, a line reaches neither the output nor the screen.
  screen->setConsole(false);
  screen->qout("escondido");
  EXPECT_EQ(mem->output().find("escondido"), std::string::npos);
  EXPECT_EQ(rt::rtrim(screen->rowText(24)), "wwwww");
}

TEST_F(ScreenTest, ScreenTextHasEveryRowWithLineEnds) {
  screen->write(24, 0, "fim");
  std::string text = screen->screenText();
  // Each row is 80 characters plus CR LF: 25 × 82 = 2050.
  EXPECT_EQ(text.size(), 25u * 82);
  EXPECT_EQ(text.substr(24 * 82, 3), "fim");
  EXPECT_EQ(text.substr(80, 2), "\r\n");
}

TEST_F(ScreenTest, BatchedDrawingReachesTheTerminalOnceAtTheOutermostEnd) {
  screen->refresh();
  int before = mem->framesPresented();
  // The clock moves past the refresh interval, so only the nesting can hold the frame back.
  mem->advance(1000);
  screen->beginDraw();
  screen->beginDraw();
  screen->box(1, 1, 5, 20, kSingleFrame, 0x1F, ' ');
  screen->write(2, 2, "texto");
  screen->endDraw();
  EXPECT_EQ(mem->framesPresented(), before);
  // Only the outermost endDraw presents, and presents once.
  screen->endDraw();
  EXPECT_EQ(mem->framesPresented(), before + 1);
}

TEST_F(ScreenTest, FrequentWritesAreShownAtABoundedRate) {
  screen->refresh();
  int before = mem->framesPresented();
  // Without the clock moving, even 10000 writes present nothing.
  for (int i = 0; i < 10000; ++i) screen->write(24, 0, "registro " + std::to_string(i));
  EXPECT_EQ(mem->framesPresented(), before);  // the clock has not moved
  mem->advance(kRefreshIntervalMs);
  screen->write(24, 0, "registro final");
  EXPECT_EQ(mem->framesPresented(), before + 1);
  // What was not shown yet is shown before the next keyboard wait.
  screen->write(24, 0, "depois");
  // Pending changes are presented before the keyboard is read.
  screen->inkey();
  EXPECT_EQ(mem->framesPresented(), before + 2);
}

// A text drawn again where it stands changes nothing, so the screen skips the cells; whatever
// changed them in between must still be drawn over.
TEST_F(ScreenTest, TextDrawnAgainCoversWhateverChangedItsCells) {
  struct Case {
    const char* what;
    std::function<void(Screen&)> change;
  };
  // 0x1E differs from the standard attribute, so a colour left behind fails the check.
  const Attr other = 0x1E;
  const Case cases[] = {
      {"a cell", [](Screen& s) { s.putCell(24, 2, Cell{'x', 0x1E}); }},
      {"another text", [](Screen& s) { s.write(24, 1, "zz"); }},
      {"a clear", [](Screen& s) { s.clear(24, 0, 24, 79); }},
      {"a colour only", [&](Screen& s) { s.recolour(24, 0, 24, 79, other); }},
      {"a restored region", [](Screen& s) { s.restoreRegion(24, 0, 24, 1, std::string("q\x07r\x07")); }},
      {"a scroll", [](Screen& s) { s.scroll(23, 0, 24, 79, 1); }},
      {"a box", [](Screen& s) { s.box(23, 0, 24, 10, "+-+|+-+|", 0x70); }},
      {"a clear screen", [](Screen& s) { s.clearScreen(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    screen->write(24, 0, "Lendo dados de RIITEM");
    c.change(*screen);
    // The same text at the same place again must redraw every cell the change touched.
    screen->write(24, 0, "Lendo dados de RIITEM");
    EXPECT_EQ(chars(24, 0, 20), "Lendo dados de RIITEM");
    // All 21 cells of the text must carry the standard attribute.
    for (int col = 0; col <= 20; ++col) EXPECT_EQ(screen->cell(24, col).attr, screen->standardAttr()) << col;
  }
}

TEST_F(ScreenTest, TitleAndSoundsGoToTheBackend) {
  screen->setTitle("Ampliação"_cp850);
  EXPECT_EQ(mem->title(), "Ampliação"_cp850.str());
  EXPECT_EQ(screen->title(), "Ampliação"_cp850.str());
  screen->bell();
  // The tone counts as a bell on this backend, so two in all.
  screen->tone(500, 1.0 / 18);
  EXPECT_EQ(mem->bells(), 2);
}

}  // namespace
}  // namespace scr

namespace scr {
namespace {

// The console's routines by name work on the process's screen.
TEST(ScreenRoutines, CalledByName) {
  auto b = std::make_unique<MemoryBackend>();
  MemoryBackend* mem = b.get();
  // The returned screen is the process's one, which the routines by name work on.
  Screen& s = useScreenBackend(std::move(b));
  auto& reg = rt::registry();
  EXPECT_EQ(reg.call("SETCOLOR", {rt::Value("W+/B")}).text(), "W/N,N/W,N/N,N/N,N/W");
  reg.call("DISPOUTAT", {rt::Value(3), rt::Value(4), rt::Value("abc")});
  EXPECT_EQ(s.cell(3, 4).ch, 'a');
  // The colour set above, W+/B, is bright white on blue, 0x1F.
  EXPECT_EQ(s.cell(3, 4).attr, 0x1F);
  rt::Value saved = reg.call("SAVESCREEN", {rt::Value(3), rt::Value(4), rt::Value(3), rt::Value(6)});
  // Columns 4 to 6 of row 3, two bytes per cell: 6.
  EXPECT_EQ(saved.text().size(), 6u);
  reg.call("DISPBOX", {rt::Value(0), rt::Value(0), rt::Value(5), rt::Value(10), rt::Value(2), rt::Value("GR/N")});
  // Frame 2 is the double frame, corner 0xC9.
  EXPECT_EQ(s.cell(0, 0).ch, '\xC9');
  reg.call("QOUT", {rt::Value("total"), rt::Value(12)});
  EXPECT_EQ(mem->output(), "total         12");  // a number in its default width, as ? shows it
  reg.call("HB_KEYPUT", {rt::Value(key::kEnter)});
  EXPECT_EQ(reg.call("NEXTKEY").asInt(), key::kEnter);
  EXPECT_EQ(reg.call("INKEY").asInt(), key::kEnter);
  EXPECT_EQ(reg.call("LASTKEY").asInt(), key::kEnter);
  EXPECT_EQ(reg.call("MAXROW").asInt(), 24);
  EXPECT_EQ(reg.call("MAXCOL").asInt(), 79);
  // Right then Enter choose the second button, so ALERT returns 2.
  reg.call("HB_KEYPUT", {rt::Value(key::kRight)});
  reg.call("HB_KEYPUT", {rt::Value(key::kEnter)});
  auto buttons = rt::Value::array({rt::Value("Sim"), rt::Value("Não"_cp850)});
  EXPECT_EQ(reg.call("ALERT", {rt::Value("Pergunta"), buttons}).asInt(), 2);
  // The box under the alert is still there once it closes.
  EXPECT_EQ(s.cell(0, 0).ch, '\xC9');
}

}  // namespace
}  // namespace scr
