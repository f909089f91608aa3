/*
 * Tests the error-log text line by line, the log writer called by name, a failure raised while the
 * log is built, the routine chain and the screen dump. Most tests first build a HandlerFixture,
 * which installs the error system and closes every table in the store, so those tests start with
 * no open table. Each rt::CallFrame a test constructs stays active until the end of its scope, and
 * the routine chain reports it.
 */
#include "lib/errors/error_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lib/errors/error_object.h"
#include "lib/errors/error_test_support.h"
#include "platform/os/system_info.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"

namespace err {
namespace {

using testing::HandlerFixture;
using ::testing::HasSubstr;
using ::testing::Not;

// Splits on CR LF. A final CR LF adds no empty entry, because the loop stops once start reaches
// the size. For example, "a\r\n\r\nb" gives {"a", "", "b"}, and "a\r\n" gives {"a"}.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

// A record with only severity, module, procedure and line set still yields the fixed lines. The
// first chain entry comes from the record's own module, procedure and line, and the second comes
// from the active frame.
TEST(ErrorLog, EmptyRecordKeepsTheFixedLines) {
  HandlerFixture f;
  // The second line of the text is this variable's value. It is erased at the end of the test so
  // that later tests do not see it.
  rt::variables().set("CFILESISTEMA", "AMPLIAR417.usr");
  rt::ErrorRecord e;
  e.severity = 0;
  e.moduleName = "LIBTAB";
  e.procName = "CRIACAMPO";
  e.procLine = 12;
  rt::CallFrame caller("AMPLIAR.PRG", "AMPLIAR", 30);
  std::vector<std::string> l = lines(errorLogText(e));
  // The size is asserted before any index is read, so a short text fails here.
  ASSERT_GE(l.size(), 9u);
  EXPECT_EQ(l[0], os::executablePath());
  EXPECT_EQ(l[1], "AMPLIAR417.usr");
  EXPECT_TRUE(l[2].starts_with("Sistema Operacional: ")) << l[2];
  EXPECT_TRUE(l[3].starts_with("ampliar")) << l[3];
  EXPECT_EQ(l[4], "GenCode    : 0-Erro desconhecido");
  EXPECT_EQ(l[5], "");
  EXPECT_EQ(l[6], "------Rotinas-------");
  EXPECT_EQ(l[7], "LIBTAB->CRIACAMPO(12)");
  EXPECT_EQ(l[8], "AMPLIAR(30)");
  // Exactly nine lines: with no table open, no table section follows the chain.
  EXPECT_EQ(l.size(), 9u);  // no table open: no "Tabelas abertas"
  rt::variables().erase("CFILESISTEMA");
}

// Only some flags are printed: CanSubstit appears while CanDefault and CanRetry do not, even
// though both are true. Logical values are printed as "Verdadeiro", and the Tries line is followed
// by a blank line.
TEST(ErrorLog, FieldLinesAndRunSettings) {
  HandlerFixture f;
  // Per the expected lines, ErrorCode::Open produces GenCode 21, the description "Erro de
  // abertura" and Severity 2.
  rt::ErrorRecord e = rt::ErrorRecord::make(rt::ErrorCode::Open, "DBFNTX", 1001, "ABREARQ");
  e.fileName = "C:\\DADOS\\RIITEM.DBF";
  e.osCode = 2;
  e.args = {rt::Value("RIITEM"), rt::Value(3)};
  e.canSubstitute = true;
  e.canDefault = e.canRetry = true;
  e.cargo = rt::Value(true);
  e.tries = 2;
  rt::ScopedSetting date(rt::SetId::DateFormat, rt::Value("mm/dd/yyyy"));
  rt::ScopedSetting deleted(rt::SetId::Deleted, rt::Value(true));
  std::string text = errorLogText(e);
  for (const char* expected :
       {"SubSystem  : DBFNTX\r\n", "SubCode    : 1001\r\n", "Description: Erro de abertura\r\n",
        "Operation  : ABREARQ\r\n", "FileName   : C:\\DADOS\\RIITEM.DBF\r\n", "OsCode     : 2\r\n",
        "Args       : RIITEM, 3\r\n", "CanSubstit : Verdadeiro\r\n", "Cargo      : Verdadeiro\r\n",
        "GenCode    : 21-Erro de abertura\r\n", "Severity   : 2\r\n", "Tries      : 2\r\n\r\n",
        "DATE FORMAT: mm/dd/yyyy\r\n", "DELETED    : Verdadeiro\r\n"})
    EXPECT_THAT(text, HasSubstr(expected));
  EXPECT_THAT(text, Not(HasSubstr("CanDefault")));
  EXPECT_THAT(text, Not(HasSubstr("CanRetry")));
  EXPECT_THAT(text, Not(HasSubstr("LASTKEY")));

  // With dd/mm/yyyy as the date format the DATE FORMAT line is gone, while mm/dd/yyyy printed it.
  rt::ScopedSetting fullDate(rt::SetId::DateFormat, rt::Value("dd/mm/yyyy"));
  EXPECT_THAT(errorLogText(e), Not(HasSubstr("DATE FORMAT")));
}

// Judging by the expected text, each table's path is followed by * when it is the selected area
// and a blank otherwise. Its indexes follow "->", each marked * for the controlling order or a
// blank otherwise.
TEST(ErrorLog, OpenTablesWithTheirIndexes) {
  HandlerFixture f;
  ts::TableStore& store = ts::store();
  ASSERT_TRUE(store.create(f.path("ITENS.DBF"), {{"CODIGO", 'C', 10, 0}, {"NOME", 'C', 10, 0}}));
  ASSERT_TRUE(store.create(f.path("SOLTA.DBF"), {{"CODIGO", 'C', 10, 0}}));
  ts::OpenRequest open;
  open.path = f.path("ITENS.DBF");
  ASSERT_TRUE(store.open(open));
  for (const char* name : {"ITENS1", "ITENS2"}) {
    ts::IndexRequest index;
    index.file = f.path(name);
    // name[5] is the digit, so ITENS1 is keyed on CODIGO and ITENS2 on NOME.
    index.key = name[5] == '1' ? "CODIGO" : "NOME";
    ASSERT_TRUE(store.currentArea()->createIndex(index));
  }
  // Order 1 is ITENS1, the index that gets the * in the expected text.
  ASSERT_TRUE(store.currentArea()->setOrder(1));
  // The area number is kept because opening SOLTA.DBF makes SOLTA current. Selecting back makes
  // ITENS the starred table.
  int items = store.current();
  open.path = f.path("SOLTA.DBF");
  ASSERT_TRUE(store.open(open));
  ASSERT_TRUE(store.select(items));

  std::string text = errorLogText(rt::ErrorRecord{});
  EXPECT_THAT(text, HasSubstr("------------Tabelas abertas-------------\r\n" + f.path("ITENS.DBF") +
                              "*->ITENS1.NTX*, ITENS2.NTX \r\n" + f.path("SOLTA.DBF") + " \r\n"));
}

// Called by name with a file argument, the log writer appends to that file, including a line of 80
// underscores, and leaves ERRO.LOG untouched.
TEST(ErrorLog, WrittenThroughTheLogWriterByName) {
  HandlerFixture f;
  rt::ErrorRecord e = rt::ErrorRecord::make(rt::ErrorCode::Write, "DBFNTX", 1011);
  rt::registry().call("GRAVAERROLOG", {errorValue(e), rt::Value("OUTRO.LOG")});
  std::string log = testsupport::readFile(f.path("OUTRO.LOG"));
  EXPECT_THAT(log, HasSubstr(std::string(80, '_')));
  EXPECT_THAT(log, HasSubstr("GenCode    : 24-Erro de escrita\r\n"));
  EXPECT_FALSE(std::filesystem::exists(f.path("ERRO.LOG")));
}

TEST(ErrorLog, FailureRaisedWhileBuildingIsDropped) {
  HandlerFixture f;  // no keys: a dialog would end the run
  // The automation facility's error text, asked for TOLEAUTO failures, itself fails.
  rt::registry().add("OLEERRORTEXT", [](std::span<rt::Value>) -> rt::Value {
    rt::ErrorRecord inner = rt::ErrorRecord::make(rt::ErrorCode::Unsupported, "BASE", 1);
    rt::raiseError(inner);
    return rt::Value("never");
  });
  rt::ErrorRecord e = rt::ErrorRecord::make(rt::ErrorCode::Unsupported, "BASE", 1001, "TOLEAUTO:OPEN");
  EXPECT_NO_THROW(writeErrorLog(e));
  rt::registry().remove("OLEERRORTEXT");
  // No file exists afterwards, so nothing of the record was written.
  EXPECT_FALSE(std::filesystem::exists(f.path("ERRO.LOG")));
  // The handler is back in place afterwards.
  rt::ErrorRecord zero = rt::ErrorRecord::make(rt::ErrorCode::ZeroDivisor, "BASE", 1340);
  zero.canSubstitute = true;
  EXPECT_EQ(rt::raiseError(zero).kind, rt::HandlerAnswer::Substitute);
}

// Runs without a fixture. Frames are listed innermost first: inner was constructed last, so it
// comes first.
TEST(CallStack, FromTheCallerOutwards) {
  rt::CallFrame outer("AMPLIAR.PRG", "AMPLIAR", 30);
  rt::CallFrame inner("LIBTAB.PRG", "CRIACAMPO", 120);
  std::vector<std::string> chain = callStackEntries();
  ASSERT_GE(chain.size(), 2u);
  EXPECT_EQ(chain[0], "LIBTAB.PRG->CRIACAMPO(120)");
  EXPECT_EQ(chain[1], "AMPLIAR.PRG->AMPLIAR(30)");
  rt::Value byName = rt::registry().call("GETCALLSTACK", std::vector<rt::Value>{});
  ASSERT_TRUE(byName.isArray());
  // By name, the first entry is the same, so the registered routine adds no entry ahead of its
  // caller's.
  EXPECT_EQ(byName.arr().at(0).text(), "LIBTAB.PRG->CRIACAMPO(120)");
}

// The screen has 25 rows of 80 characters each. Row and column are zero-based, as the substr check
// at column 5 of row 3 shows.
TEST(PrintScreen, EveryRowOfTheScreen) {
  HandlerFixture f;
  scr::screen().write(3, 5, "ALO");
  std::vector<std::string> rows = lines(printScreen());
  ASSERT_EQ(rows.size(), 25u);
  for (const std::string& r : rows) EXPECT_EQ(r.size(), 80u);
  EXPECT_EQ(rows[3].substr(5, 3), "ALO");
}

}  // namespace
}  // namespace err
