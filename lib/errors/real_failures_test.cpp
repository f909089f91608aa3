// The handler driven by real failures of the table store, the expression language and the file
// layer: the dialog seen, what the operation made of the answer, ERRO.LOG and ERRO.SCR.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/errors/error_handler.h"
#include "lib/errors/error_test_support.h"
#include "platform/os/paths.h"
#include "platform/os/share_mode.h"
#include "platform/runtime/hooks.h"

namespace err {
namespace {

using testing::HandlerFixture;
using ::testing::HasSubstr;
using testing::kLook;

// Expected texts are written in UTF-8 and converted to CP850, the encoding the dialog rows and the
// log are compared in.
std::string cp(std::string_view utf8) { return rt::utf8ToCp850(utf8); }

// Appends "|" after each row, so a difference in row count or content shows in one string. For
// example, {"", "a"} gives "|a|", which also lets HasSubstr match whole rows.
std::string joined(const std::vector<std::string>& rows) {
  std::string s;
  for (const std::string& r : rows) s += r + "|";
  return s;
}

ts::OpenRequest opening(const std::string& path, ts::OpenMode mode = ts::OpenMode::Shared) {
  ts::OpenRequest r;
  r.path = path;
  r.mode = mode;
  return r;
}

// A table ITENS.DBF with the index ITENS.NTX on CODIGO, closed.
void makeIndexedTable(HandlerFixture& f) {
  // Rows B, A and C are appended under an exclusive open, and the index is built. All tables are
  // then closed so the test reopens the table itself.
  ts::TableStore& store = ts::store();
  ASSERT_TRUE(store.create(f.path("ITENS.DBF"), {{"CODIGO", 'C', 10, 0}}));
  ASSERT_TRUE(store.open(opening(f.path("ITENS.DBF"), ts::OpenMode::Exclusive)));
  for (const char* code : {"B", "A", "C"}) {
    ASSERT_TRUE(store.currentArea()->appendBlank());
    ASSERT_TRUE(store.currentArea()->fieldPut("CODIGO", rt::Value(code)));
  }
  ts::IndexRequest index;
  index.file = f.path("ITENS.NTX");
  index.key = "CODIGO";
  ASSERT_TRUE(store.currentArea()->createIndex(index));
  store.closeAll();
}

TEST(RealFailure, MissingIndexFile) {
  // kLook takes the snapshot of the dialog that messageRows reads, then "O" answers Ok.
  HandlerFixture f(std::string(1, kLook) + "O");
  makeIndexedTable(f);
  std::filesystem::remove(f.path("ITENS.NTX"));
  ASSERT_TRUE(ts::store().open(opening(f.path("ITENS.DBF"))));
  // The exit code is reset to 0, so the 1 checked below can only come from answering Ok.
  rt::setExitCode(0);
  ::testing::internal::CaptureStderr();
  // Answering Ok to the failed attach ends the run through QuitRequest instead of returning.
  EXPECT_THROW(ts::store().currentArea()->attachIndex(f.path("ITENS.NTX")), rt::QuitRequest);
  std::string err = ::testing::internal::GetCapturedStderr();

  // The error names the file upper-cased as the system writes it (the whole path where names
  // ignore case).
  std::string file = os::upperFileName(f.path("ITENS.NTX"));
  // The message starts with a blank row, then the description, the file in parentheses, two advice
  // rows and the operating-system code.
  EXPECT_EQ(
      joined(f.messageRows()),
      joined({"", cp("Arquivo näo existe"), "(" + file + ")", cp("Talvez a reindexação resolva o problema"),
              cp("Caso contrário entre em contato com o suporte"), "(Erro do DOS 2)"}));
  EXPECT_EQ(f.buttonRow(), testing::buttonsText({"Ok", "Repetir"}));
  EXPECT_EQ(rt::exitCode(), 1);
  EXPECT_THAT(err, HasSubstr("( DOS ERROR 2)"));

  std::string log = testsupport::readFile(f.path("ERRO.LOG"));
  EXPECT_THAT(log, HasSubstr("SubSystem  : DBFNTX\r\n"));
  EXPECT_THAT(log, HasSubstr("FileName   : " + file + "\r\n"));
  EXPECT_THAT(log, HasSubstr("OsCode     : 2\r\n"));
  EXPECT_THAT(log, HasSubstr(cp("GenCode    : 21-Erro de abertura\r\n")));
  // Only the data table is listed, starred as the selected area and with no index, since the
  // attach failed.
  EXPECT_THAT(log, HasSubstr("------------Tabelas abertas-------------\r\n" + f.path("ITENS.DBF") + "*\r\n"));
  std::string scr = testsupport::readFile(f.path("ERRO.SCR"));
  // Date line, the 25 screen rows, then the routine chain from SALVATELA outwards.
  std::size_t firstEnd = scr.find("\r\n");
  ASSERT_NE(firstEnd, std::string::npos);
  std::string rest = scr.substr(firstEnd + 2);
  for (int row = 0; row < 25; ++row) {
    std::size_t end = rest.find("\r\n");
    ASSERT_EQ(end, 80u) << "row " << row;
    rest.erase(0, end + 2);
  }
  EXPECT_TRUE(rest.starts_with("HBERROR->SALVATELA(")) << rest;
  EXPECT_THAT(rest, HasSubstr("\r\nHBERROR->DEFERROR("));
}

TEST(RealFailure, DamagedIndexOffersOnlyOk) {
  HandlerFixture f(std::string(1, kLook) + "O");
  makeIndexedTable(f);
  // A file filled with 1024 copies of one byte is read as a damaged index rather than a missing
  // one.
  testsupport::writeFile(f.path("ITENS.NTX"), std::string(1024, '\x7F'));
  ASSERT_TRUE(ts::store().open(opening(f.path("ITENS.DBF"))));
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(ts::store().currentArea()->attachIndex(f.path("ITENS.NTX")), rt::QuitRequest);
  ::testing::internal::GetCapturedStderr();
  std::string rows = joined(f.messageRows());
  EXPECT_THAT(rows, HasSubstr("na abertura do arquivo|"));
  EXPECT_THAT(rows, HasSubstr("|O arquivo pode estar corrompido|" +
                              cp("É necessário reindexar sua base de dados") + "|"));
  // A damaged index offers only Ok, with no Repetir.
  EXPECT_EQ(f.buttonRow(), "Ok");
  EXPECT_THAT(testsupport::readFile(f.path("ERRO.LOG")), HasSubstr("GenCode    : 32-"));
}

TEST(RealFailure, CreateInMissingFolderThenCreateFolder) {
  // "C" picks Criar Pasta. The create call then returns true and the file exists, so the folders
  // were made and the create went on.
  HandlerFixture f(std::string(1, kLook) + "C");
  std::string table = f.path("NOVA/SUB/ITENS.DBF");
  EXPECT_TRUE(ts::store().create(table, {{"CODIGO", 'C', 10, 0}}));
  EXPECT_TRUE(std::filesystem::exists(table));
  std::string rows = joined(f.messageRows());
  EXPECT_THAT(rows, HasSubstr("Erro criando arquivo|"));
  EXPECT_THAT(rows, HasSubstr(cp("|Caminho näo existe|")));
  EXPECT_THAT(rows, HasSubstr("|(Erro do DOS 3)|"));
  EXPECT_EQ(f.buttonRow(), testing::buttonsText({"Ok", "Repetir", "Criar Pasta"}));
  // ERRO.LOG and ERRO.SCR are written even though the run continues.
  EXPECT_THAT(testsupport::readFile(f.path("ERRO.LOG")), HasSubstr("OsCode     : 3\r\n"));
  EXPECT_TRUE(std::filesystem::exists(f.path("ERRO.SCR")));
}

// Without keys a dialog would end the run. The division yields 0 and no log is written, so the
// handler substitutes silently.
TEST(RealFailure, DivisionByZeroGivesZeroSilently) {
  HandlerFixture f;
  ASSERT_TRUE(rt::hasExpressionCompiler());
  rt::CompiledExpression e = rt::compileExpression("10 / 0");
  ASSERT_TRUE(static_cast<bool>(e));
  rt::Value v = e();
  ASSERT_TRUE(v.isNumber());
  EXPECT_EQ(v.asDouble(), 0.0);
  EXPECT_FALSE(std::filesystem::exists(f.path("ERRO.LOG")));
}

TEST(RealFailure, TableHeldExclusivelyElsewhereSetsNetErr) {
  HandlerFixture f;  // no keys: a dialog would end the run
  ASSERT_TRUE(ts::store().create(f.path("ITENS.DBF"), {{"CODIGO", 'C', 10, 0}}));
  // A second exclusive handle stands for another workstation holding the table.
  auto other = os::openExclusive(f.path("ITENS.DBF"), os::Access::ReadWrite);  // another workstation
  ASSERT_TRUE(other.isOk());
  // The shared open fails and only sets NetErr: no dialog appears (there are no keys) and no log
  // is written.
  EXPECT_FALSE(ts::store().open(opening(f.path("ITENS.DBF"))));
  EXPECT_TRUE(ts::store().netErr());
  EXPECT_FALSE(std::filesystem::exists(f.path("ERRO.LOG")));
}

}  // namespace
}  // namespace err
