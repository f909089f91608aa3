/*
 * These tests check that the screen environment object from AMBIENTE and the table object from
 * ABRETABELA put back what they changed, also when a C++ exception unwinds past them. The objects
 * are held in rt::Value locals or run-time variables, so leaving scope or erasing the variable
 * triggers the restore. Table tests work on PRODUTO, indexed on CODIGO, with OUTRA as the table
 * selected beforehand. A second process confirms that writing through a field assignment leaves no
 * record lock behind. A message naming no field must show the class error dialog and give nil.
 */
#include <gtest/gtest.h>

#include "lib/environment/screen_environment.h"
#include "lib/environment/table_object.h"
#include "lib/tables/table_open.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/expr/expr.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/error.h"
#include "platform/runtime/objects.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/variables.h"
#include "platform/tablestore/table_store.h"
#include "tests/support/second_process.h"
#include "tests/support/temp_dir.h"

namespace environment {
namespace {

// Thrown only to unwind out of a block while the objects are alive, standing in for a failing
// dialog.
struct DialogFailed {};

// Another workstation: opens the table args[0] shared and locks record args[1], which must hold
// args[2] in NOME (what this process wrote reached it).
SECOND_PROCESS_ACTION(lockRecordHolding) {
  // Errors take the fallback answer, so a failure surfaces through the exit codes below: 1 when
  // the table does not open, 2 when the lock fails, 3 when NOME differs.
  rt::installErrorHandler([](rt::ErrorRecord&) { return rt::HandlerAnswer::fallBack(); });
  if (!ts::store().open({args.at(0), "", ts::OpenMode::Shared})) return 1;
  ts::WorkArea& area = *ts::store().currentArea();
  area.goTo(static_cast<std::uint32_t>(std::stoul(args.at(1))));
  if (!area.lockRecord()) return 2;
  return area.fieldGet("NOME").text() == args.at(2) ? 0 : 3;
}

// Every change is made inside the try block, and env is destroyed during unwinding. The
// expectations after the catch prove that destruction restored the screen image, colour, cursor
// shape, position and both settings.
TEST(ScreenEnvironment, GivesBackScreenCursorColourAndSettingsAlsoWhenAnErrorUnwinds) {
  ui::testing::ScreenFixture screen;
  scr::Screen& s = scr::screen();
  screen.fillPattern();
  s.setColour("W+/B,N/W");
  s.setPos(7, 9);
  rt::settings().set(rt::SetId::DateFormat, rt::Value("dd/mm/yyyy"));
  rt::settings().set(rt::SetId::Exact, rt::Value(false));
  const std::string image = s.saveAll();
  const std::string colour = s.colour();
  s.setCursor(scr::CursorShape::Insert);
  try {
    rt::Value env = rt::registry().call("AMBIENTE");
    ASSERT_EQ(rt::send(env, "CLASSNAME").text(), "tAmbiente");
    s.setColour("R/G");
    s.clearScreen();
    s.setCursor(scr::CursorShape::None);
    rt::settings().set(rt::SetId::DateFormat, rt::Value("mm-dd-yy"));
    rt::settings().set(rt::SetId::Exact, rt::Value(true));
    throw DialogFailed{};
  } catch (const DialogFailed&) {
  }
  EXPECT_EQ(s.saveAll(), image);
  EXPECT_EQ(s.colour(), colour);
  // The saved colour reads back as five entries, with the ones not set filled in.
  EXPECT_EQ(colour, "W+/B,N/W,N/N,N/N,N/W");
  EXPECT_EQ(s.cursor(), scr::CursorShape::Insert);
  EXPECT_EQ(s.row(), 7);
  EXPECT_EQ(s.col(), 9);
  EXPECT_EQ(rt::settings().get(rt::SetId::DateFormat).text(), "dd/mm/yyyy");
  EXPECT_FALSE(rt::settings().exact());
  // Settings are shared across tests, so they are returned to their defaults here.
  rt::settings().reset();
}

// PRODUTO is appended as C3, A1, B2, D4, giving record numbers 1 to 4, indexed on CODIGO and
// closed again. OUTRA is only created. The screen fixture queues a single Enter.
class TableObject : public ::testing::Test {
 protected:
  void SetUp() override {
    ts::store().closeAll();
    cd_ = std::make_unique<testsupport::ScopedChdir>(dir.path());
    rt::variables().erase("CTRLUSO");
    ASSERT_TRUE(ts::store().create("PRODUTO.DBF", {{"CODIGO", 'C', 6, 0}, {"NOME", 'C', 12, 0}}));
    ASSERT_TRUE(ts::store().open({"PRODUTO.DBF", "", ts::OpenMode::Exclusive}));
    ts::WorkArea* a = ts::store().currentArea();
    const char* codes[] = {"C3", "A1", "B2", "D4"};
    for (const char* c : codes) {
      a->appendBlank();
      a->fieldPut("CODIGO", rt::Value(c));
      a->fieldPut("NOME", rt::Value(std::string("Nome ") + c));
    }
    ts::IndexRequest r;
    r.file = "PRODUTO";
    r.key = "CODIGO";
    ASSERT_TRUE(a->createIndex(r));
    ts::store().closeAll();
    ASSERT_TRUE(ts::store().create("OUTRA.DBF", {{"X", 'C', 1, 0}}));
  }
  void TearDown() override {
    ts::store().closeAll();
    cd_.reset();
  }
  testsupport::TempDir dir;
  ui::testing::ScreenFixture screen{"\r"};

 private:
  std::unique_ptr<testsupport::ScopedChdir> cd_;
};

// PRODUTO is already open at order 1, scoped "B" to "C9", on record 3 (B2), with OUTRA selected
// afterwards. The fourth argument opens the object at order 0. After unwinding, OUTRA is selected
// again and PRODUTO is back on its record, order and scopes.
TEST_F(TableObject, ABorrowedTableStaysOpenOnItsRecordOrderAndScopesAfterAnErrorUnwinds) {
  tables::OpenOptions o;
  o.indexes = {"PRODUTO"};
  o.order = 1;
  tables::openTable("PRODUTO", o);
  ts::WorkArea* w = ts::store().currentArea();
  w->setScopeTop(rt::Value("B"));
  w->setScopeBottom(rt::Value("C9"));
  w->goTo(3);
  tables::openTable("OUTRA");
  const int outra = ts::store().current();
  try {
    std::vector<rt::Value> args = {rt::Value("PRODUTO"), rt::Value(), rt::Value(), rt::Value(0)};
    rt::Value t = openTableObject(args);
    EXPECT_TRUE(rt::send(t, "LESTAVAABERTO").logical());
    EXPECT_EQ(ts::store().currentArea()->order(), 0);
    ts::store().currentArea()->setScopeTop(rt::Value());
    ts::store().currentArea()->goTo(4);
    throw DialogFailed{};
  } catch (const DialogFailed&) {
  }
  EXPECT_EQ(ts::store().current(), outra);
  ts::WorkArea* again = ts::store().area(ts::store().areaOf("PRODUTO"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->recNo(), 3u);
  EXPECT_EQ(again->order(), 1);
  EXPECT_EQ(again->scopeTop().text(), "B");
  EXPECT_EQ(again->scopeBottom().text(), "C9");
}

// The object opened PRODUTO itself, so CLOSE closes it and reselects OUTRA. A second CLOSE must
// leave that selection unchanged.
TEST_F(TableObject, ATableTheObjectOpenedIsClosedAndTheAreaBeforeSelectedAgain) {
  tables::openTable("OUTRA");
  const int outra = ts::store().current();
  rt::Value t = rt::registry().call("ABRETABELA", {rt::Value("PRODUTO"), rt::Value("PRODUTO")});
  EXPECT_FALSE(rt::send(t, "LESTAVAABERTO").logical());
  EXPECT_NE(ts::store().areaOf("PRODUTO"), 0);
  rt::send(t, "CLOSE");
  EXPECT_EQ(ts::store().areaOf("PRODUTO"), 0);
  EXPECT_EQ(ts::store().current(), outra);
  rt::send(t, "CLOSE");  // a second Close does nothing harmful
  EXPECT_EQ(ts::store().current(), outra);
}

TEST_F(TableObject, AnObjectWhoseTableCouldNotBeOpenedLeavesTheSelectedTableAlone) {
  tables::openTable("OUTRA");
  const int outra = ts::store().current();
  // The previous handler is kept so it can be reinstalled once the failing object is gone.
  rt::ErrorHandler previous = rt::installErrorHandler([](rt::ErrorRecord&) { return rt::HandlerAnswer::fallBack(); });
  {
    // The object lives only inside the block, so its destruction also happens before OUTRA is
    // checked.
    rt::Value t = rt::registry().call("ABRETABELA", {rt::Value("NAOEXISTE")});
    EXPECT_EQ(rt::send(t, "CALIAS").text(), "");
    rt::send(t, "CLOSE");
  }
  rt::installErrorHandler(previous);
  EXPECT_EQ(ts::store().areaOf("OUTRA"), outra);
  EXPECT_EQ(ts::store().current(), outra);
}

// Character fields come back padded to their width, for example "Nome B2" plus five blanks for
// NOME's 12 columns. With the scope "B" to "C9", Lista yields only B2 and C3, leaving out A1 and
// D4.
TEST_F(TableObject, FieldsAnswerAsMessagesAndAnAssignmentIsWrittenUnderTheRecordLock) {
  rt::variables().set("T", rt::registry().call("ABRETABELA", {rt::Value("PRODUTO"), rt::Value("PRODUTO")}));
  EXPECT_EQ(expr::evaluate("T:Seek('B2'):Nome").text(), "Nome B2     ");
  EXPECT_TRUE(expr::evaluate("T:Found()").logical());
  EXPECT_EQ(expr::evaluate("T:Codigo").text(), "B2    ");
  EXPECT_EQ(expr::evaluate("T:FieldPos('NOME')").asInt(), 2);
  EXPECT_EQ(expr::evaluate("T:Nome := 'Trocado'").text(), "Trocado");
  EXPECT_EQ(expr::evaluate("T:GetPut('NOME')").text(), "Trocado     ");
  rt::Value lista = expr::evaluate("T:Lista('CODIGO', NIL, {'B', 'C9'})");
  ASSERT_EQ(lista.arr().size(), 2u);
  EXPECT_EQ(lista.arr()[0].text(), "B2    ");
  EXPECT_EQ(lista.arr()[1].text(), "C3    ");
  EXPECT_EQ(expr::evaluate("T:Codigo").text(), "B2    ");  // the walk puts the record back
  // No lock stays: another workstation locks the record at once.
  const std::uint32_t rec = ts::store().currentArea()->recNo();
  // The other process opens PRODUTO shared, locks this record and expects the new NOME. It could
  // not lock a record this process still held.
  testsupport::Holder other("lockRecordHolding",
                           {(dir.path() / "PRODUTO").string(), std::to_string(rec), "Trocado     "});
  EXPECT_TRUE(other.held());
  other.release();
  rt::variables().erase("T");
  // Erasing the only variable holding the object closes the table it opened.
  EXPECT_EQ(ts::store().areaOf("PRODUTO"), 0);
}

TEST_F(TableObject, AMessageThatIsNoFieldShowsTheClassErrorAndGivesNil) {
  // The look key snapshots the dialog, and the following Enter dismisses it so the send can
  // return.
  ui::testing::ScreenFixture look(std::string(1, ui::testing::kLook) + "\r");
  look.snapshotOnKey();
  rt::Value t = rt::registry().call("ABRETABELA", {rt::Value("PRODUTO")});
  rt::Value v = rt::send(t, "PRECO");
  EXPECT_TRUE(v.isNil());
  EXPECT_EQ(look.dialogRows(), (std::vector<std::string>{"Erro na classe tTabela!", "Objeto: \"PRECO\" não é um metodo, propriedade ou campo da"_cp850.str(),
                                                         "tabela \"PRODUTO\"", "", "Ok"}))
      << look.snapshotText();
}

}  // namespace
}  // namespace environment
