// The structure change engine on real tables in a temporary working folder: what is kept,
// what MANUT.LOG says, how a failed rename is undone, damaged tables left alone. Processes
// killed in the middle, full disks, other workstations and the rules of a case-sensitive file
// system are in structure_change_posix_test.cpp.
#include "lib/tables/structure_change.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "lib/tables/structure_change_test_support.h"
#include "lib/tables/table_open.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/error.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/variables.h"
#include "platform/tablestore/table_store.h"
#include "tests/support/temp_dir.h"

namespace tables {
namespace {

namespace fs = std::filesystem;
using namespace swap_testing;
using testsupport::readFile;


TEST_F(StructureChange, WidensKeepingEveryRecordDeletedMarkAndMemo) {
  makeItemTable(tableFile());
  const std::vector<Row> before = readRows(tableFile());
  const std::string oldDbf = readFile(tableFile());
  const std::string oldDbt = readFile(dir_.path() / "RIITEM.DBT");

  ASSERT_TRUE(widen("RIITEM", 20));

  expectSameRows(before, readRows(tableFile()));
  ts::TableStructure s = structureOf(tableFile());
  ASSERT_EQ(s.size(), 7u);
  EXPECT_EQ(s[1], (ts::FieldSpec{"PRODUTO", 'C', 20, 0}));
  EXPECT_EQ(s[2], (ts::FieldSpec{"QTDE", 'N', 14, 5}));
  EXPECT_EQ(readFile("TMP.DBF"), oldDbf) << "the previous table is set aside";
  EXPECT_EQ(readFile("TMP.DBT"), oldDbt);
  EXPECT_FALSE(fs::exists("TMP.SWP"));
}

TEST_F(StructureChange, LogsEveryStepInOrder) {
  makeItemTable(tableFile());
  ASSERT_TRUE(widen("RIITEM", 20));
  std::vector<std::string> lines = logLines();
  const std::string full = logged(tableFile());
  const std::string memo = logged((dir_.path() / "RIITEM.DBT").string());
  ASSERT_GE(lines.size(), 14u);
  EXPECT_EQ(lines[0], std::string(80, '_'));
  EXPECT_EQ(lines[1].rfind("Terminal/Usuário: "_cp850.str(), 0), 0u);
  EXPECT_NE(lines[2].find("Data: "), std::string::npos);
  const std::string heading = "Alteração de estrutura do "_cp850.str() + full + " de ";
  EXPECT_EQ(lines[3].rfind(heading, 0), 0u) << lines[3];
  EXPECT_NE(lines[3].find(" kbe " + memo + " de "), std::string::npos) << lines[3];
  EXPECT_EQ(lines[4], "Criando novo(s) campo(s) em ()");
  EXPECT_EQ(lines[5], "Lendo dados de " + full);
  EXPECT_EQ(lines[6], "Renomeando " + full + " para TMP.DBF");
  EXPECT_EQ(lines[7], "Renomeado de " + full + " para TMP.DBF");
  EXPECT_EQ(lines[8], "Renomeando " + memo + " para TMP.DBT");
  EXPECT_EQ(lines[9], "Renomeado " + memo + " para TMP.DBT");
  EXPECT_EQ(lines[10].rfind("Renomeando TM", 0), 0u) << lines[10];
  EXPECT_EQ(lines[10].substr(lines[10].size() - (10 + full.size())), ".DBF para " + full);
  EXPECT_EQ(lines[11].rfind("Renomeado TM", 0), 0u);
  EXPECT_NE(lines[12].find(".DBT para " + memo), std::string::npos) << lines[12];
  EXPECT_EQ(lines[13].rfind("Renomeado de TM", 0), 0u);
  EXPECT_EQ(lines[14].rfind("Concluido as ", 0), 0u);
}

TEST_F(StructureChange, NothingToChangeWritesNothing) {
  makeItemTable(tableFile());
  const std::string oldDbf = readFile(tableFile());
  EXPECT_TRUE(widen("RIITEM", 14));
  EXPECT_TRUE(widen("RIITEM", 10)) << "a field is never narrowed";
  EXPECT_FALSE(fs::exists("MANUT.LOG"));
  EXPECT_EQ(readFile(tableFile()), oldDbf);
}

TEST_F(StructureChange, MissingTableIsCreatedUnlessOnlyExisting) {
  rt::Value request = rt::list("PRODUTO", "C", 20, 0);
  StructureChangeOptions onlyExisting;
  onlyExisting.onlyExisting = true;
  EXPECT_FALSE(changeStructure("LIITEM", request, onlyExisting));
  EXPECT_FALSE(fs::exists("LIITEM.DBF"));
  EXPECT_TRUE(widen("LIITEM", 20));
  EXPECT_EQ(structureOf("LIITEM.DBF"), (ts::TableStructure{{"PRODUTO", 'C', 20, 0}}));
  // A memory table is created in the memory area, never as a file of the folder.
  EXPECT_TRUE(widen("MEM:LIITEM", 20));
  EXPECT_TRUE(ts::store().memExists("MEM:LIITEM"));
  EXPECT_EQ(namesIn(dir_.path()), (std::set<std::string>{"LIITEM.DBF"}));
  ts::store().memErase("MEM:LIITEM");
}

TEST_F(StructureChange, EmptyTableIsSwapped) {
  makeItemTable(tableFile(), 0);
  ASSERT_TRUE(widen("RIITEM", 20));
  EXPECT_EQ(structureOf(tableFile())[1].length, 20);
  EXPECT_TRUE(readRows(tableFile()).empty());
}

TEST_F(StructureChange, AddedFieldsTakeTheirFillValues) {
  makeItemTable(tableFile(), 5);
  rt::Value request = rt::Value::array({rt::list("CINCO", "N", 3, 0, 5), rt::list("ZERO", "N", 3, 0, 0),
                                        rt::list("MEIO", "N", 4, 1, rt::Value::number(0.5, 1)),
                                        rt::list("NOTA", "C", 5, 0)});
  ASSERT_TRUE(changeStructure("RIITEM", request, {}));
  for (const Row& r : readRows(tableFile())) {
    ASSERT_EQ(r.size(), 12u);
    EXPECT_EQ(r[8], "5");
    EXPECT_EQ(r[9], "0") << "fill 0 leaves the field blank (reads as 0)";
    EXPECT_EQ(r[10], "0.0");
    EXPECT_EQ(r[11], "");
  }
  // X_TO_C of the new entries: a 0 decimals value is "empty" and joins without separator.
  EXPECT_EQ(logLines()[4], "Criando novo(s) campo(s) em (CINCO, N, 30, 5, ZERO, N, 300, MEIO, N, 4, 1, 0,5, NOTA, C, 50)");
}

// A number whose decimals change needs its value converted, record by record: the values, the
// other fields, the deleted marks and the memos all arrive. The records get shorter, and the
// copy check still passes: it compares with what the new structure needs.
TEST_F(StructureChange, DecimalsChangeConvertsEachValue) {
  makeItemTable(tableFile());
  std::vector<Row> expected = readRows(tableFile());
  for (Row& r : expected) r[4] += "0";  // VALOR: one decimal more, same value
  rt::Value request = rt::list("VALOR", "N", 8, 3);
  StructureChangeOptions options;
  options.allowWiden = true;
  ASSERT_TRUE(changeStructure("RIITEM", request, options));
  EXPECT_EQ(structureOf(tableFile())[3], (ts::FieldSpec{"VALOR", 'N', 8, 3}));
  expectSameRows(expected, readRows(tableFile()));
}

TEST_F(StructureChange, CallersOpenAreaIsReopenedWithItsPosition) {
  makeItemTable(tableFile());
  ts::OpenRequest open;
  open.path = tableFile();
  ASSERT_TRUE(ts::store().open(open));
  int area = ts::store().areaOf("RIITEM");
  ts::store().area(area)->goTo(12);
  ASSERT_TRUE(widen("RIITEM", 20));
  ASSERT_EQ(ts::store().areaOf("RIITEM"), area);
  EXPECT_EQ(ts::store().area(area)->recNo(), 12u);
  EXPECT_EQ(ts::store().area(area)->structure()[1].length, 20);
}

TEST_F(StructureChangeCancelled, FailedRenameUndoesTheDoneSteps) {
  makeItemTable(tableFile());
  const std::string oldDbf = readFile(tableFile());
  const std::string oldDbt = readFile(dir_.path() / "RIITEM.DBT");
  // A folder named TMP.DBT with something in it: step b cannot put the memo there.
  fs::create_directories(dir_.path() / "TMP.DBT" / "x");

  EXPECT_FALSE(widen("RIITEM", 20));

  EXPECT_EQ(readFile(tableFile()), oldDbf);
  EXPECT_EQ(readFile(dir_.path() / "RIITEM.DBT"), oldDbt);
  EXPECT_FALSE(fs::exists("TMP.SWP"));
  std::vector<std::string> lines = logLines();
  const std::string memo = logged((dir_.path() / "RIITEM.DBT").string());
  auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has("Erro ao renomear " + memo + " para TMP.DBT"));
  EXPECT_TRUE(has("Renomeado de " + fs::absolute("TMP.DBF").string() + " para " + tableFile()));
  EXPECT_EQ(lines.back(), "Alteração desfeita: "_cp850.str() + logged(tableFile()) + " está como antes"_cp850.str());
}


// Readers that decode texts by the code-page mark (header byte 29) must find it unchanged.
TEST_F(StructureChange, RebuiltTableKeepsTheCodePageMark) {
  makeItemTable(tableFile());
  patchFile(tableFile(), 29, "\x03");
  ASSERT_TRUE(widen("RIITEM", 20));
  EXPECT_EQ(structureOf(tableFile())[1].length, 20);
  EXPECT_EQ(readFile(tableFile())[29], '\x03');
}


// A header whose length word leaves room for fewer fields than it describes is a damaged
// table: nothing is rebuilt, nothing renamed, and the error handler hears of it.
TEST_F(StructureChange, HeaderShorterThanItsDescriptorsIsDamage) {
  makeItemTable(tableFile());
  // Seven descriptors; a header length with room for three.
  patchFile(tableFile(), 8, u16(32 + 3 * 32 + 1));
  const auto files = folderBytes(dir_.path());
  CollectErrors errors;

  EXPECT_FALSE(widen("RIITEM", 20));

  EXPECT_EQ(folderBytes(dir_.path()), files);
  EXPECT_EQ(errors.codes, std::vector<int>{static_cast<int>(rt::ErrorCode::Corruption)});
}

// A memo file that cannot hold the blocks the records point at has lost texts: a rebuild would
// put a fresh memo file under the old pointers, and the next memo written would land on a
// block a record points at. Nothing is rebuilt; the files stay for a backup's memo file.
TEST_F(StructureChange, MemoFileShorterThanItsPointersIsDamage) {
  const struct {
    const char* what;
    std::size_t keep;  // bytes of the memo file kept
  } cases[] = {{"empty memo file", 0}, {"memo file cut after two blocks", 2 * 512}};
  for (const auto& c : cases) {
    clearFolder(dir_.path());
    makeItemTable(tableFile());
    const fs::path memo = dir_.path() / "RIITEM.DBT";
    testsupport::writeFile(memo, readFile(memo).substr(0, c.keep));
    const auto files = folderBytes(dir_.path());
    CollectErrors errors;

    EXPECT_FALSE(widen("RIITEM", 20)) << c.what;

    EXPECT_EQ(folderBytes(dir_.path()), files) << c.what << ": nothing rebuilt, nothing renamed";
    EXPECT_EQ(errors.codes, std::vector<int>{static_cast<int>(rt::ErrorCode::Corruption)}) << c.what;
    EXPECT_EQ(logLines().back(),
              "Arquivo "_cp850.str() + logged(memo.string()) +
                  " danificado: não guarda os memos apontados pelos registros; "_cp850.str() + logged(tableFile()) +
                  " não foi alterado"_cp850.str())
        << c.what;
  }
}

// Whole records past the header's count: the count is the authority, so they are not copied,
// but the log and the console say how many were left out; TMP.DBF keeps them as they were.
TEST_F(StructureChange, RecordsPastTheCountAreToldOf) {
  makeItemTable(tableFile());
  patchFile(tableFile(), 4, u32(35));
  const std::vector<Row> counted = readRows(tableFile());
  ASSERT_EQ(counted.size(), 35u);
  const std::string old = readFile(tableFile());

  ASSERT_TRUE(widen("RIITEM", 20));

  expectSameRows(counted, readRows(tableFile()));
  EXPECT_EQ(readFile("TMP.DBF"), old);
  const std::string line =
      "Registros além do total do cabeçalho deixados de fora: 5 ("_cp850.str() + logged(tableFile()) + ")";
  const std::vector<std::string> lines = logLines();
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[5], "Lendo dados de " + logged(tableFile()));
  EXPECT_EQ(lines[6], line);
  EXPECT_EQ(backend_->output(), line);
}

}  // namespace
}  // namespace tables
