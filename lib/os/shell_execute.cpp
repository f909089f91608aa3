// SHELL_EXECUTE and ABRIRPASTA over the desktop shell of platform/os.
#include "lib/os/shell_execute.h"

#include <span>
#include <utility>
#include <vector>

#include "lib/files/maintenance_log.h"
#include "lib/text/value_text.h"
#include "lib/ui/message_box.h"
#include "platform/os/desktop.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace los {

namespace {

// The shell's failure texts. Most word gaps are non-breaking spaces (U+00A0 here, byte 0xFF in
// code page 850), as the system has always shown them; keep them when editing.
const std::vector<std::pair<int, std::string>>& failureTexts() {
  // Allocated once and never freed, so the table stays valid even when it is used while statics
  // are being destroyed.
  static const auto* texts = new std::vector<std::pair<int, std::string>>{
    {0, "Sistema estava fora de memória, arquivo executável foi corrompido, ou deslocalizações eram inválidos."_cp850.str()},
    {2, "Arquivo não foi encontrado."_cp850.str()},
    {3, "Caminho não foi encontrado."_cp850.str()},
    {5, "Tentativa de vincular dinamicamente uma tarefa, ou foi um erro de;compartilhamento ou proteção de rede."_cp850.str()},
    {6, "Biblioteca necessários segmentos de dados separados para cada tarefa."_cp850.str()},
    {8, "Memória insuficiente para iniciar o aplicativo."_cp850.str()},
    {10, "Versão do Windows estava incorreto."_cp850.str()},
    {11, "Arquivos executáveis era inválido. Ou não era um Windows aplicação, ou houve um erro na imagem exe."_cp850.str()},
    {12, "A aplicação foi projetada para um sistema operacional diferente."_cp850.str()},
    {13, "Aplicação foi projetado para MS-DOS 4.0."_cp850.str()},
    {14, "Tipo de arquivo executável era desconhecida."_cp850.str()},
    {15, "Tentativa de carregar um aplicativo de modo real (desenvolvido para uma versão anterior do Windows)."_cp850.str()},
    {16, "Tentativa de carregar uma segunda instância de um arquivo executável contendo múltiplos segmentos de dados que não foram marcados como somente leitura."_cp850.str()},
    {19, "Tentativa de carregar um arquivo executável compactado. o arquivo deve ser descompactado antes de ser carregado."_cp850.str()},
    {20, "Dynamic-link library (DLL) era inválido. Um dos DLLs necessárias para executar este aplicativo estava corrompida."_cp850.str()},
    {21, "Aplicação requer o Microsoft Windows de 32 bits extensões."_cp850.str()},
    {31, "Não existe nenhuma associação para o arquivo especificado."_cp850.str()},
  };
  return *texts;
}

// Checked before the shell runs, so the log tells whether the document existed as a file
// beforehand. An empty path is never a file.
bool isFile(const std::string& path) {
  const std::string host = os::findCase(path);
  return !path.empty() && os::exists(host) && !os::isFolder(host);
}

}  // namespace

// Codes missing from the table (4, for example) and success results give "", and the caller then
// reports nothing.
std::string shellFailureText(int code) {
  for (const auto& [c, text] : failureTexts())
    if (c == code) return text;
  return "";
}

int shellExecute(const rt::Value& document, const rt::Value& action, const rt::Value& windowMode,
                 const rt::Value& parameters) {
  RT_FRAME("DUZAZERO", "SHELL_EXECUTE");
  const std::string path = document.textOr("");
  // Only the number 2 prints; the text "2" opens.
  const bool print = action.isNumber() && action.asInt() == 2;
  const bool existed = isFile(path);
  // Only nil becomes 1. A value that is not a number gets 1 from intOr, but the log shows it as
  // given.
  const rt::Value mode = windowMode.isNil() ? rt::Value(1) : windowMode;
  const int result = os::shellExecute(print ? "print" : "open", path, parameters.textOr(""),
                                      static_cast<int>(mode.intOr(1)));
  const std::string text = shellFailureText(result);
  if (text.empty()) return result;

  // The code as trimmed text, as in "Erro 2-Arquivo não foi encontrado." in the log.
  const std::string code = text::numberToTrimmedText(rt::Number::whole(result));
  // Two log lines joined by CRLF. " (Nao encontrado)" marks a path that was not an existing file
  // before the call.
  files::writeLog("ERRO.LOG", rt::Value("Erro " + code + "-" + text + "\r\n" + "Executando: " + path +
                                         (existed ? "" : " (Nao encontrado)") + " acao: " +
                                         text::valueToText(action) + " window: " +
                                         text::valueToText(mode)));
  // The ';' puts the path on a second row of the alert. Only the alert trims the path; the log
  // keeps it as given.
  ui::alertBox(rt::Value(text + ";(" + rt::alltrim(path) + ")"), std::vector<std::string>{"Ok"});
  return result;
}

int openFolder(std::string_view pathIn) {
  RT_FRAME("DUZAZERO", "ABRIRPASTA");
  // The file manager cannot be asked everywhere to select a file: a file's folder is opened.
  std::string path(pathIn);
  const std::string host = os::findCase(path);
  // A file gives its folder. For example "/a/b.txt" gives "/a", and "/b.txt" cuts at position 0
  // and gives "/". A path that does not exist, or a folder, is passed on as given.
  if (os::exists(host) && !os::isFolder(host)) {
    std::string full = os::fullPath(host);
    std::size_t cut = full.find_last_of('/');
    path = cut == 0 ? "/" : full.substr(0, cut);
  }
  return os::shellExecute("open", path, "", 1);
}

namespace {

rt::Value shellExecuteRoutine(std::span<rt::Value> args) {
  // The shell result is dropped and the routine returns nil.
  shellExecute(rt::arg(args, 0), rt::arg(args, 1), rt::arg(args, 2), rt::arg(args, 3));
  return {};
}

rt::Value openFolderRoutine(std::span<rt::Value> args) {
  return rt::Value(openFolder(rt::arg(args, 0).textOr("")));
}

const rt::RoutineRegistration kRoutines{{"SHELL_EXECUTE", shellExecuteRoutine}, {"ABRIRPASTA", openFolderRoutine}};

}  // namespace

}  // namespace los
