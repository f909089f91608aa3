// TABLETOCLIPBOARD, COPYTOCLIPBOARD, STRFIELD, GETFIELDS and SETFIELDS called by name.
#include "lib/transfer/clipboard_table.h"

#include <gtest/gtest.h>

#include "lib/text/value_text.h"
#include "lib/transfer/transfer_test_support.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/objects.h"
#include "platform/runtime/settings.h"

namespace transfer {
namespace {

// Reaches the routines through the registry by their names, as the browse editor does.
rt::Value call(const char* name, std::vector<rt::Value> args = {}) {
  return rt::registry().call(name, std::move(args));
}

class ClipboardTable : public testing::TransferFolder {
 protected:
  void SetUp() override {
    TransferFolder::SetUp();
    ASSERT_TRUE(ts::store().create("ITENS", {{"CODIGO", 'C', 4, 0},
                                             {"PRECO", 'N', 8, 2},
                                             {"DATA", 'D', 8, 0},
                                             {"ATIVO", 'L', 1, 0},
                                             {"OBS", 'M', 10, 0}}));
    ASSERT_TRUE(ts::store().open({"ITENS", "", ts::OpenMode::Exclusive}));
    ts::WorkArea* a = ts::store().currentArea();
    // Row 1's memo has CR LF and quotes, row 2's code a quote and no date, and row 3's memo the
    // soft break 8D before an LF; together they cover each rewrite clipboardValue makes.
    struct Row {
      const char* codigo;
      double preco;
      int day;
      bool ativo;
      std::string obs;
    } rows[] = {{"A1", 12.5, 3, true, "Linha 1\r\nLinha \"2\""},
                {"B\"2", 0, 0, false, ""},
                {"C3", 1234.75, 28, true, "soft\x8D\nbreak"}};
    for (const Row& r : rows) {
      a->appendBlank();
      a->fieldPut("CODIGO", rt::Value(r.codigo));
      a->fieldPut("PRECO", rt::Value::number(r.preco, 2));
      // A zero day leaves DATA empty, which shows as '  /  /  '.
      if (r.day) a->fieldPut("DATA", rt::Value(rt::Date::fromYmd(2026, 12, r.day)));
      a->fieldPut("ATIVO", rt::Value(r.ativo));
      a->fieldPut("OBS", rt::Value::memo(r.obs));
    }
    // Starting on record 2 lets the tests check that the record is restored.
    a->goTo(2);
  }
};

TEST_F(ClipboardTable, TableFieldsAsTabSeparatedText) {
  auto& s = screen();
  s.fillPattern();
  const std::string before = scr::screen().screenText();
  call("TABLETOCLIPBOARD");
  // 'B"2' is stored padded to four characters and loses its quote, so it shows as 'B2 ' with one
  // trailing blank; '12,50' comes from the two-decimal PRECO.
  EXPECT_EQ(scr::screen().clipboard(),
            "CODIGO\tPRECO\tDATA\tATIVO\tOBS\t\r\n"
            "A1  \t12,50\t03/12/26\tVerdadeiro\t\"Linha 1\nLinha 2\"\r\n"
            "B2 \t0,00\t  /  /  \tFalso\t\r\n"
            "C3  \t1234,75\t28/12/26\tVerdadeiro\t\"soft\nbreak\"\r\n");
  EXPECT_EQ(s.backend().clipboardSent(), scr::screen().clipboard()) << "handed to the terminal";
  EXPECT_EQ(ts::store().currentArea()->recNo(), 2u);
  // fillPattern before the call makes any leftover of the wait box or the bar show up in this
  // comparison.
  EXPECT_EQ(scr::screen().screenText(), before) << "the screen is restored";
  EXPECT_TRUE(handler.records.empty());
}

TEST_F(ClipboardTable, FilterAndConfirmation) {
  // The cancellable bar reads a key at its first step and when it draws (at 100 %, not at
  // 33,33 % nor 66,67 %; the 100 ms between reads three records do not take); then the
  // alert's keys.
  auto& s = screen("xx" + std::string(1, static_cast<char>(ui::testing::kSnapshotKey)) + "\r");
  // Only C3 is both active and above 100: A1's price is 12,50 and B2 is inactive.
  call("TABLETOCLIPBOARD", {rt::Value(), rt::Value(true), rt::Value("ATIVO .AND. PRECO > 100")});
  EXPECT_EQ(scr::screen().clipboard(),
            "CODIGO\tPRECO\tDATA\tATIVO\tOBS\t\r\n"
            "C3  \t1234,75\t28/12/26\tVerdadeiro\t\"soft\nbreak\"\r\n");
  const std::vector<std::string> rows = s.dialogRows();
  ASSERT_FALSE(rows.empty());
  // The confirmation alert's text is expected as the first dialog row.
  EXPECT_EQ(rows.front(), "Os dados foram copiados para a memória"_cp850.str());
}

// A browse's columns: their headings (";" a blank) and the values of their blocks.
TEST_F(ClipboardTable, BrowseColumns) {
  screen();
  // A minimal browse: COLCOUNT and GETCOLUMN read the COLUNAS array (GETCOLUMN counts from 1), and
  // each column keeps HEADING and BLOCK as plain variables.
  rt::ClassDef column("TTESTCOLUNA");
  column.var("HEADING").var("BLOCK");
  rt::registerClass(column);
  rt::ClassDef browse("TTESTBROWSE");
  browse.var("COLUNAS", rt::Value::array());
  browse.method("COLCOUNT", [](rt::Instance& self, std::span<rt::Value>) {
    return rt::Value(static_cast<long long>(self.var("COLUNAS").arr().size()));
  });
  browse.method("GETCOLUMN", [](rt::Instance& self, std::span<rt::Value> args) {
    return self.var("COLUNAS").arr()[static_cast<std::size_t>(args[0].asInt() - 1)];
  });
  rt::registerClass(browse);
  auto makeColumn = [](const std::string& heading, const char* field) {
    rt::Value c = rt::newInstance("TTESTCOLUNA");
    rt::instanceOf(c)->var("HEADING") = rt::Value(heading);
    std::string name = field;
    // The block reads its field from the current area at call time, so it follows the record loop.
    rt::instanceOf(c)->var("BLOCK") = rt::Value::block("{|| " + name + "}", [name](std::span<rt::Value>) {
      return ts::store().currentArea()->fieldGet(name);
    });
    return c;
  };
  rt::Value b = rt::newInstance("TTESTBROWSE");
  rt::instanceOf(b)->var("COLUNAS").arr().push_back(makeColumn("Preço;unitário"_cp850.str(), "PRECO"));
  rt::instanceOf(b)->var("COLUNAS").arr().push_back(makeColumn("Cód"_cp850.str(), "CODIGO"));
  call("TABLETOCLIPBOARD", {b});
  // The clipboard holds CP850 bytes, so it is converted to UTF-8 before comparing; only the
  // browse's two columns appear, in the browse's order, with the heading's ';' turned into a
  // blank.
  EXPECT_EQ(rt::cp850ToUtf8(scr::screen().clipboard()),
            "Preço unitário\tCód\t\r\n12,50\tA1  \r\n0,00\tB2 \r\n1234,75\tC3  \r\n");
}

TEST_F(ClipboardTable, CopyToClipboardGivesTheTextBefore) {
  screen();
  // Each call returns the clipboard text from before it: '' at first, then 'um', then the number's
  // text '2,5'.
  EXPECT_EQ(call("COPYTOCLIPBOARD", {rt::Value("um")}).text(), "");
  EXPECT_EQ(call("COPYTOCLIPBOARD", {rt::Value::number(2.5, 1)}).text(), "um");
  EXPECT_EQ(call("COPYTOCLIPBOARD").text(), "2,5");
  EXPECT_EQ(call("COPYTOCLIPBOARD").text(), "2,5") << "reading leaves it";
}

TEST_F(ClipboardTable, FieldUtilities) {
  screen();
  ts::store().currentArea()->goTo(3);
  // STRFIELD gives the field's value at its width and decimals with a point, not a comma; a second
  // argument is formatted the same way, and an unknown name gives ''.
  EXPECT_EQ(call("STRFIELD", {rt::Value("PRECO")}).text(), " 1234.75");
  EXPECT_EQ(call("STRFIELD", {rt::Value("preco"), rt::Value::number(7, 0)}).text(), "    7.00");
  EXPECT_EQ(call("STRFIELD", {rt::Value("NADA")}).text(), "");
  const rt::Value got = call("GETFIELDS", {rt::list("CODIGO", "NADA", "ativo")});
  // GETFIELDS pairs each known name, as written, with its value; 'NADA' is left out.
  EXPECT_EQ(text::valueToText(got), "CODIGO, C3  , ativo, Verdadeiro");
  const rt::Value set =
      call("SETFIELDS", {rt::list(rt::list("CODIGO", "Z9"), rt::list("NADA", 1), rt::list("PRECO", 3))});
  // SETFIELDS writes the known fields and returns an empty array even though 'NADA' does not
  // exist; 'Z9' is padded to the field's width.
  EXPECT_TRUE(set.isArray() && set.arr().empty());
  EXPECT_EQ(ts::store().currentArea()->fieldGet("CODIGO").text(), "Z9  ");
  EXPECT_EQ(ts::store().currentArea()->fieldGet("PRECO").num().value, 3);
  EXPECT_TRUE(handler.records.empty());
}

}  // namespace
}  // namespace transfer
