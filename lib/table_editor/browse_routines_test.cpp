// CTRLDBEDIT, DOGET and INSERECOLUNA called by name from the expression language, on the browse
// object a running browse hands to its key routine written as a block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/table_editor/browse_object.h"
#include "lib/table_editor/editor_test_support.h"
#include "lib/table_editor/table_editor.h"
#include "lib/tables/area_browse.h"
#include "lib/tables/table_open.h"
#include "platform/expr/expr.h"
#include "platform/runtime/objects.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/keys.h"

namespace tabedit {
namespace {

using testing::dbfreadDump;

const std::string kRight = "\x1b[C", kEsc = "\x1b", kF3 = "\x1bOR", kF4 = "\x1bOS", kCtrlY = "\x19";

class ByName : public testing::ItemFolder {
 protected:
  void SetUp() override {
    ItemFolder::SetUp();
    for (const char* v : {"SEEN", "KEPT", "SETUP"}) rt::variables().erase(v);
  }
  void TearDown() override {
    for (const char* v : {"SEEN", "KEPT", "SETUP"}) rt::variables().erase(v);
    ItemFolder::TearDown();
  }
  // RIITEM open shared, a browse of ITEM and DESCRICAO on rows 2-8, columns 2-60.
  std::unique_ptr<scr::Browse> openBrowse() {
    tables::openTable("RIITEM");
    int area = ts::store().current();
    auto b = std::make_unique<scr::Browse>(2, 2, 8, 60, tables::areaBrowseSource(area));
    b->addColumn(fieldColumn(area, 1, "ITEM"));
    b->addColumn(fieldColumn(area, 4, "DESCRICAO"));
    return b;
  }
  static std::string row(int r) { return scr::screen().rowText(r).substr(0, 61); }
  // A row of the three columns ITEM (4 wide), Dobro (a number's default text: 10 digits, the point and 5
  // decimals) and DESCRICAO (20), from column 2 to 60.
  static std::string cells(const std::string& item, const std::string& dobro, const std::string& descricao) {
    return "  " + rt::padRight(item, 4) + " " + rt::padLeft(dobro, 16) + " " + rt::padRight(descricao, 20) +
           std::string(17, ' ');
  }
};

// The browse's key routine is a block that calls CTRLDBEDIT by name with actions written as
// blocks: Space inserts a column by name (INSERECOLUNA), F4 moves the browse through its object,
// F3 edits the current cell by name (DOGET). The set-up callback gets the same object.
TEST_F(ByName, AKeyRoutineWrittenAsABlockRunsTheEditorAndItsActionsWorkOnTheBrowse) {
  const std::string f3 = std::to_string(scr::key::f(3)), f4 = std::to_string(scr::key::f(4));
  rt::Value routine = expr::makeBlock(
      "{|nMode, nCol, oB| CTRLDBEDIT(nMode, nCol, oB, {"
      "{32, {|o, c, col| SEEN := col:HEADING + '/' + STR(c, 1), INSERECOLUNA(o, 2, 'Dobro', 'QTDE * 2')}}, "
      "{" +
      f4 +
      ", {|o| o:GoBottom(), 1}}, "
      "{" +
      f3 +
      ", {|o| KEPT := o, DOGET(o), 1}}}, "
      ".F., 0, .F., .F., .F., NIL, .F., {|o| SETUP := o:ColCount})}");
  ASSERT_TRUE(routine.isBlock());
  ui::testing::ScreenFixture screen(" " + kRight + kRight + kF4 + kF3 + kCtrlY + "Roda\r" + kEsc);
  auto b = openBrowse();
  const int last = b->run(languageKeyRoutine(routine));
  EXPECT_EQ(last, 27);
  EXPECT_EQ(rt::variables().get("SEEN").textOr("?"), "ITEM/1");
  EXPECT_EQ(rt::variables().get("SETUP").intOr(-1), 2);  // the set-up ran before the column came
  ASSERT_EQ(b->columnCount(), 3);
  EXPECT_EQ(b->column(2).heading, "Dobro");
  // The browse on screen: the new column between the two, the last record edited.
  EXPECT_EQ(row(2), "  ITEM Dobro            DESCRICAO" + std::string(28, ' '));
  EXPECT_EQ(row(3), cells("1", "2.00000", "Parafuso"));
  EXPECT_EQ(row(4), cells("2", "4.00000", "Porca"));
  EXPECT_EQ(row(5), cells("3", "6.00000", "Roda"));
  EXPECT_EQ(row(6), std::string(61, ' '));
  ts::store().closeAll();
  const std::vector<std::string> dump = dbfreadDump("RIITEM.DBF");
  ASSERT_EQ(dump.size(), 4u) << (dump.empty() ? std::string() : dump[0]);
  EXPECT_EQ(dump[3],
            "{\"deleted\": false, \"values\": {\"ITEM\": \"3\", \"NCM\": \"73181502\", "
            "\"QTDE\": \"3.0\", \"DESCRICAO\": \"Roda\", \"OBS\": \"\"}}");

  // The object kept past its browse answers nothing and the routines refuse it.
  const rt::Value kept = rt::variables().get("KEPT");
  ASSERT_TRUE(kept.isObject());
  EXPECT_TRUE(rt::send(kept, "COLCOUNT").isNil());
  EXPECT_TRUE(rt::send(kept, "GOTOP").isNil());
  handler.records.clear();
  for (const char* call :
       {"INSERECOLUNA(KEPT, 1, 'X', 'ITEM')", "DOGET(KEPT)", "CTRLDBEDIT(4, 1, KEPT)", "DOGET(5)"})
    expr::evaluate(call);
  ASSERT_EQ(handler.records.size(), 4u);
  const char* operations[] = {"INSERECOLUNA", "DOGET", "CTRLDBEDIT", "DOGET"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(handler.records[i].genCode, 1) << i;
    EXPECT_EQ(handler.records[i].subCode, 1099) << i;
    EXPECT_EQ(handler.records[i].operation, operations[i]) << i;
  }
}

// The object's own messages while its browse is on screen: moves, positions, columns.
TEST_F(ByName, TheBrowseObjectMovesTheBrowseAndReadsItsState) {
  auto b = openBrowse();
  ui::testing::ScreenFixture screen;
  BrowseBinding binding(*b);
  rt::variables().set("KEPT", binding.object());
  struct Case {
    const char* expression;
    std::string value;  // as the value's text: numbers in their default text
  } cases[] = {
      {"KEPT:ColCount", "2"},
      {"KEPT:nTop", "2"},
      {"KEPT:nRight", "60"},
      {"KEPT:GetColumn(2):Heading", "DESCRICAO"},
      {"EVAL(KEPT:GetColumn(2):Block)", "Parafuso            "},
      {"KEPT:Down():Down():RowPos", "3"},
      {"KEPT:Stabilize()", ".T."},
      {"EVAL(KEPT:GetColumn(2):Block)", "Arruela             "},
      {"KEPT:HitBottom", ".F."},
      {"KEPT:Down():HitBottom", ".T."},
      {"KEPT:GoTop():Stabilize()", ".T."},
      {"EVAL(KEPT:GetColumn(1):Block)", "1  "},
      {"KEPT:ColPos := 2", "2"},
      {"KEPT:ColPos", "2"},
      {"VALTYPE(KEPT:GetColumn(3))", "U"},
  };
  for (const auto& c : cases) {
    rt::Value v = expr::evaluate(c.expression);
    std::string text = v.isNumber()    ? std::to_string(v.asInt())
                       : v.isLogical() ? (v.logical() ? ".T." : ".F.")
                                       : v.textOr("<?>");
    EXPECT_EQ(text, c.value) << c.expression;
  }
  EXPECT_EQ(handler.records.size(), 0u);
}

// A caller by name may pass any column number, and may have deleted every column: the key
// action still runs, on the current column or on an empty one, and nothing reads past the
// browse's columns.
TEST_F(ByName, AnyColumnNumberAndABrowseWithoutColumnsAreSafe) {
  auto b = openBrowse();
  ui::testing::ScreenFixture screen;
  BrowseBinding binding(*b);
  rt::variables().set("KEPT", binding.object());
  const std::string f2 = std::to_string(scr::key::f(2));
  const std::string call =
      "CTRLDBEDIT(4, 99, KEPT, {{" + f2 + ", {|o, c, col| SEEN := STR(c, 1) + '[' + col:HEADING + ']', 1}}})";
  struct Step {
    const char* before;
    std::string seen;
  } steps[] = {
      {"KEPT:ColPos := 2", "2[DESCRICAO]"},
      {"KEPT:DelColumn(1):Heading + KEPT:DelColumn(1):Heading", "1[]"},
  };
  for (const auto& step : steps) {
    expr::evaluate(step.before);
    scr::screen().pushKey(scr::key::f(2));
    ASSERT_EQ(scr::screen().inkey(0), scr::key::f(2));
    EXPECT_EQ(expr::evaluate(call).intOr(-1), 1) << step.before;
    EXPECT_EQ(rt::variables().get("SEEN").textOr("?"), step.seen) << step.before;
  }
  EXPECT_EQ(b->columnCount(), 0);
  EXPECT_EQ(handler.records.size(), 0u);
}

}  // namespace
}  // namespace tabedit
