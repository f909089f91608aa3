/*
 * Tests the table browse against numbered in-memory records and a memory screen backend. Keys are
 * fed as raw terminal sequences, and run or the single-step calls move the browse. Expected rows
 * are built from the same layout: a heading row, then one row per record with a 6-wide code and a
 * 10-wide name. Counters for rows drawn and records skipped check that moves redraw and reread
 * only what changed.
 */
#include "platform/screen/browse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"

namespace scr {
namespace {

// Raw input sequences that the memory backend hands to the screen's key reading; run reports them
// as codes such as key::kEsc and key::kEnter.
const std::string kEnter = "\r", kEsc = "\x1b", kUp = "\x1b[A", kDown = "\x1b[B", kRight = "\x1b[C",
                  kLeft = "\x1b[D", kHomeK = "\x1b[H", kEndK = "\x1b[F", kPgUpK = "\x1b[5~", kPgDnK = "\x1b[6~",
                  kCtrlPgUpK = "\x1b[5;5~", kCtrlPgDnK = "\x1b[6;5~", kF2 = "\x1bOQ", kF5 = "\x1b[15~";

// Records 1..n that exist only as numbers: record r has the code r and the name "Nome r".
struct Records {
  long long n = 0;
  long long pos = 1;
  BrowseSource source() {
    BrowseSource s;
    // Clamped to 1..max(1, n), so a source with no records stays on 1. The result is the distance
    // actually moved, which is shorter than k at either end.
    s.skip = [this](long long k) {
      long long to = std::clamp(pos + k, 1LL, std::max(1LL, n));
      long long moved = to - pos;
      pos = to;
      return moved;
    };
    s.goTop = [this] { pos = 1; };
    s.goBottom = [this] { pos = std::max(1LL, n); };
    s.empty = [this] { return n == 0; };
    s.position = [this] { return pos; };
    s.count = [this] { return n; };
    return s;
  }
};

struct BrowseTest : ::testing::Test {
  // Non-owning pointer to the backend handed to screen(), kept so that tests can feed keys to it.
  MemoryBackend* mem = nullptr;
  Records recs;
  void SetUp() override {
    auto b = std::make_unique<MemoryBackend>();
    mem = b.get();
    screen().reset(std::move(b));
    rt::settings().reset();
    // Standard colour W/B and enhanced N/W: the tests expect the current cell in N/W and the rest
    // in W/B.
    screen().setColour("W/B,N/W");
  }
  void TearDown() override {
    screen().reset(std::make_unique<MemoryBackend>());
    rt::settings().reset();
  }
  // The browse of the tests: rows 2 to 7 (a heading and 5 data rows), columns 0 to 29, with
  // a code (6 wide) and a name (10 wide).
  std::unique_ptr<Browse> make(long long n) {
    recs.n = n;
    recs.pos = 1;
    auto b = std::make_unique<Browse>(2, 0, 7, 29, recs.source());
    b->addColumn({"Codigo", [this] { return rt::Value(static_cast<long long>(recs.pos)); }, "999999", 0, ""});
    b->addColumn({"Nome", [this] { return rt::Value("Nome " + std::to_string(recs.pos)); }, "", 10, ""});
    return b;
  }
  std::vector<std::string> grid() const {
    std::vector<std::string> out;
    for (int r = 2; r <= 7; ++r) out.push_back(screen().rowText(r).substr(0, 30));
    return out;
  }
  static std::string line(long long code, const std::string& name = "") {
    // Example: line(7) is the code right-aligned in 6 columns, a space and "Nome 7" padded to 10,
    // all padded to 30.
    std::string c = rt::padLeft(std::to_string(code), 6);
    return rt::padRight(c + " " + rt::padRight(name.empty() ? "Nome " + std::to_string(code) : name, 10), 30);
  }
  static std::vector<std::string> page(long long first, int count) {
    std::vector<std::string> out{rt::padRight("Codigo Nome", 30)};
    for (int i = 0; i < 5; ++i) out.push_back(i < count ? line(first + i) : std::string(30, ' '));
    return out;
  }
};

TEST_F(BrowseTest, ShowsAPageAndTheCurrentCell) {
  auto b = make(100);
  b->stabilise();
  EXPECT_EQ(grid(), page(1, 5));
  // Row 3 is the first data row under the heading on row 2. The code column (0 to 5) is the
  // current cell; the name from column 7 is not.
  EXPECT_EQ(screen().cell(3, 0).attr, colourAttr("N/W"));  // current cell
  EXPECT_EQ(screen().cell(3, 7).attr, colourAttr("W/B"));
  EXPECT_EQ(screen().cell(4, 0).attr, colourAttr("W/B"));
  EXPECT_EQ(recs.pos, 1);  // the source is back on the current record
  EXPECT_EQ(screen().row(), 3);
  EXPECT_EQ(screen().col(), 0);
}

TEST_F(BrowseTest, NavigationKeys) {
  struct Case {
    const char* name;
    std::string keys;
    long long current;  // record
    int rowPos;
    long long firstShown;
  } cases[] = {
      {"Down", kDown + kDown, 3, 3, 1},
      {"Down past the page scrolls", kDown + kDown + kDown + kDown + kDown + kDown, 7, 5, 3},
      {"Up on the first record stays", kUp, 1, 1, 1},
      {"PgDn", kPgDnK, 6, 1, 6},
      {"PgDn twice then PgUp", kPgDnK + kPgDnK + kPgUpK, 6, 1, 6},
      {"Ctrl+PgDn", kCtrlPgDnK, 100, 5, 96},
      {"Ctrl+PgDn, Ctrl+PgUp", kCtrlPgDnK + kCtrlPgUpK, 1, 1, 1},
      {"Down at the end stays", kCtrlPgDnK + kDown, 100, 5, 96},
      {"Up from the end scrolls back", kCtrlPgDnK + kUp + kUp + kUp + kUp + kUp, 95, 1, 95},
  };
  for (const auto& c : cases) {
    // A fresh backend for each case, so each case's keys start on an empty input and screen.
    SetUp();
    auto b = make(100);
    mem->feed(c.keys + kEsc);
    // run ends on the fed Esc and returns it as its last key.
    EXPECT_EQ(b->run(), key::kEsc) << c.name;
    EXPECT_EQ(recs.pos, c.current) << c.name;
    // Trace for "Up from the end": Ctrl+PgDn leaves record 100 on row 5 with 96 first. Four Ups
    // reach 96 on row 1, and the fifth scrolls, leaving 95 first.
    EXPECT_EQ(b->rowPos(), c.rowPos) << c.name;
    EXPECT_EQ(grid(), page(c.firstShown, 5)) << c.name;
  }
}

TEST_F(BrowseTest, ShortTablesLeaveRowsBlank) {
  auto b = make(3);
  // Three Downs on three records: the third finds no record below, and F2 reads hitBottom after
  // it. Enter then ends run.
  mem->feed(kDown + kDown + kDown + kF2 + kEnter);
  bool hitBottom = false;
  screen().bindKey(key::f(2), [&](int) { hitBottom = b->hitBottom(); });
  EXPECT_EQ(b->run(), key::kEnter);
  EXPECT_TRUE(hitBottom);
  EXPECT_EQ(grid(), page(1, 3));
  EXPECT_EQ(recs.pos, 3);
}

TEST_F(BrowseTest, MovesDrawOnlyWhatChanged) {
  auto b = make(100);
  b->stabilise();
  std::uint64_t drawn = b->rowsDrawn();
  EXPECT_EQ(drawn, 5u);
  b->down();
  b->stabilise();
  EXPECT_EQ(b->rowsDrawn() - drawn, 2u);  // the row left and the row entered
  for (int i = 0; i < 3; ++i) b->down(), b->stabilise();
  drawn = b->rowsDrawn();
  std::uint64_t skipped = b->recordsSkipped();
  b->down();  // at the bottom row: the rows scroll and one new row is read
  b->stabilise();
  EXPECT_EQ(b->rowsDrawn() - drawn, 2u);
  // Scrolling rereads at most 3 records, not the whole page of 5.
  EXPECT_LE(b->recordsSkipped() - skipped, 3u);
  EXPECT_EQ(grid(), page(2, 5));
  drawn = b->rowsDrawn();
  b->right();
  b->stabilise();
  EXPECT_EQ(b->rowsDrawn() - drawn, 1u);  // the cell cursor moved on the current row
  // Row 7 now holds record 6, and the current cell has moved to its name at column 7.
  EXPECT_EQ(screen().cell(7, 7).attr, colourAttr("N/W"));
  EXPECT_EQ(screen().cell(7, 0).attr, colourAttr("W/B"));
  b->stabilise();
  EXPECT_EQ(b->rowsDrawn() - drawn, 1u);  // stable: nothing more
}

// What a page costs in skips is the same at the top, the middle and the end of a table of
// a million records.
TEST_F(BrowseTest, PageCostDoesNotDependOnWhereOrHowBig) {
  // The large count makes any cost that grows with position or size show up in the skip count.
  auto b = make(1'000'000);
  b->stabilise();
  auto pageCost = [&] {
    std::uint64_t before = b->recordsSkipped();
    b->pageDown();
    b->stabilise();
    return b->recordsSkipped() - before;
  };
  std::uint64_t atTop = pageCost();
  // The source is moved directly, then refreshAll and stabilise run before the middle page is
  // measured.
  recs.pos = 500'000;
  b->refreshAll();
  b->stabilise();
  std::uint64_t inMiddle = pageCost();
  b->goBottom();
  b->stabilise();
  // Two pages back from the end, so the measured pageDown still has records to move over.
  b->pageUp();
  b->stabilise();
  b->pageUp();
  b->stabilise();
  std::uint64_t nearEnd = pageCost();
  EXPECT_EQ(atTop, inMiddle);
  EXPECT_EQ(atTop, nearEnd);
  // At most 3 skips for each of the page's 5 data rows.
  EXPECT_LE(atTop, 3u * 5u);
}

TEST_F(BrowseTest, FrozenColumnsStayWhileOthersScroll) {
  recs.n = 10;
  // Rows 0 to 3 (a heading and 3 data rows), columns 0 to 19. K, A and B with their one-column
  // gaps fill the 20 columns, so C starts out of view.
  Browse b(0, 0, 3, 19, recs.source());
  auto text = [this](const char* prefix) {
    return [this, prefix] { return rt::Value(std::string(prefix) + std::to_string(recs.pos)); };
  };
  b.addColumn({"K", text("k"), "", 3, ""});
  b.addColumn({"A", text("a"), "", 7, ""});
  b.addColumn({"B", text("b"), "", 7, ""});
  b.addColumn({"C", text("c"), "", 7, ""});
  // Column 1 (K) stays on screen while the others pan.
  b.setFrozen(1);
  b.stabilise();
  EXPECT_EQ(screen().rowText(0).substr(0, 20), "K   A       B       ");
  EXPECT_EQ(screen().rowText(1).substr(0, 20), "k1  a1      b1      ");
  b.right();
  b.right();
  b.right();  // to C: A scrolls out, K stays
  b.stabilise();
  // colPos counts every column, K included, so C is 4.
  EXPECT_EQ(b.colPos(), 4);
  EXPECT_EQ(screen().rowText(0).substr(0, 20), "K   B       C       ");
  EXPECT_EQ(screen().rowText(1).substr(0, 20), "k1  b1      c1      ");
  // C now starts at column 12 where B was, and its cell on row 1 is the current one.
  EXPECT_EQ(screen().cell(1, 12).attr, colourAttr("N/W"));
  b.panHome();
  b.stabilise();
  EXPECT_EQ(b.colPos(), 1);
  EXPECT_EQ(screen().rowText(0).substr(0, 20), "K   A       B       ");
  // With K, A and B in view, end stops at B (3), not at C.
  b.end();
  EXPECT_EQ(b.colPos(), 3);
  b.deleteColumn(2);
  b.stabilise();
  EXPECT_EQ(screen().rowText(0).substr(0, 20), "K   B       C       ");
}

TEST_F(BrowseTest, KeyRoutineContract) {
  auto b = make(100);
  struct Call {
    int mode, column;
    long long record;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls;
  int refreshes = 0;
  mem->feed(kUp + kF5 + kRight + "x" + kEsc);
  // The routine returns 1 to go on, 2 for F5 (counted as a refresh) and 0 for Esc, which ends run.
  int last = b->run([&](int mode, int column, Browse& br) {
    calls.push_back({mode, column, recs.pos});
    EXPECT_EQ(&br, b.get());
    if (mode != 4) return 1;
    int k = screen().lastKey();
    if (k == key::f(5)) return ++refreshes, 2;
    if (k == key::kEsc) return 0;
    return 1;
  });
  // Trace: a start call, then mode 1 for Up on record 1 and 4 for F5 on column 1. Right moves to
  // column 2 without a call, and "x" reports 4. Mode 0 comes while Esc is not yet read, and 4 for
  // Esc.
  EXPECT_EQ(last, key::kEsc);
  EXPECT_EQ(refreshes, 1);
  // Lone ESC is not a key yet when the browse looks for waiting keys: it is idle first.
  EXPECT_EQ(calls, (std::vector<Call>{{-1, 1, 1}, {1, 1, 1}, {4, 1, 1}, {4, 2, 1}, {0, 2, 1}, {4, 2, 1}}));
}

TEST_F(BrowseTest, EmptySourceDrawsNothingAndTellsTheRoutine) {
  // With no records only the heading is drawn. The routine's 0 answer to the fed key (mode 4) ends
  // run.
  auto b = make(0);
  std::vector<int> modes;
  mem->feed("x");
  b->run([&](int mode, int, Browse&) {
    modes.push_back(mode);
    return mode == 4 ? 0 : 1;
  });
  EXPECT_EQ(modes, (std::vector<int>{-1, 3, 4}));
  EXPECT_EQ(grid(), page(1, 0));
}

TEST_F(BrowseTest, RefreshCurrentRereadsOneRow) {
  auto b = make(10);
  std::string renamed;
  // Record 2's name changes only once renamed is set, which happens after its row is already
  // drawn.
  b->column(2).value = [&] { return rt::Value(recs.pos == 2 && !renamed.empty() ? renamed : "Nome " + std::to_string(recs.pos)); };
  b->stabilise();
  b->down();
  b->stabilise();
  renamed = "Trocado";
  std::uint64_t drawn = b->rowsDrawn();
  // Record 2 is current, on row 4; refreshCurrent redraws just that row with the new name.
  b->refreshCurrent();
  b->stabilise();
  EXPECT_EQ(b->rowsDrawn() - drawn, 1u);
  EXPECT_EQ(screen().rowText(4).substr(0, 30), line(2, "Trocado"));
}

// Headings, separators and footings take their rows from the rectangle (rows 2 to `bottom`);
// the data rows are what is left, and scrolling them never touches the frame rows.
TEST_F(BrowseTest, FootingsAndSeparatorsTakeTheirRowsFromTheRectangle) {
  const std::string blank(30, ' ');
  auto rows = [](std::vector<std::string> r) {
    for (auto& x : r) x = rt::padRight(x, 30);
    return r;
  };
  struct Case {
    const char* name;
    int bottom;
    std::string headSep, footSep;
    bool footings;
    std::string keys;
    std::vector<std::string> expected;  // rows 2 to bottom
    int dataRows;
  } cases[] = {
      {"footing row only", 6, "", "", true, "",
       rows({"Codigo Nome", line(1), line(2), line(3), "Total  9 itens"}), 3},
      {"both separators, one line", 8, "\xC4", "\xC4", true, "",
       rows({"Codigo Nome", std::string(17, '\xC4'), line(1), line(2), line(3), std::string(17, '\xC4'), "Total  9 itens"}), 3},
      {"a junction between columns", 6, "\xCD\xD1\xCD", "\xC1\xC4", false, "",
       rows({"Codigo Nome", std::string(6, '\xCD') + "\xD1" + std::string(10, '\xCD'), line(1), line(2),
             std::string(6, '\xC4') + "\xC1" + std::string(10, '\xC4')}), 2},
      {"scrolling keeps the frame", 8, "\xC4", "\xC4", true, kDown + kDown + kDown + kDown,
       rows({"Codigo Nome", std::string(17, '\xC4'), line(3), line(4), line(5), std::string(17, '\xC4'), "Total  9 itens"}), 3},
      {"paging keeps the frame", 8, "\xC4", "\xC4", true, kPgDnK + kUp + kUp,
       rows({"Codigo Nome", std::string(17, '\xC4'), line(2), line(3), line(4), std::string(17, '\xC4'), "Total  9 itens"}), 3},
      // Too low for everything and one data row: the separators go first, then the footings.
      {"three rows drop the separators", 4, "\xC4", "\xC4", true, "", rows({"Codigo Nome", line(1), "Total  9 itens"}), 1},
      {"two rows drop the footings", 3, "\xC4", "\xC4", true, "", rows({"Codigo Nome", line(1)}), 1},
  };
  for (const auto& c : cases) {
    SetUp();
    // Each case starts from a fresh backend with nine records and the first one current.
    recs.n = 9;
    recs.pos = 1;
    // Example "both separators, one line": rows 2 to 8 are 7 rows. The heading, two separators and
    // a footing take 4, leaving 3 data rows.
    Browse b(2, 0, c.bottom, 29, recs.source());
    b.addColumn({"Codigo", [this] { return rt::Value(static_cast<long long>(recs.pos)); }, "999999", 0, ""});
    b.addColumn({"Nome", [this] { return rt::Value("Nome " + std::to_string(recs.pos)); }, "", 10, ""});
    if (c.footings) {
      b.column(1).footing = "Total";
      b.column(2).footing = "9 itens";
    }
    // Separator rows span 17 columns (6 + gap + 10). With a multi-character separator the expected
    // rows put one character across each column and another at the gap at column 6.
    b.setHeadingSeparator(c.headSep);
    b.setFootingSeparator(c.footSep);
    mem->feed(c.keys + kEsc);
    b.run();
    std::vector<std::string> shown;
    for (int r = 2; r <= c.bottom; ++r) shown.push_back(screen().rowText(r).substr(0, 30));
    EXPECT_EQ(shown, c.expected) << c.name;
    EXPECT_EQ(screen().rowText(c.bottom + 1).substr(0, 30), blank) << c.name;  // nothing drawn below
    EXPECT_EQ(b.rowCount(), c.dataRows) << c.name;
    // The data rows must match both the row count and the span from dataTop to dataBottom.
    EXPECT_EQ(b.dataBottom() - b.dataTop() + 1, c.dataRows) << c.name;
  }
}

TEST_F(BrowseTest, AFootingWiderThanItsHeadingWidensTheColumn) {
  recs.n = 2;
  Browse b(0, 0, 3, 29, recs.source());
  b.addColumn({"Nr", [this] { return rt::Value(static_cast<long long>(recs.pos)); }, "99", 0, ""});
  b.addColumn({"Nome", [this] { return rt::Value("Nome " + std::to_string(recs.pos)); }, "", 0, ""});
  b.column(1).footing = "Total";
  b.stabilise();
  // "Total" is 5 wide against the 2 of "Nr" and its "99" picture, so Nr takes 5 columns and Nome
  // starts at column 6.
  EXPECT_EQ(screen().rowText(0).substr(0, 30), rt::padRight("Nr    Nome", 30));
  EXPECT_EQ(screen().rowText(1).substr(0, 30), rt::padRight(" 1    Nome 1", 30));
  EXPECT_EQ(screen().rowText(2).substr(0, 30), rt::padRight(" 2    Nome 2", 30));
  EXPECT_EQ(screen().rowText(3).substr(0, 30), rt::padRight("Total", 30));
  EXPECT_EQ(screen().cell(3, 0).attr, colourAttr("W/B"));  // the frame in the standard colour
}

}  // namespace
}  // namespace scr
