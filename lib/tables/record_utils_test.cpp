// FIELDTOHASH, MOVECAMPOS, DBCV, EXTRAI_REG and EXTRAI_MAT on a real table.
#include "lib/tables/record_utils.h"

#include <gtest/gtest.h>

#include "lib/tables/files_test_support.h"
#include "lib/tables/table_open.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/variables.h"

namespace tables {
namespace {

// Renders a value the way the expectations spell it. Texts are quoted, and numbers use their own
// decimals (a negative count as none). Arrays are braced and comma-joined recursively, logicals
// are .T./.F., and anything else shows as its type letter.
std::string show(const rt::Value& v) {
  if (v.isText()) return "\"" + v.text() + "\"";
  if (v.isNumber()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::max(v.num().decimals, 0), v.asDouble());
    return buf;
  }
  if (v.isArray()) {
    std::string s = "{";
    for (std::size_t i = 0; i < v.arr().size(); ++i) s += (i ? "," : "") + show(v.arr()[i]);
    return s + "}";
  }
  if (v.isLogical()) return v.logical() ? ".T." : ".F.";
  return std::string(1, v.typeLetter());
}

// CLIENTES: three customers with an index on their code, closed.
class RecordUtils : public ::testing::Test {
 protected:
  // Records are stored in code order 003, 001, 002, so record order and CLICOD index order differ.
  // Everything is closed at the end, so each test starts with the table closed.
  void SetUp() override {
    ts::store().closeAll();
    ASSERT_TRUE(ts::store().create("CLIENTES", {{"CLI_COD", 'C', 3, 0}, {"NOME", 'C', 6, 0}, {"VALOR", 'N', 8, 2}}));
    ASSERT_TRUE(ts::store().open({"CLIENTES", "", ts::OpenMode::Exclusive}));
    ts::WorkArea* a = ts::store().currentArea();
    const char* codes[] = {"003", "001", "002"};
    const char* names[] = {"CAU", "ANA", "BIA"};
    const double values[] = {30.25, 10.5, 20};
    for (int i = 0; i < 3; ++i) {
      a->appendBlank();
      a->fieldPut("CLI_COD", rt::Value(codes[i]));
      a->fieldPut("NOME", rt::Value(names[i]));
      a->fieldPut("VALOR", rt::Value(rt::Number(values[i], 2)));
    }
    ts::IndexRequest index;
    index.file = "CLICOD";
    index.key = "CLI_COD";
    ASSERT_TRUE(a->createIndex(index));
    ts::store().closeAll();
  }
  void TearDown() override { ts::store().closeAll(); }

  // Calls go through the registry, so missing trailing arguments take the routine's defaults
  // (separator "{}").
  rt::Value extract(std::vector<rt::Value> args) { return rt::registry().call("EXTRAI_REG", args); }

  testsupport::TempDir dir_;
  // Members are built in order, so the temporary folder exists before the working directory moves
  // into it; handler_.records holds the error records the tests check.
  testsupport::ScopedChdir cd_{dir_.path()};
  testing::RecordingHandler handler_;
};

TEST_F(RecordUtils, ExtractFromRecordsTableOfCases) {
  const rt::Value nil;
  struct Case {
    std::vector<rt::Value> args;  // expression, table, index, condition, seek key, while, separator
    std::string expected;
  };
  // In record order VALOR is 30.25, 10.5 and 20. Separator "0" sums them to 60.75, and VALOR > 15
  // keeps CAU and BIA. A seek of 002 starts at BIA and the while-condition goes on to CAU, while
  // 009 finds nothing. With .F. the sum stays at its start, 0.
  const std::vector<Case> cases = {
      // Without a while-condition only the record reached is looked at.
      {{rt::Value("NOME"), rt::Value("CLIENTES")}, "{\"CAU   \"}"},
      {{rt::Value("TRIM(NOME)"), rt::Value("CLIENTES"), nil, nil, nil, rt::Value(".T.")}, "{\"CAU\",\"ANA\",\"BIA\"}"},
      {{rt::Value("TRIM(NOME)"), rt::Value("CLIENTES"), nil, nil, nil, rt::Value(".T."), rt::Value(", ")},
       "\"CAU, ANA, BIA\""},
      {{rt::Value("TRIM(NOME)"), rt::Value("CLIENTES"), nil, rt::Value("VALOR > 15"), nil, rt::Value(".T."),
        rt::Value("")},
       "\"CAUBIA\""},
      {{rt::Value("VALOR"), rt::Value("CLIENTES"), nil, nil, nil, rt::Value(".T."), rt::Value("0")}, "60.75"},
      {{rt::Value("TRIM(NOME)"), rt::Value("CLIENTES"), rt::Value("CLICOD"), nil, rt::Value("002"), rt::Value(".T.")},
       "{\"BIA\",\"CAU\"}"},
      {{rt::Value("TRIM(NOME)"), rt::Value("CLIENTES"), rt::Value("CLICOD"), nil, rt::Value("002")}, "{\"BIA\"}"},
      {{rt::Value("TRIM(NOME)"), rt::Value("CLIENTES"), rt::Value("CLICOD"), nil, rt::Value("009"), rt::Value(".T.")},
       "{}"},
      {{rt::Value("TRIM(NOME)"), rt::Value("CLIENTES"), rt::Value("CLICOD"), nil, rt::Value("001"),
        rt::Value("CLI_COD <= '002'"), rt::Value("/")},
       "\"ANA/BIA\""},
      {{rt::Value("NOME"), rt::Value("CLIENTES"), nil, rt::Value(".F."), nil, rt::Value(".T."), rt::Value("0")}, "0"},
  };
  // Each case must leave the table closed again and raise no error; the records are cleared so
  // each case is judged alone.
  for (const Case& c : cases) {
    std::string input;
    for (const rt::Value& a : c.args) input += show(a) + " ";
    EXPECT_EQ(show(extract(c.args)), c.expected) << input;
    EXPECT_EQ(ts::store().areaOf("CLIENTES"), 0) << "left open: " << input;
    for (auto& r : handler_.records) ADD_FAILURE() << r.summary() << " " << input;
    handler_.records.clear();
  }
}

TEST_F(RecordUtils, ExtractFromAnOpenTableKeepsItOpenAndTheSelection) {
  OpenOptions options;
  openTable("CLIENTES", options);
  const int clientes = ts::store().current();
  // Record 2 is ANA; the while-condition reads from the table's own position to the end, so CAU at
  // record 1 is left out.
  ts::store().area()->goTo(2);
  ts::store().select(clientes + 1);  // another, empty area is selected
  EXPECT_EQ(show(extract({rt::Value("TRIM(NOME)"), rt::Value("CLIENTES"), rt::Value(), rt::Value(), rt::Value(),
                          rt::Value(".T.")})),
            "{\"ANA\",\"BIA\"}");
  // The table was already open, so it stays open in its area, and the empty area stays selected.
  EXPECT_EQ(ts::store().areaOf("CLIENTES"), clientes);
  EXPECT_EQ(ts::store().current(), clientes + 1);
  // Without a table: the current area's record (none here: nothing collected).
  EXPECT_EQ(show(extract({rt::Value("NOME")})), "{}");
}

// A table that cannot be opened is not read in the current area's place, yet its failed open still
// reaches the handler.
TEST_F(RecordUtils, ExtractFromAMissingTableCollectsNothing) {
  EXPECT_EQ(show(extract({rt::Value("NOME"), rt::Value("NAOEXISTE"), rt::Value(), rt::Value(), rt::Value(),
                          rt::Value(".T.")})),
            "{}");
  EXPECT_FALSE(handler_.records.empty());  // the failed open went to the handler
}

TEST_F(RecordUtils, ExtractFromListWithNElem) {
  rt::variables().set("ALISTA", rt::list(rt::list("a", 1), rt::list("b", 2), rt::list("c", 3)));
  // N_ELEM holds a caller's value first, to check that each call puts it back.
  rt::variables().set("N_ELEM", rt::Value("caller's"));
  rt::Value list = rt::variables().get("ALISTA");
  EXPECT_EQ(show(rt::registry().call("EXTRAI_MAT", {list, rt::Value("ALISTA[N_ELEM, 1]")})), "{\"a\",\"b\",\"c\"}");
  EXPECT_EQ(show(rt::registry().call("EXTRAI_MAT", {list, rt::Value("ALISTA[N_ELEM, 1]"),
                                                    rt::Value("ALISTA[N_ELEM, 2] > 1"), rt::Value("-")})),
            "\"b-c\"");
  // An empty separator joins texts with nothing between them: "1", "2", "3" become "123".
  EXPECT_EQ(show(rt::registry().call("EXTRAI_MAT", {list, rt::Value("STR(N_ELEM, 1)"), rt::Value(), rt::Value("")})),
            "\"123\"");
  EXPECT_EQ(rt::variables().get("N_ELEM").text(), "caller's");
  // With N_ELEM absent before the call, it must be absent afterwards too.
  rt::variables().erase("N_ELEM");
  rt::registry().call("EXTRAI_MAT", {list, rt::Value("N_ELEM")});
  EXPECT_FALSE(rt::variables().exists("N_ELEM"));
  rt::variables().erase("ALISTA");
}

TEST_F(RecordUtils, FieldsOfTheCurrentRecord) {
  openTable("CLIENTES");
  ts::store().area()->goTo(2);
  rt::Value h = rt::registry().call("FIELDTOHASH");
  ASSERT_TRUE(h.isHash());
  std::string got;
  for (auto& [k, v] : h.hsh().entries()) got += k.text() + "=" + show(v) + " ";
  // The hash keeps field order and stored widths: NOME is padded to 6 and VALOR shows 2 decimals.
  EXPECT_EQ(got, "CLI_COD=\"001\" NOME=\"ANA   \" VALOR=10.50 ");

  // CLI_COD becomes C + COD, and names without "_" keep the whole name; 4 counts the starting "x"
  // too.
  std::vector<rt::Value> args = {rt::list("x")};
  EXPECT_EQ(show(rt::registry().call("MOVECAMPOS", std::span<rt::Value>(args))), "4");
  EXPECT_EQ(show(args[0]), "{\"x\",{\"CCOD\",\"CLI_COD\"},{\"CNOME\",\"NOME\"},{\"NVALOR\",\"VALOR\"}}");
}

TEST_F(RecordUtils, FieldOfAnotherArea) {
  const int clientes = openTable("CLIENTES");
  // Record 3 is BIA. Selecting the next area leaves the current one empty, so FIELD-> fails until
  // CLIENTES is selected again.
  ts::store().area()->goTo(3);
  ts::store().select(clientes + 1);
  const std::string number = std::to_string(clientes);
  // Aliases are trimmed and case-blind, and an area number names its area directly.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"CLIENTES->NOME", "\"BIA   \""},
      {"clientes -> valor", "20.00"},
      {number + "->CLI_COD", "\"002\""},
      {"XYZ->NOME", "\"" + "Area não disponível"_cp850.str() + "\""},
      {"CLIENTES->FOO", "\"" + "Campo não existe"_cp850.str() + "\""},
      {"FIELD->NOME", "\"" + "Area não disponível"_cp850.str() + "\""},  // the selected area is empty
  };
  for (const auto& [in, expected] : cases)
    EXPECT_EQ(show(rt::registry().call("DBCV", {rt::Value(in)})), expected) << in;
  // DBCV must not change the selected area.
  EXPECT_EQ(ts::store().current(), clientes + 1);
  ts::store().select(clientes);
  EXPECT_EQ(show(rt::registry().call("DBCV", {rt::Value("FIELD->NOME")})), "\"BIA   \"");
}

}  // namespace
}  // namespace tables
