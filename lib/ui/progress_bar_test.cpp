// PROGBAR's default position under an active order, and the mouse hit tests with a click
// read from the input.
#include <gtest/gtest.h>

#include "lib/ui/message_box.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/tablestore/table_store.h"

namespace ui {
namespace {

using testing::DialogFolderFixture;

// Four records whose codes run backwards: under the index on CODIGO the last record is the
// first in order.
TEST(ProgressBarOrder, DefaultPositionIsThePlaceInTheActiveOrder) {
  DialogFolderFixture f;
  ASSERT_TRUE(ts::store().create(f.path("ITENS"), {{"CODIGO", 'C', 4, 0}}));
  ts::OpenRequest open;
  open.path = f.path("ITENS");
  open.mode = ts::OpenMode::Exclusive;
  ASSERT_TRUE(ts::store().open(open));
  ts::WorkArea& w = *ts::store().currentArea();
  for (const char* code : {"D", "C", "B", "A"}) {
    w.appendBlank();
    w.fieldPut("CODIGO", rt::Value(code));
  }
  ASSERT_TRUE(w.createIndex({f.path("ITENS"), "CODIGO"}));
  w.goTo(4);  // "A": record 4, first in the order
  EXPECT_TRUE(progressBar({}));
  const std::string message = "Processando, Aguarde... 25%";
  EXPECT_EQ(f.screen().row(9).substr(20, 39), rt::padCentre(message, 39, '\xC4'));
  for (int c = 20; c <= 29; ++c) EXPECT_EQ(f.screen().cell(10, c).ch, '\xDB') << "column " << c;
  EXPECT_EQ(f.screen().cell(10, 30).ch, '\xB0');

  w.setOrder(0);  // no order: the record number
  progressBar({});
  EXPECT_EQ(f.screen().row(9).substr(20, 39), rt::padCentre("Processando, Aguarde...100%", 39, '\xC4'));
  ts::store().closeAll();
}

TEST(MouseAreaClick, ClickReadFromTheInputLandsInTheArea) {
  // A left click at row 5, column 11 (xterm reports 1-based column;row), then one at row 7.
  DialogFolderFixture f("\x1b[<0;12;6M\x1b[<0;12;8M");
  scr::screen().setEventMask(scr::mask::kAll);
  EXPECT_EQ(scr::screen().inkey(0.0), scr::key::kLeftDown);
  EXPECT_EQ(rt::registry().call("MROW").asInt(), 5);
  EXPECT_EQ(rt::registry().call("MCOL").asInt(), 11);
  EXPECT_TRUE(clickedInArea(5, 10, 7, 20));
  EXPECT_FALSE(clickedInArea(5, 11, 7, 20));  // column 11 is the left side itself
  EXPECT_EQ(scr::screen().inkey(0.0), scr::key::kLeftDown);
  EXPECT_FALSE(mouseInArea(5, 10, 7, 20));  // row 7 is the bottom side
  scr::screen().setEventMask(scr::mask::kKeyboard);
}

}  // namespace
}  // namespace ui
