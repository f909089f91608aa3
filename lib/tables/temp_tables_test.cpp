// DBCREATETEMP, DUPLREG, APAGATABELA, ACREATESTRUCT, TAMANHOCAMPO and DATABASEINFO, called by
// name as the system's programs call them.
#include "lib/tables/temp_tables.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/tables/files_test_support.h"
#include "lib/tables/table_open.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"

namespace tables {
namespace {

namespace fs = std::filesystem;
using testing::DataFolder;

// Calls go through the runtime registry by name, as the system's programs make them.
rt::Value call(const char* name, std::vector<rt::Value> args = {}) { return rt::registry().call(name, std::move(args)); }

// Each record becomes CODIGO trimmed, then QTD, then "*" when deleted. It leaves the pointer on
// the last record, so callers reposition before relying on it.
std::string codes(ts::WorkArea& a) {
  std::string out;
  for (std::uint32_t n = 1; n <= a.recCount(); ++n) {
    a.goTo(n);
    out += rt::rtrim(a.fieldGet("CODIGO").text()) + std::to_string(a.fieldGet("QTD").asInt()) + (a.deleted() ? "*" : "") + " ";
  }
  return out;
}

class TempTables : public DataFolder {
 protected:
  void TearDown() override {
    // TEMPMEM is removed so a value set in one test cannot force the memory choice in the next.
    rt::variables().erase("TEMPMEM");
    DataFolder::TearDown();
  }
};

TEST_F(TempTables, TemporaryTableInMemoryWithTwoOrders) {
  rt::Value structure = rt::list(rt::list("NOME", "C", 10, 0), rt::list("VALOR", "N", 8, 2));
  // The key list mixes both forms: plain text, and {key, condition}.
  rt::Value keys = rt::list(rt::Value("NOME"), rt::list("STR(VALOR,8,2)", "VALOR > 1"));
  const std::string alias = call("DBCREATETEMP", {structure, keys}).text();
  ASSERT_FALSE(alias.empty());
  EXPECT_EQ(alias.substr(0, 2), "TM");
  EXPECT_EQ(ts::store().alias(), alias) << "the new table is selected";
  ts::WorkArea* a = ts::store().currentArea();
  // The path starts with the memory prefix even though the alias does not.
  EXPECT_EQ(a->fullPath().rfind("MEM:", 0), 0u);
  EXPECT_TRUE(a->exclusive());
  ASSERT_EQ(a->orderCount(), 2);
  EXPECT_EQ(a->order(), 1);
  EXPECT_EQ(a->orderKey(1), "NOME");
  EXPECT_EQ(a->orderFor(2), "VALOR > 1");
  // c, a and b get VALOR 0, 1 and 2, so order 1 gives "abc" and order 2, limited to VALOR > 1,
  // gives only "b".
  const char* names[] = {"c", "a", "b"};
  for (int i = 0; i < 3; ++i) {
    a->appendBlank();
    a->fieldPut("NOME", rt::Value(names[i]));
    a->fieldPut("VALOR", rt::Value::number(i, 2));
  }
  a->goTop();
  std::string order1;
  for (a->goTop(); !a->eof(); a->skip(1)) order1 += rt::rtrim(a->fieldGet("NOME").text());
  a->setOrder(2);
  std::string order2;
  for (a->goTop(); !a->eof(); a->skip(1)) order2 += rt::rtrim(a->fieldGet("NOME").text());
  EXPECT_EQ(order1, "abc");
  EXPECT_EQ(order2, "b") << "only VALOR > 1";
  EXPECT_TRUE(handler.records.empty());
}

TEST_F(TempTables, StructureFromTheCurrentTableOnDisk) {
  openTable("RIITEM");
  const int riitem = ts::store().current();
  // Field names: those fields of the current table; inMemory false: on disk.
  const std::string alias = call("DBCREATETEMP", {rt::list("qtd", "CODIGO", "NAOHA"), rt::Value(), rt::Value(false)}).text();
  ASSERT_FALSE(alias.empty());
  ts::WorkArea* a = ts::store().currentArea();
  EXPECT_TRUE(fs::exists(a->fullPath()));
  EXPECT_EQ(a->structure(), (ts::TableStructure{{"QTD", 'N', 6, 0}, {"CODIGO", 'C', 8, 0}}));
  EXPECT_EQ(a->orderCount(), 0);
  // No fields at all: the whole structure of the current table.
  ts::store().select(riitem);
  // A single text key gives exactly one order.
  call("DBCREATETEMP", {rt::Value(), rt::Value("CODIGO"), rt::Value(false), rt::Value(), rt::Value("COPIA")});
  ASSERT_EQ(ts::store().alias(), "COPIA");
  EXPECT_EQ(ts::store().currentArea()->structure(), ts::store().area(riitem)->structure());
  EXPECT_EQ(ts::store().currentArea()->orderCount(), 1);
}

// A structure the store refuses: the failure is written to ERRO.LOG and raised again.
TEST_F(TempTables, CreationFailureIsLoggedAndRaised) {
  // A character field of length 0 is the structure the store refuses.
  rt::Value bad = rt::list(rt::list("NOME", "C", 0, 0));
  EXPECT_EQ(call("DBCREATETEMP", {bad, rt::Value(), rt::Value(false)}).text(), "");
  ASSERT_EQ(handler.records.size(), 1u);
  // The raised record reaches the test handler once, unchanged by the logging.
  EXPECT_EQ(handler.records[0].genCode, 20);
  EXPECT_TRUE(fs::exists("ERRO.LOG"));
}

TEST_F(TempTables, DuplicatesRecords) {
  openTable("RIITEM");
  ts::WorkArea* a = ts::store().currentArea();
  a->goTo(2);
  call("DUPLREG");
  EXPECT_EQ(a->recNo(), 2u) << "back on the record it was on";
  // No condition: only the current record (B2, record 2) is appended.
  EXPECT_EQ(codes(*a), "E1 B2 D3 A4 C5 B2 ");
  // From the first record, every one with QTD > 3, with a replacement.
  call("DUPLREG", {rt::Value("QTD > 3"), rt::list(rt::list("CODIGO", "Z")), rt::Value(false)});
  EXPECT_EQ(codes(*a), "E1 B2 D3 A4 C5 B2 Z4 Z5 ");
  // From the current record on (the fourth).
  a->goTo(4);
  // From record 4 on, QTD = 4 matches A4 (record 4) and Z4 (record 7); C5, B2 and Z5 do not.
  call("DUPLREG", {rt::Value("QTD = 4")});
  EXPECT_EQ(codes(*a), "E1 B2 D3 A4 C5 B2 Z4 Z5 A4 Z4 ");
  EXPECT_TRUE(handler.records.empty());
}

TEST_F(TempTables, DropsTableFile) {
  ASSERT_TRUE(ts::store().create("apagar", {{"X", 'C', 1, 0}}));
  // The lower-case name with its extension still finds and removes the file.
  EXPECT_TRUE(call("APAGATABELA", {rt::Value("apagar.dbf")}).logical());
  EXPECT_FALSE(fs::exists("apagar.dbf"));
  EXPECT_FALSE(fs::exists("APAGAR.DBF"));
  // A table that never existed also counts as dropped.
  EXPECT_TRUE(call("APAGATABELA", {rt::Value("NAOHA")}).logical());
}

TEST_F(TempTables, StructureOfNamedFields) {
  ASSERT_TRUE(ts::store().create("OUTRO", {{"NOME", 'C', 30, 0}, {"VALOR", 'N', 12, 2}}));
  openTable("OUTRO");
  const int outro = ts::store().current();
  // RIITEM serves the names without an alias. The test expects lower-case "data" to find DATA, and
  // NAOHA to be left out.
  const rt::Value s = call("ACREATESTRUCT", {rt::list("CODIGO", "OUTRO->VALOR", "NAOHA", "data"), rt::Value("RIITEM")});
  ASSERT_TRUE(s.isArray());
  ASSERT_EQ(s.arr().size(), 3u);
  auto row = [&](std::size_t i) {
    const rt::Array& f = s.arr()[i].arr();
    return f[0].text() + " " + f[1].text() + " " + std::to_string(f[2].asInt()) + " " + std::to_string(f[3].asInt());
  };
  EXPECT_EQ(row(0), "CODIGO C 8 0");
  EXPECT_EQ(row(1), "VALOR N 12 2");
  EXPECT_EQ(row(2), "DATA D 8 0");
  // RIITEM was opened only for the call, so it is closed again and OUTRO is still selected.
  EXPECT_EQ(ts::store().areaOf("RIITEM"), 0) << "opened for the call, closed again";
  EXPECT_EQ(ts::store().current(), outro);
}

TEST_F(TempTables, FieldLength) {
  // An alias that is not open is opened for the question and closed again afterwards.
  EXPECT_EQ(call("TAMANHOCAMPO", {rt::Value("RIITEM->CODIGO")}).asInt(), 8);
  EXPECT_EQ(ts::store().areaOf("RIITEM"), 0) << "opened for the question, closed again";
  EXPECT_EQ(call("TAMANHOCAMPO", {rt::Value("RIITEM->NAOHA")}).asInt(), 0);
  openTable("RIITEM");
  // Without an alias, the current area answers.
  EXPECT_EQ(call("TAMANHOCAMPO", {rt::Value("QTD")}).asInt(), 6);
  EXPECT_NE(ts::store().areaOf("RIITEM"), 0);
}

TEST_F(TempTables, DatabaseInfo) {
  // The default driver is not SQL, so only its name comes back.
  EXPECT_EQ(call("DATABASEINFO").text(), "DBFNTX");
}

}  // namespace
}  // namespace tables
