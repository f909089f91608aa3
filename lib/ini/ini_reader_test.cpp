/*
 * Runs readIni on files written into a fresh folder for each test. It checks the variables readIni
 * defines, the dialogs it shows, the files it leaves and the hot keys it binds. Folder clears
 * run-time variables and settings at both ends, so CASCINI, SETYEAR and DEBUGINI never pass
 * between tests.
 */
#include "lib/ini/ini_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/expr/expr.h"
#include "platform/runtime/date.h"
#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/keys.h"
#include "platform/screen/screen.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace ini {
namespace {

using testsupport::readFile;
using testsupport::writeFile;
using ui::testing::kLook;

// A data folder of its own, the keys the dialogs will read, and clean run-time variables.
class Folder : public ui::testing::DialogFolderFixture {
 public:
  explicit Folder(std::string keys = "") : DialogFolderFixture(std::move(keys)) {
    rt::variables().clear();
    rt::settings().reset();
  }
  ~Folder() {
    rt::variables().clear();
    rt::settings().reset();
  }
  void write(const std::string& name, const std::string& bytes) { writeFile(dir() / name, bytes); }
  std::string read(const std::string& name) { return readFile(dir() / name); }
  bool has(const std::string& name) { return std::filesystem::exists(dir() / name); }
  // The dialog's text rows when kLook was pressed, joined by "|".
  std::string dialog() const {
    std::string out;
    for (const std::string& row : screen().dialogRows()) out += (out.empty() ? "" : "|") + row;
    return out;
  }
};

rt::Value var(const char* name) { return rt::variables().get(name); }

TEST(ReadIni, EveryKindOfDefinition) {
  Folder f;
  // LISTA must exist beforehand: an element line assigns into an existing list and never creates
  // one.
  rt::variables().set("LISTA", rt::list("a", "b", "c"));
  f.write("SISTEMA.INI",
          "[GERAL]\r\n"
          "//CNOME=X\r\n"
          "CIMPRESSORA=lpt1\r\n"
          "cnome= abc \r\n"
          "Cacento=ação\r\n"_cp850.str() +
              "NSETYEAR=1950\r\n"
              "NVALOR=12.50xyz\r\n"
              "nNADA=abc\r\n"
              "LIMPRIME=.T.\r\n"
              "DHOJE=STOD(\"20200102\")\r\n"
              "FTAXA=10/4\r\n"
              "BDOBRO={|x| x * 2}\r\n"
              "CLISTA[2]=segundo\r\n"
              "\r\n"
              "XIGNORADA=1\r\n"
              "CULTIMA=sem fim de linha");
  // A lower-case name works; the reader upper-cases it, as CASCINI shows below.
  EXPECT_TRUE(readIni("sistema.ini"));
  EXPECT_EQ(var("IMPRESSORA").text(), "LPT1");
  // " abc " is trimmed and upper-cased to "ABC".
  EXPECT_EQ(var("NOME").text(), "ABC");
  EXPECT_EQ(var("ACENTO").text(), "AÇÃO"_cp850.str());
  EXPECT_EQ(var("SETYEAR").asInt(), 1950);
  // Only the leading number counts: 12.50xyz gives 12.5 and abc gives 0, and a lower-case type
  // letter is accepted.
  EXPECT_EQ(var("VALOR").asDouble(), 12.5);
  EXPECT_EQ(var("NADA").asDouble(), 0);
  // L, D, F and B lines are expressions: 10/4 evaluates to 2.5 and the block doubles 3 to 6.
  EXPECT_TRUE(var("IMPRIME").logical());
  EXPECT_EQ(var("HOJE").date(), rt::Date::fromDtos("20200102"));
  EXPECT_EQ(var("TAXA").asDouble(), 2.5);
  std::vector<rt::Value> three{rt::Value(3)};
  EXPECT_EQ(expr::evalBlock(var("DOBRO"), three).asInt(), 6);
  // CLISTA[2] replaced the second of three elements with SEGUNDO; the list kept its size and no
  // variable named LISTA[2] was made.
  EXPECT_EQ(var("LISTA").arr()[1].text(), "SEGUNDO");
  EXPECT_EQ(var("LISTA").arr().size(), 3u);
  EXPECT_FALSE(rt::variables().exists("LISTA[2]"));
  // A line of type X defines nothing.
  EXPECT_FALSE(rt::variables().exists("IGNORADA"));
  EXPECT_FALSE(rt::variables().exists("ULTIMA"));  // the last line has no CR LF
  EXPECT_EQ(var("CASCINI").text(), "SISTEMA.INI");
  // The epoch is set from SETYEAR before any line is read: it is absent at first, giving 1940, and
  // the second reading finds 1950.
  EXPECT_EQ(rt::settings().epoch(), 1940);  // SETYEAR did not exist when the reading began
  // The second reading starts with the epoch the first one defined.
  readIni("SISTEMA.INI");
  EXPECT_EQ(rt::settings().epoch(), 1950);
}

TEST(ReadIni, FollowsTheChainOfFilesNamedByTheEnvironment) {
  Folder f(std::string(1, kLook) + "I");
  testsupport::ScopedEnv next("SISTEMAINI"), afterB("BINI"), afterMissing("FALTAINI"), afterC("CINI");
  // SISTEMAINI names b.ini and BINI names FALTA.INI, which does not exist and is passed over.
  // FALTAINI names C.INI, and an unset CINI ends the chain.
  next.set("b.ini");
  afterB.set("FALTA.INI");
  afterMissing.set("C.INI");
  afterC.set(nullptr);
  f.write("SISTEMA.INI", "CA=1\r\n");
  f.write("B.INI", "CB=2\r\nLERRO=NAOEXISTE()\r\n");
  f.write("C.INI", "CC=3\r\n");
  readIni("SISTEMA.INI");
  EXPECT_EQ(var("A").text(), "1");
  EXPECT_EQ(var("B").text(), "2");
  EXPECT_EQ(var("C").text(), "3");
  // The line count runs on across the files: B.INI's second line is the third.
  EXPECT_NE(f.dialog().find("|Na leitura do arquivo: B.INI linha: 3|ERRO=NAOEXISTE()|"), std::string::npos)
      << f.dialog();
}

TEST(ReadIni, AChainThatNamesItselfEndsWithAMessage) {
  Folder f(std::string(1, kLook) + "\r");
  testsupport::ScopedEnv self("AINI");
  // A.INI is read once (CONTA goes from 0 to 1); meeting it again ends the chain with a message
  // that Enter dismisses.
  self.set("A.INI");
  f.write("A.INI", "FCONTA=CONTA+1\r\n");
  rt::variables().set("CONTA", rt::Value(0));
  readIni("A.INI");
  EXPECT_EQ(var("CONTA").asInt(), 1);
  EXPECT_EQ(f.dialog(), "O arquivo A.INI já foi lido|nesta sequência de arquivos INI:|a leitura termina aqui.||Ok"_cp850.str())
      << f.dialog();
}

TEST(ReadIni, AFailingDefinitionIsLoggedAndOffered) {
  struct Case {
    std::string line;
    std::string alert;
  };
  const std::string where = "|Na leitura do arquivo: SISTEMA.INI linha: 2|";
  const std::string buttons = "||Abortar     Ignorar";
  // The shown name drops the type letter: "CSEM IGUAL" appears as "SEM IGUAL=" with an empty
  // value.
  const Case cases[] = {
      {"LERRO=NAOEXISTE()", "Erro BASE/1001 Função indefinida"_cp850.str() + where + "ERRO=NAOEXISTE()" + buttons},
      {"CSEM IGUAL", "Erro INI/1 Linha sem \"=\"" + where + "SEM IGUAL=" + buttons},
      {"C1NOME=x", "Erro INI/2 Nome de variável inválido"_cp850.str() + where + "1NOME=x" + buttons},
      {"CFALTA[1]=x", "Erro BASE/1003 Variável não existe"_cp850.str() + where + "FALTA[1]=x" + buttons},
      {"CLISTA[9]=x", "Erro BASE/1133 Erro de limite" + where + "LISTA[9]=x" + buttons},
      {"FDIVIDE=(1", "Erro BASE/1449 Erro de sintaxe" + where + "DIVIDE=(1" + buttons},
  };

  for (const Case& c : cases) {
    Folder f(std::string(1, kLook) + "I");
    // A single element, so LISTA[9] is out of bounds, while FALTA does not exist at all.
    rt::variables().set("LISTA", rt::list("a"));
    f.write("SISTEMA.INI", "CANTES=1\r\n" + c.line + "\r\nCDEPOIS=2\r\n");
    readIni("SISTEMA.INI");
    EXPECT_EQ(f.dialog(), c.alert) << c.line;
    EXPECT_EQ(var("DEPOIS").text(), "2") << c.line;  // "Ignorar" went on
    EXPECT_TRUE(f.has("ERRO.LOG")) << c.line;
  }
}

TEST(ReadIni, AbortarEndsTheProgramAndTheTraceSurvives) {
  // A answers Abortar, and the quit surfaces as rt::QuitRequest.
  Folder f("A");
  rt::variables().set("DEBUGINI", rt::Value(true));
  f.write("SISTEMA.INI", "CA=1\r\n//nota\r\nLX=NAOEXISTE()\r\nCB=2\r\n");
  EXPECT_THROW(readIni("SISTEMA.INI"), rt::QuitRequest);
  // The comment line is counted too, so the failing line is 3.
  EXPECT_EQ(f.read("INI.LOG"), "Erro na linha : 3");
  // Nothing after the failing line was defined.
  EXPECT_FALSE(rt::variables().exists("B"));
  EXPECT_NE(f.read("ERRO.LOG").find("NAOEXISTE"), std::string::npos);
}

TEST(ReadIni, TheTraceIsRemovedWhenTheFileWasReadToTheEnd) {
  Folder f;
  rt::variables().set("DEBUGINI", rt::Value(false));  // its existence is what counts
  f.write("SISTEMA.INI", "CA=1\r\nCB=2\r\n");
  readIni("SISTEMA.INI");
  EXPECT_EQ(var("B").text(), "2");
  EXPECT_FALSE(f.has("INI.LOG"));
}

TEST(ReadIni, ATraceThatCannotBeCreatedAsksUntilCancelled) {
  // The trace cannot be opened or created where a folder stands: T retries once, and C cancels and
  // ends the program.
  Folder f(std::string(1, kLook) + "T" + kLook + "C");
  std::filesystem::create_directory(f.dir() / "INI.LOG");  // a folder where the trace should be
  rt::variables().set("DEBUGINI", rt::Value(true));
  f.write("SISTEMA.INI", "CA=1\r\n");
  EXPECT_THROW(readIni("SISTEMA.INI"), rt::QuitRequest);
  EXPECT_EQ(f.dialog(), "ERRO na criação do arquivo INI.LOG|5||Tentar Novamente     Cancelar"_cp850.str());
  // The trace is opened before the first line, so A is never defined.
  EXPECT_FALSE(rt::variables().exists("A"));
}

TEST(ReadIni, ABinaryFileIsPassedOverWithAMessage) {
  Folder f(std::string(1, kLook) + "\r");
  f.write("SISTEMA.INI", std::string("CA=1\r\n\0\x01\x02CB=2\r\n", 14));
  readIni("SISTEMA.INI");
  // The whole file is passed over, even the text line before the NUL.
  EXPECT_FALSE(rt::variables().exists("A"));
  EXPECT_EQ(f.dialog(), "O arquivo SISTEMA.INI não é um arquivo texto|e não foi lido.||Ok"_cp850.str()) << f.dialog();
}

TEST(ReadIni, ALargeFileIsReadWhole) {
  Folder f;
  // 10 240 lines of 1 009 bytes, a little over 10 MB, then CFIM at the very end.
  std::string line = "CTEXTO=" + std::string(1000, 'x') + "\r\n";
  std::string text;
  for (int i = 0; i < 10 * 1024; ++i) text += line;
  f.write("SISTEMA.INI", text + "CFIM=ok\r\n");
  readIni("SISTEMA.INI");
  EXPECT_EQ(var("FIM").text(), "OK");
  EXPECT_EQ(var("TEXTO").text(), std::string(1000, 'X'));
}

std::string today() { return rt::dateToText(rt::Date::today()); }

TEST(ReadIni, AnIncludeFileIsMergedOnceAndRemoved) {
  Folder f;
  f.write("SISTEMA.INI", "CA=1\r\n");
  // CC=3 has no final CR LF; the merge adds one, so C is still defined.
  f.write("SISTEMA.INC", "CB=2\r\nCC=3");
  readIni("SISTEMA.INI");
  // The INI text, a CR LF, the dated note line, then the include text with its CR LF added.
  const std::string merged = "CA=1\r\n\r\n// Configuração incluida em "_cp850.str() + today() + "\r\nCB=2\r\nCC=3\r\n";
  EXPECT_EQ(f.read("SISTEMA.INI"), merged);
  EXPECT_FALSE(f.has("SISTEMA.INC"));
  EXPECT_EQ(var("C").text(), "3");
  EXPECT_NE(f.screen().backend().output().find("Configurações adicionadas !"_cp850.str()), std::string::npos);
  // The include was removed, so the second reading merges nothing.
  readIni("SISTEMA.INI");
  EXPECT_EQ(f.read("SISTEMA.INI"), merged);
}

TEST(ReadIni, TheBranchFileNamesTheInclude) {
  Folder f;
  f.write("SISTEMA.INI", "CA=1\r\n");
  f.write("SISTEMA.INC", "CB=outro\r\n");
  // IDFILIAL.MEM names the include, so SISTEMA.INC beside the INI file is left untouched.
  f.write("IDFILIAL.MEM", "FILIAL2.INC\r\n");
  f.write("FILIAL2.INC", "CB=filial\r\n");
  readIni("SISTEMA.INI");
  EXPECT_EQ(var("B").text(), "FILIAL");
  EXPECT_FALSE(f.has("FILIAL2.INC"));
  EXPECT_EQ(f.read("SISTEMA.INC"), "CB=outro\r\n");
}

TEST(ReadIni, AnIncludeThatCannotBeRemovedIsNotMerged) {
  struct Case {
    std::string branch;
    std::string message;
  };
  // /proc/version cannot be renamed aside, and SISTEMA.INI is the INI file itself; either way
  // nothing is merged, yet the file is still read.
  const Case cases[] = {
      {"/proc/version", "Erro 2 ao remover o arquivo /proc/version|as configurações dele não foram adicionadas.||Ok"_cp850.str()},
      {"SISTEMA.INI", "O arquivo SISTEMA.INI é o próprio arquivo SISTEMA.INI|e não foi incluído.||Ok"_cp850.str()},
  };
  for (const Case& c : cases) {
    Folder f(std::string(1, kLook) + "\r");
    f.write("SISTEMA.INI", "CA=1\r\n");
    f.write("IDFILIAL.MEM", c.branch);
    readIni("SISTEMA.INI");
    EXPECT_EQ(f.read("SISTEMA.INI"), "CA=1\r\n") << c.branch;
    EXPECT_EQ(f.dialog(), c.message) << c.branch;
    EXPECT_EQ(var("A").text(), "1");
  }
}

TEST(ReadIni, HotKeysAreBoundOnlyToLinkedRoutines) {
  constexpr int kAltI = 279, kAltE = 274, kAltF5 = -34;
  {
    Folder f;
    f.write("SISTEMA.INI", "CA=1\r\n");
    // Alt+F5 is bound only when _ZIPMAIL is registered.
    bool mailLinked = rt::registry().has("_ZIPMAIL");
    readIni("SISTEMA.INI");
    EXPECT_FALSE(scr::screen().getKey(kAltI).isNil());
    EXPECT_FALSE(scr::screen().getKey(kAltE).isNil());
    EXPECT_EQ(scr::screen().getKey(kAltF5).isNil(), !mailLinked);
  }
  {
    Folder f;
    f.write("SISTEMA.INI", "CA=1\r\n");
    const bool linked = rt::registry().has("_ZIPMAIL");
    // A stub is registered so the binding shows, and it is removed afterwards to leave the
    // registry as found.
    if (!linked) rt::registry().add("_ZIPMAIL", [](std::span<rt::Value>) { return rt::Value(); });
    readIni("SISTEMA.INI");
    EXPECT_EQ(scr::screen().getKey(kAltF5).textOr(""), "_ZIPMAIL");
    if (!linked) rt::registry().remove("_ZIPMAIL");
  }
  {
    // A program that bound Alt+I itself keeps it, and no CASCINI is made for it.
    Folder f;
    f.write("SISTEMA.INI", "CA=1\r\n");
    scr::screen().setKey(kAltI, rt::Value("LERCORES"));
    readIni("SISTEMA.INI");
    EXPECT_EQ(scr::screen().getKey(kAltI).textOr(""), "LERCORES");
    EXPECT_FALSE(rt::variables().exists("CASCINI"));
  }
}

}  // namespace
}  // namespace ini

namespace ini {
namespace {

// The keys LERINI binds open CASCINI: Alt+I in the editor, Alt+E in the one-key form.
TEST(ReadIni, TheEditingKeysOpenTheIniFile) {
  constexpr int kAltI = 279, kAltE = 274;
  Folder f("X\x17");
  f.write("SISTEMA.INI", "CIMPRESSORA=lpt1\r\n");
  readIni("SISTEMA.INI");
  scr::screen().pushKey(kAltI);
  EXPECT_EQ(scr::screen().inkey(0.5), 0);  // the key ran as a hot key during the wait
  EXPECT_EQ(f.read("SISTEMA.INI"), "XIMPRESSORA=lpt1\r\n");
  // New keys for the one-key form that Alt+E opens: the key is typed, and lpt2 is stored
  // upper-cased as LPT2.
  f.screen().backend().feed("ximpressora\r\x19" "lpt2\r");
  scr::screen().pushKey(kAltE);
  EXPECT_EQ(scr::screen().inkey(0.5), 0);
  EXPECT_EQ(f.read("SISTEMA.INI"), "XIMPRESSORA=LPT2\r\n");
}

}  // namespace
}  // namespace ini
