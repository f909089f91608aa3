// SHELL_EXECUTE: the failure table, the alert and the two ERRO.LOG lines; silence on success;
// ABRIRPASTA hands folders to the opener.
#include "lib/os/shell_execute.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/os/launch_test_support.h"
#include "platform/runtime/registry.h"

namespace los {
namespace {

using testing::kLook;
using testing::LaunchFixture;

// Three texts are pinned byte for byte. The codes are then split into those with a text and those
// with none. Code 0 is among the codes with a text, while 1, 4, 7, 9, 17, 18 and the codes from 22
// upward that are listed return "".
TEST(ShellFailureText, KnownCodesHaveTheirTextsOthersNone) {
  // Code page 850 bytes: 0xFF the non-breaking space, 0xC6 "ã", 0xA2 "ó", 0x87 "ç".
  EXPECT_EQ(shellFailureText(2), "Arquivo\xFFn\xC6o\xFF" "foi\xFF" "encontrado.");
  EXPECT_EQ(shellFailureText(31), "N\xC6o existe nenhuma associa\x87\xC6o para o arquivo especificado.");
  EXPECT_EQ(shellFailureText(5),
            "Tentativa\xFF" "de\xFF" "vincular\xFF" "dinamicamente\xFF" "uma\xFF" "tarefa,\xFF" "ou\xFF" "foi\xFF"
            "um\xFF" "erro\xFF" "de;compartilhamento\xFF" "ou\xFF" "prote\x87\xC6o de rede.");
  for (int code : {0, 2, 3, 5, 6, 8, 10, 11, 12, 13, 14, 15, 16, 19, 20, 21, 31})
    EXPECT_FALSE(shellFailureText(code).empty()) << code;
  for (int code : {1, 4, 7, 9, 17, 18, 22, 26, 27, 28, 29, 30, 32, 33, 42})
    EXPECT_EQ(shellFailureText(code), "") << code;
}

TEST(ShellExecute, AMissingDocumentShowsTheAlertAndWritesTwoLogLines) {
  // The fixture's input is kLook followed by a carriage return, which the alert raised by the
  // failed open consumes.
  LaunchFixture f(std::string(1, kLook) + "\r");
  // Through the registry the routine answers nil even when it fails; the numeric result is only
  // seen by calling shellExecute directly, as the next test does.
  rt::Value result = rt::registry().call("SHELL_EXECUTE", {rt::Value("C:\\X.PDF")});
  EXPECT_TRUE(result.isNil());

  const std::string text = f.screen().snapshotText();
  const std::size_t message = text.find(shellFailureText(2));
  const std::size_t path = text.find("(C:\\X.PDF)");
  ASSERT_NE(message, std::string::npos) << text;
  ASSERT_NE(path, std::string::npos) << text;
  // The search for a line break starts at the message, so the path must come after the first break
  // that follows it.
  EXPECT_GT(path, text.find("\r\n", message)) << "the path goes on the next line";

  const std::string log = testsupport::readFile(f.path("ERRO.LOG"));
  // No action or mode was passed, so the log shows "Nil" for the action and 1 for the window.
  // "(Nao encontrado)" appears because the file does not exist.
  const std::string lines = "Erro 2-" + shellFailureText(2) + "\r\nExecutando: C:\\X.PDF (Nao encontrado) acao: Nil window: 1\r\n";
  EXPECT_NE(log.find(std::string(80, '_')), std::string::npos) << log;
  EXPECT_NE(log.find(lines), std::string::npos) << log;
  // Comparing the tail proves these two lines are the last thing written to the log.
  EXPECT_EQ(log.substr(log.size() - lines.size()), lines);
}

TEST(ShellExecute, ActionAndModeAreLoggedAsGiven) {
  struct Case {
    std::string file;
    rt::Value action, mode;
    int printerExit;
    int code;
    std::string logged;  // "" when nothing is reported
  };
  LaunchFixture f(std::string(1, '\r') + "\r\r\r");
  testsupport::writeFile(f.path("NOTA.TXT"), "x");
  // Any result above 32 counts as success, so 42 only marks "success". In the first case the
  // printer tool exits 1 on an existing file and yields 31, logged without "(Nao encontrado)". In
  // the last case a missing folder yields 3.
  const Case cases[] = {
      {f.path("NOTA.TXT"), rt::Value(2), rt::Value(0), 1, 31,
       "Executando: " + f.path("NOTA.TXT") + " acao: 2 window: 0"},
      {f.path("NOTA.TXT"), rt::Value(2), rt::Value(), 0, 42, ""},
      {f.path("NOTA.TXT"), rt::Value("print"), rt::Value(), 0, 42, ""},
      {f.path("SEM/NADA.PDF"), rt::Value(1), rt::Value(3), 0, 3,
       "Executando: " + f.path("SEM/NADA.PDF") + " (Nao encontrado) acao: 1 window: 3"},
  };
  for (const Case& c : cases) {
    // The log is deleted before each case so that the absence check and the search see only that
    // case's writing.
    std::filesystem::remove(f.path("ERRO.LOG"));
    // The tools are installed again each round because the printer's exit status differs between
    // cases.
    os::setDesktopTools({f.tool("opener", 0), f.tool("printer", c.printerExit)});
    const int got = shellExecute(rt::Value(c.file), c.action, c.mode);
    if (c.code > 32) {
      EXPECT_GT(got, 32) << c.file;
    }
    else EXPECT_EQ(got, c.code) << c.file;
    if (c.logged.empty()) {
      EXPECT_FALSE(std::filesystem::exists(f.path("ERRO.LOG"))) << c.file;
    } else {
      const std::string log = testsupport::readFile(f.path("ERRO.LOG"));
      EXPECT_NE(log.find("Erro " + std::to_string(c.code) + "-" + shellFailureText(c.code) + "\r\n" + c.logged),
                std::string::npos)
          << log;
    }
  }
}

TEST(ShellExecute, ParametersReachTheProgramAsArguments) {
  LaunchFixture f;
  const std::string program = f.tool("suporte", 0);
  // The parameters are split into words rather than run by a shell. Here the quoted "a b" joins
  // the following ";", and "rm" and "x" arrive as plain arguments: -id, 123, "a b;", rm, x.
  shellExecute(rt::Value(program), rt::Value(), rt::Value(), rt::Value("-id 123 \"a b\"; rm x"));
  EXPECT_EQ(f.argsOf("suporte"), "-id\n123\na b;\nrm\nx\n");
  // A successful call writes nothing to ERRO.LOG.
  EXPECT_FALSE(std::filesystem::exists(f.path("ERRO.LOG")));
}

TEST(OpenFolder, AFolderOrTheFolderOfAFileGoesToTheOpener) {
  LaunchFixture f;
  std::filesystem::create_directory(f.path("saida"));
  testsupport::writeFile(f.path("saida/REL.PDF"), "x");
  // Given a file, ABRIRPASTA opens the folder that holds it.
  EXPECT_GT(rt::registry().call("ABRIRPASTA", {rt::Value(f.path("saida/REL.PDF"))}).asInt(), 32);
  EXPECT_EQ(f.argsOf("opener"), f.path("saida") + "\n");
  // The recorded arguments are removed so the next check sees only the second call's argument.
  std::filesystem::remove(f.path("opener.args"));
  EXPECT_GT(openFolder(f.path("saida")), 32);
  EXPECT_EQ(f.argsOf("opener"), f.path("saida") + "\n");
  EXPECT_EQ(openFolder(f.path("nada")), 2);  // reported by the result only
  EXPECT_FALSE(std::filesystem::exists(f.path("ERRO.LOG")));
}

}  // namespace
}  // namespace los
