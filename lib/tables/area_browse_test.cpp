// A browse over a real indexed table: its moves follow the active order and its scroll bar the
// key position in that order, not the record number.
#include "lib/tables/area_browse.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/text.h"
#include "platform/screen/browse_scroll_bar.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace tables {
namespace {

constexpr int kBarColumn = 40;

// 100 records whose codes run backwards (record r has the code 101 - r), indexed on the code.
ts::WorkArea& backwardsTable(const ui::testing::DialogFolderFixture& f) {
  EXPECT_TRUE(ts::store().create(f.path("ITENS"), {{"CODIGO", 'N', 4, 0}}));
  ts::OpenRequest open;
  open.path = f.path("ITENS");
  open.mode = ts::OpenMode::Exclusive;
  EXPECT_TRUE(ts::store().open(open));
  ts::WorkArea& w = *ts::store().currentArea();
  for (int r = 1; r <= 100; ++r) {
    w.appendBlank();
    w.fieldPut("CODIGO", rt::Value(101 - r));
  }
  EXPECT_TRUE(w.createIndex({f.path("ITENS"), "CODIGO"}));
  return w;
}

// A row of the browse showing the code (a 4-digit field, right-aligned).
std::string shown(int code) { return rt::padRight(rt::padLeft(std::to_string(code), 4), 80); }

std::string bar() {
  std::string s;
  for (int r = 1; r <= 10; ++r) s += scr::screen().cell(r, kBarColumn).ch;
  return s;
}

TEST(AreaBrowse, MovesInTheOrderAndTheBarShowsTheKeyPosition) {
  ui::testing::DialogFolderFixture f;
  ts::WorkArea& w = backwardsTable(f);
  w.goTo(20);  // code 81: the 81st key of the order
  scr::Browse b(1, 0, 10, 30, areaBrowseSource());
  b.addColumn({"", [&w] { return w.fieldGet("CODIGO"); }, "", 0, ""});
  b.stabilise();
  // The rows show the codes in order from 81 on.
  for (int r = 1; r <= 10; ++r) EXPECT_EQ(f.screen().row(r), shown(80 + r)) << r;
  scr::drawScrollBar(b, kBarColumn, 0x07);
  const std::string T(1, scr::kScrollTrack), M(1, scr::kScrollThumb);
  // 80 keys above, (100 - 81) - (10 - 1) = 10 below; thumb on 1 + 10 * 81 / 100 -> row 9.
  EXPECT_EQ(bar(), "^" + T + T + T + T + T + T + T + M + "v");

  b.goTop();
  b.stabilise();
  scr::drawScrollBar(b, kBarColumn, 0x07);
  EXPECT_EQ(w.recNo(), 100u);  // code 1
  EXPECT_EQ(bar(), " " + M + T + T + T + T + T + T + T + "v");
  EXPECT_EQ(f.screen().row(1), shown(1));

  w.setOrder(0);  // without an order the record number is the position
  w.goTo(50);
  scr::Browse plain(1, 0, 10, 30, areaBrowseSource(w.number()));
  plain.addColumn({"", [&w] { return w.fieldGet("CODIGO"); }, "", 0, ""});
  plain.stabilise();
  scr::drawScrollBar(plain, kBarColumn, 0x07);
  EXPECT_EQ(bar(), "^" + T + T + T + T + M + T + T + T + "v");
  ts::store().closeAll();
}

TEST(AreaBrowse, AClosedAreaHasNoRecords) {
  ui::testing::DialogFolderFixture f;
  ts::WorkArea& w = backwardsTable(f);
  scr::BrowseSource s = areaBrowseSource(w.number());
  EXPECT_FALSE(s.empty());
  ts::store().closeAll();
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.skip(5), 0);
  EXPECT_EQ(s.position(), 0);
  EXPECT_EQ(s.count(), 0);
}

}  // namespace
}  // namespace tables
