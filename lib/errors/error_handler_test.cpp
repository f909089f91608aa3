/*
 * Tests DEFERROR and its helpers by handing them records built by hand and checking what they
 * produce. HandlerFixture supplies the keys the dialogs read, plus a working folder, and exposes
 * the last dialog's message rows and button row. answerOf turns the quit path into an empty
 * answer. The tables cover the one-line summary, frame text, DOS messages, which dialog rule
 * decides, the contents of each dialog, and the report written on standard error. In each key
 * script a kLook comes before the keys that pick the buttons, and a button is picked by its first
 * letter.
 */
#include "lib/errors/error_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "lib/errors/dos_messages.h"
#include "lib/errors/error_object.h"
#include "lib/errors/error_test_support.h"
#include "platform/os/file_facts.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"

namespace err {
namespace {

using testing::HandlerFixture;
using ::testing::HasSubstr;
using testing::kLook;
using ::testing::Not;

// Expected dialog rows are written in UTF-8 here and converted, because the compared rows hold
// CP850 bytes.
std::string cp(std::string_view utf8) { return rt::utf8ToCp850(utf8); }

// Only the codes are set; the description is the generic text of genCode, so each case sets only
// the fields that differ.
rt::ErrorRecord record(int genCode, int osCode = 0, std::string subsystem = "DBFNTX", int subCode = 0) {
  rt::ErrorRecord e;
  e.genCode = genCode;
  e.osCode = osCode;
  e.subsystem = std::move(subsystem);
  e.subCode = subCode;
  e.description = rt::genericDescription(genCode);
  return e;
}

// What the handler answered, or nothing when it took the quit path.
std::optional<rt::HandlerAnswer::Kind> answerOf(rt::ErrorRecord& e) {
  // handleError either returns an answer or throws QuitRequest, and the quit path must always
  // carry exit code 1.
  try {
    return handleError(e).kind;
  } catch (const rt::QuitRequest& q) {
    EXPECT_EQ(q.exitCode, 1);
    return std::nullopt;
  }
}

// The cases show that severity 1 gives "Warning" while 2 and 3 give "Error", that fileName wins
// over operation when both are set, that an empty description leaves two trailing spaces, and that
// a description spelled "dato" comes out as "dado".
TEST(ErrorMessage, Summary) {
  struct Case {
    int severity;
    std::string subsystem, description, fileName, operation, expected;
  } cases[] = {
      {2, "DBFNTX", "Erro de abertura", "C:\\DADOS\\RIITEM.DBF", "",
       "Error DBFNTX/1001  Erro de abertura: C:\\DADOS\\RIITEM.DBF"},
      {1, "DBFNTX", "Erro de abertura", "", "ABREARQ", "Warning DBFNTX/1001  Erro de abertura: ABREARQ"},
      {2, "DBFNTX", "Erro de abertura", "A.DBF", "ABREARQ", "Error DBFNTX/1001  Erro de abertura: A.DBF"},
      {3, "BASE", "", "", "", "Error BASE/1001  "},
      {2, "DBFNTX", "Tamanho do dato muito longo", "", "", "Error DBFNTX/1001  Tamanho do dado muito longo"},
  };
  for (const Case& c : cases) {
    rt::ErrorRecord e;
    e.severity = c.severity;
    e.subsystem = c.subsystem;
    e.subCode = 1001;
    e.description = c.description;
    e.fileName = c.fileName;
    e.operation = c.operation;
    EXPECT_EQ(errorMessage(e), c.expected) << c.description << " / " << c.fileName << " / " << c.operation;
    // The routine registered by name must give the same text when it receives the record as an
    // object value.
    EXPECT_EQ(rt::registry().call("ERRORMESSAGE", {errorValue(e)}).text(), c.expected);
  }
}

TEST(FrameText, ModuleLeftOutWhenItHoldsTheRoutineName) {
  struct Case {
    const char* module;
    const char* routine;
    int line;
    const char* expected;
  } cases[] = {
      {"LIBTAB.PRG", "CRIACAMPO", 120, "LIBTAB->CRIACAMPO(120)"},
      {"LIBTAB", "CRIACAMPO", 0, "LIBTAB->CRIACAMPO(0)"},
      {"AMPLIAR.PRG", "AMPLIAR", 12, "AMPLIAR(12)"},
      {"HBERROR.PRG", "(b)ERRORSYS", 3, "HBERROR->(b)ERRORSYS(3)"},
      {"ERRORSYS.PRG", "(b)ERRORSYS", 3, "(b)ERRORSYS(3)"},
      {"src/ampliar.prg", "AMPLIAR", 7, "AMPLIAR(7)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(frameText({c.module, c.routine, c.line}), c.expected) << c.module << " " << c.routine;
}

// Mode 1 gives only the text. Mode 2 appends ";;" and a hint when one exists. Code 7 in mode 2
// gives "", and code 65 shares the text of code 5.
TEST(DosMessage, TextAndHint) {
  struct Case {
    int code, mode;
    std::string expected;
  } cases[] = {
      {5, 1, "Acesso negado"},
      {5, 2, "Acesso negado;;Verifique se o arquivo/dispositivo esta em uso ou direitos de acesso"},
      {7, 2, ""},
      {0, 1, "Bem sucedido"},
      {65, 2, "Acesso negado"},
      {2, 2, cp("Arquivo näo existe")},
      {112, 2, cp("Espaço insuficiente no disco;;Libere espaço no disco")},
      {1130, 1,
       cp("Não há espaço suficiente no servidor para processar a tarefa ou não foi possível detectar por "
          "falta de acesso a unidade")},
      {1202, 2, cp("Nome local já está em uso;;Verifique as conexões em uso ou já mapeadas;")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dosMessage(c.code, c.mode), c.expected) << c.code << " mode " << c.mode;
    // DOSERRORMSG is expected to match the mode 2 text, and _DOSMSG below is expected to match the
    // mode 1 text.
    if (c.mode == 2) {
      EXPECT_EQ(rt::registry().call("DOSERRORMSG", {c.code}).text(), c.expected) << c.code;
    }
  }
  EXPECT_EQ(rt::registry().call("_DOSMSG", {5}).text(), "Acesso negado");
}

// A sharing failure (21 with OS code 32) and code 40 set the store's network-error flag and answer
// Default. Code 5 with canSubstitute answers Substitute with 0. None of these writes a log or a
// capture.
TEST(Handler, SilentRulesShowNothing) {
  struct Case {
    int genCode, osCode;
    bool canDefault, canSubstitute;
    rt::HandlerAnswer::Kind answer;
    bool netErr;
  } cases[] = {
      {21, 32, true, false, rt::HandlerAnswer::Default, true},
      {40, 0, true, false, rt::HandlerAnswer::Default, true},
      {5, 0, false, true, rt::HandlerAnswer::Substitute, false},
  };
  for (const Case& c : cases) {
    HandlerFixture f;  // no keys: a dialog would end the run
    rt::ErrorRecord e = record(c.genCode, c.osCode);
    e.canDefault = c.canDefault;
    e.canSubstitute = c.canSubstitute;
    rt::HandlerAnswer a = rt::raiseError(e);
    EXPECT_EQ(a.kind, c.answer) << c.genCode;
    if (c.answer == rt::HandlerAnswer::Substitute) {
      EXPECT_EQ(a.value.asInt(), 0);
    }
    // The flag must stay clear for the division case; it is set only by the sharing and lock
    // rules.
    EXPECT_EQ(ts::store().netErr(), c.netErr) << c.genCode;
    EXPECT_FALSE(std::filesystem::exists(f.path("ERRO.LOG"))) << c.genCode;
    EXPECT_FALSE(std::filesystem::exists(f.path("ERRO.SCR"))) << c.genCode;
  }
}

// Which dialog rule decides, first match wins; the near misses fall through to a later rule or
// to none.
TEST(Handler, DialogRuleOfEachRecord) {
  // The near misses are: printing with subcode 1; a TERM create whose target is not a print
  // destination, which falls to "create"; syntax 1450; end of file on a .DBF rather than an .NTX;
  // and data width without a field name in operation.
  struct Case {
    int genCode, osCode;
    const char* subsystem;
    int subCode;
    const char* operation;
    const char* fileName;
    const char* rule;
  } cases[] = {
      {25, 0, "TERM", 0, "LPT1.PRN", "", "printing"},
      {20, 3, "TERM", 2014, "c:\\rel\\x.prn", "", "printing"},
      {25, 0, "TERM", 1, "LPT1.PRN", "", ""},              // another printing subcode
      {20, 0, "TERM", 0, "X.TXT", "", "create"},           // not a print destination
      {20, 0, "DBFNTX", 1004, "X.DBF", "", "create"},
      {24, 0, "DBFNTX", 1011, "", "", "write"},
      {37, 0, "DBFNTX", 1022, "", "", "exclusive use"},
      {14, 0, "BASE", 1003, "NOME", "", "no variable"},
      {7, 0, "BASE", 1449, "", "", "syntax"},
      {7, 0, "BASE", 1450, "", "", ""},
      {32, 0, "DBFNTX", 1012, "", "", "corruption"},
      {23, 38, "DBFNTX", 1010, "", "/DADOS/RIITEM.NTX", "corruption"},  // end of file in an index
      {23, 38, "DBFNTX", 1010, "", "/DADOS/RIITEM.DBF", ""},
      {21, 4, "DBFNTX", 1001, "", "", "too many open files"},
      {21, 2, "DBFNTX", 1001, "", "", "open: missing or denied"},
      {21, 5, "DBFNTX", 1001, "", "", "open: missing or denied"},
      {21, 6, "DBFNTX", 1001, "", "", "open: other"},
      {34, 0, "DBFNTX", 1021, "NOME", "", "data width"},
      {34, 0, "DBFNTX", 1021, "", "", ""},
      {36, 0, "DBFNTX", 1201, "", "", "not indexed"},
      {33, 0, "DBFNTX", 1020, "FIELDPUT", "", ""},
  };
  for (const Case& c : cases) {
    rt::ErrorRecord e = record(c.genCode, c.osCode, c.subsystem, c.subCode);
    e.operation = c.operation;
    e.fileName = c.fileName;
    EXPECT_EQ(dialogRuleName(e), c.rule) << c.genCode << "/" << c.osCode << " " << c.subsystem << "/" << c.subCode
                                         << " " << c.operation << " " << c.fileName;
  }
}

// The dialogs of the decision table for records raised by hand: message rows, buttons, and
// what the key chosen makes of it.
TEST(Handler, DialogsOfTheDecisionTable) {
  // The answer is left empty for cases that must end on the quit path.
  struct Case {
    const char* name;
    rt::ErrorRecord e;
    std::string keys;
    std::vector<std::string> rows;
    std::vector<std::string> buttons;
    std::optional<rt::HandlerAnswer::Kind> answer;  // nothing: the quit path
  };
  // Copies the base record, applies the edit and returns the copy, so each case is built in a
  // single expression.
  auto with = [](rt::ErrorRecord e, auto change) {
    change(e);
    return e;
  };
  std::vector<Case> cases = {
      {"no special rule",
       with(record(33, 0, "DBFNTX", 1020),
            [](auto& e) {
              e.canRetry = e.canDefault = true;
              e.operation = "FIELDPUT";
            }),
       "D",
       {"Error DBFNTX/1020  Tipo incorreto de dado: FIELDPUT"},
       {"Quit", "Retry", "Default"},
       rt::HandlerAnswer::Default},
      {"write error",
       with(record(24, 0, "DBFNTX", 1011), [](auto& e) { e.canRetry = true; }),
       "R",
       {"Erro de gravação/escrita"},
       {"Ok", "Repetir"},
       rt::HandlerAnswer::Retry},
      {"exclusive use required",
       with(record(37, 0, "DBFNTX", 1022),
            [](auto& e) {
              e.canRetry = true;
              e.fileName = "MEM:T";
            }),
       "R",
       {"Erro 37", "Uso exclusivo requerido", "MEM:T"},
       {"Ok", "Repetir"},
       rt::HandlerAnswer::Retry},
      {"syntax error",
       with(record(7, 0, "BASE", 1449),
            [](auto& e) {
              e.args = {rt::Value("1 +* 2"), rt::Value(3)};
            }),
       "Q",
       {"Erro de sintaxe BASE/1449", "1 +* 2", "3"},
       {"Quit"},
       std::nullopt},
      {"not indexed never offers Default",
       with(record(36, 0, "DBFNTX", 1201), [](auto& e) { e.canDefault = true; }),
       "Q",
       {"Error DBFNTX/1201  Workarea não indexada"},
       {"Quit"},
       std::nullopt},
      {"open error with other OS code",
       with(record(21, 6, "DBFNTX", 1001), [](auto& e) { e.canRetry = e.canDefault = true; }),
       "D",
       {"", "Invalid handle", "", "O arquivo pode estar corrompido", "(Erro do DOS 6)"},
       {"Quit", "Retry", "Default"},
       rt::HandlerAnswer::Default},
      {"local name in use carries the description",
       with(record(21, 1202, "DBFNTX", 1001),
            [](auto& e) {
              e.canDefault = true;
              e.description = "LPT1 ocupado";
            }),
       "D",
       {"", "Nome local já está em uso", "", "Verifique as conexões em uso ou já mapeadas", "LPT1 ocupado",
        "(Erro do DOS 1202)"},
       {"Quit", "Default"},
       rt::HandlerAnswer::Default},
      {"create error without OS code",
       with(record(20, 0, "DBFNTX", 1004),
            [](auto& e) {
              e.canRetry = true;
              e.operation = "X.DBF";
            }),
       "R",
       {"Erro criando arquivo"},
       {"Ok", "Repetir"},
       rt::HandlerAnswer::Retry},
      {"corruption without file",
       with(record(32, 0, "DBFNTX", 1012), [](auto&) {}),
       "O",
       {"Erro DBFNTX/1012 na abertura do arquivo", "", "O arquivo pode estar corrompido"},
       {"Ok"},
       std::nullopt},
  };
  for (Case& c : cases) {
    // Each case gets a fresh fixture, so the rows, the log and the capture seen are those of this
    // case alone.
    HandlerFixture f(std::string(1, kLook) + c.keys);
    rt::ErrorRecord e = c.e;
    auto answer = answerOf(e);
    // The expected rows are converted to CP850 here because the table above keeps them readable in
    // UTF-8.
    for (std::string& r : c.rows) r = rt::utf8ToCp850(r);
    EXPECT_EQ(f.messageRows(), c.rows) << c.name;
    EXPECT_EQ(f.buttonRow(), testing::buttonsText(c.buttons)) << c.name;
    EXPECT_EQ(answer, c.answer) << c.name;
    // Every dialog leaves both files, including dialogs whose chosen button ends the run.
    EXPECT_TRUE(std::filesystem::exists(f.path("ERRO.LOG"))) << c.name;
    EXPECT_TRUE(std::filesystem::exists(f.path("ERRO.SCR"))) << c.name;
  }
}

// Two frames are live while the record is handled, a caller frame and a platform frame inside it.
// The second row must name the caller frame, not the innermost platform frame.
TEST(Handler, VariableNotFoundNamesThePlaceOfUse) {
  HandlerFixture f(std::string(1, kLook) + "Q");
  rt::CallFrame caller("AMPLIAR.PRG", "CONVERTE", 42);
  rt::CallFrame platform("TABLESTORE", "FIELDGET", 0);
  rt::ErrorRecord e = record(14, 0, "BASE", 1003);
  e.operation = "NTAMANHO";
  EXPECT_EQ(answerOf(e), std::nullopt);
  EXPECT_EQ(f.messageRows(),
            (std::vector<std::string>{cp("Variavel não existe : NTAMANHO"), "\"AMPLIAR->CONVERTE(42)\""}));
}

// An open table gives the data-width dialog what it needs: the second row is alias->field, type,
// width and decimals, taken from the current area's structure.
TEST(Handler, DataWidthNamesTheFieldOfTheCurrentArea) {
  HandlerFixture f(std::string(1, kLook) + "Q");
  ASSERT_TRUE(ts::store().create(f.path("ITENS.DBF"), {{"PRODUTO", 'C', 14, 0}, {"VALOR", 'N', 12, 2}}));
  ts::OpenRequest open;
  open.path = f.path("ITENS.DBF");
  ASSERT_TRUE(ts::store().open(open));
  rt::ErrorRecord e = record(34, 0, "DBFNTX", 1021);
  e.operation = "VALOR";
  EXPECT_EQ(answerOf(e), std::nullopt);
  EXPECT_EQ(f.messageRows(), (std::vector<std::string>{"Erro DBFNTX/1021 Tamanho do dado muito longo:",
                                                       "ITENS->VALOR, N, 12, 2"}));
}

// Esc brings back the same dialog; the second kLook reads it and "R" retries. The first and last
// positions of the GenCode line match only when it occurs once, which proves the log was written
// once for both showings.
TEST(Handler, EscShowsTheSameDialogAgainAndLogsOnce) {
  HandlerFixture f(std::string(1, kLook) + "\x1b" + kLook + "R");
  rt::ErrorRecord e = record(24, 0, "DBFNTX", 1011);
  e.canRetry = true;
  EXPECT_EQ(answerOf(e), rt::HandlerAnswer::Retry);
  EXPECT_EQ(f.messageRows(), (std::vector<std::string>{cp("Erro de gravação/escrita")}));
  std::string log = testsupport::readFile(f.path("ERRO.LOG"));
  EXPECT_EQ(log.find("GenCode    : 24"), log.rfind("GenCode    : 24"));
}

// The first dialog offers to configure. "C" ends the run at once, while Right then Enter picks
// Cancelar and leads to the OS-text dialog.
TEST(Handler, TooManyOpenFilesAsksFirst) {
  rt::ErrorRecord base = record(21, 4, "DBFNTX", 1001);
  base.canRetry = base.canDefault = true;
  {
    // "Configurar agora" ends the run at once: no capture, no log.
    HandlerFixture f(std::string(1, kLook) + "C");
    rt::ErrorRecord e = base;
    EXPECT_EQ(answerOf(e), std::nullopt);
    EXPECT_EQ(f.messageRows(),
              (std::vector<std::string>{cp("Atençao !"), cp("É necessário configurar os arquivos do sistema"),
                                        "operacional para o correto funcionamento do sistema"}));
    EXPECT_EQ(f.buttonRow(), testing::buttonsText({"Configurar agora", "Cancelar"}));
    EXPECT_FALSE(std::filesystem::exists(f.path("ERRO.LOG")));
  }
  {
    // "Cancelar" (Right, Enter) goes on to the OS text with only "Ok".
    HandlerFixture f(std::string("\x1b[C\r") + kLook + "O");
    rt::ErrorRecord e = base;
    EXPECT_EQ(answerOf(e), std::nullopt);
    EXPECT_EQ(f.messageRows(), (std::vector<std::string>{"", "Muitos arquivos abertos", "(Erro do DOS 4)"}));
    EXPECT_EQ(f.buttonRow(), "Ok");
    EXPECT_TRUE(std::filesystem::exists(f.path("ERRO.LOG")));
  }
}

// A lower-case name of a read-only file is rewritten in the record to the upper-case full path.
// The rows then show the file with its "Read-Only" attribute next to the OS text. The attribute is
// cleared again at the end.
TEST(Handler, AttributeSuffixOfTheFile) {
  HandlerFixture f(std::string(1, kLook) + "R");
  testsupport::writeFile(f.path("SOLEITUR.DBF"), "x");
  ASSERT_TRUE(os::setReadOnly(f.path("SOLEITUR.DBF"), true).isOk());
  rt::ErrorRecord e = record(21, 5, "DBFNTX", 1001);
  e.canRetry = true;
  e.fileName = f.path("soleitur.dbf");
  EXPECT_EQ(answerOf(e), rt::HandlerAnswer::Retry);
  EXPECT_EQ(e.fileName, f.path("SOLEITUR.DBF"));  // upper-cased file name, full path
  std::string joined;
  for (const std::string& r : f.messageRows()) joined += r;
  EXPECT_THAT(joined, HasSubstr("SOLEITUR.DBF \"Read-Only\")"));
  EXPECT_THAT(joined, HasSubstr("Acesso negado"));
  (void)os::setReadOnly(f.path("SOLEITUR.DBF"), false);
}

// Two live frames make up the call chain. The report holds the summary with "( DOS ERROR 2)", the
// "Called from" lines innermost first, and the key prompt, all ended by CR LF. The exit code is
// reset before and after so other tests see 0.
TEST(QuitPath, ReportOnStandardError) {
  HandlerFixture f;
  rt::CallFrame entry("AMPLIAR.PRG", "AMPLIAR", 30);
  rt::CallFrame caller("LIBTAB.PRG", "CRIACAMPO", 120);
  rt::ErrorRecord e = record(21, 2, "DBFNTX", 1001);
  e.fileName = "C:\\DADOS\\RIITEM.DBF";
  rt::setExitCode(0);
  ::testing::internal::CaptureStderr();
  bool quit = false;
  try {
    quitWithReport(e);
  } catch (const rt::QuitRequest& q) {
    quit = q.exitCode == 1;
  }
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(quit);
  EXPECT_EQ(rt::exitCode(), 1);
  EXPECT_THAT(err, HasSubstr("\r\nError DBFNTX/1001  Erro de abertura: C:\\DADOS\\RIITEM.DBF( DOS ERROR 2)"
                             "\r\nCalled from LIBTAB->CRIACAMPO(120)\r\nCalled from AMPLIAR(30)\r\n"
                             "Pressione qualquer tecla...\r\n"));
  rt::setExitCode(0);
}

// A routine that noted the line it reached (RT_LINE) is reported at that line, where the
// failure happened, not at its first line.
TEST(QuitPath, CalledFromGivesTheLineTheRoutineReached) {
  // noteLine records the line reached by the innermost live frame, so each frame reports its noted
  // line (92 and 197) instead of the line it was created with.
  HandlerFixture f;
  rt::CallFrame entry("AMPLIAR.PRG", "MAIN", 30);
  rt::noteLine(92);
  rt::CallFrame caller("LIBTAB.PRG", "CRIACAMPO", 120);
  rt::noteLine(197);
  rt::setExitCode(0);
  ::testing::internal::CaptureStderr();
  EXPECT_THROW(quitWithReport(record(21, 2, "DBFNTX", 1001)), rt::QuitRequest);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("\r\nCalled from LIBTAB->CRIACAMPO(197)\r\nCalled from AMPLIAR->MAIN(92)\r\n")) << err;
  rt::setExitCode(0);
}

}  // namespace
}  // namespace err
