// CAPIMP and CAPTURADO: the printer port and its network printer.
#include "lib/os/printer_port.h"

#include <span>

#include "lib/config/settings_file.h"
#include "lib/os/command_run.h"
#include "lib/ui/message_box.h"
#include "platform/os/device_connections.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"

namespace los {

namespace {

// A trimmed remote name longer than this gets the extra advice lines in the help text.
constexpr std::size_t kShareNameAdvice = 15;  // longer share names trouble old stations
constexpr int kHelpWrap = 50;

// Only a variable of type 'C' is read; a missing one, or one of another type, gives "".
std::string textVariable(std::string_view name) {
  auto v = rt::variables().getIf(name, 'C');
  return v ? v->text() : std::string();
}

// Splits words of a remote name. Hyphens, underscores, dots and "$" belong to computer and
// share names (CAIXA-01, 192.168.0.5, EPSON$); slashes, blanks and other punctuation split.
bool separatesWords(char c) {
  static constexpr std::string_view kSeparators = "\\/ \t,;:!?()[]{}<>|*=+\"'";
  return kSeparators.find(c) != std::string_view::npos;
}

}  // namespace

// Example "\\CAIXA-01\EPSON$": the leading backslashes make no empty words, so computer is
// "CAIXA-01" and share is "EPSON$"; further words are dropped, and an empty name leaves both parts
// empty.
RemotePrinter splitRemoteName(std::string_view remoteName) {
  std::vector<std::string> words;
  std::string word;
  for (char c : remoteName) {
    if (separatesWords(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  RemotePrinter r;
  if (!words.empty()) r.computer = words[0];
  if (words.size() > 1) r.share = words[1];
  return r;
}

// Builds the help as one text whose lines are separated by ";": the fixed checklist, the advice
// lines only for long names, then the sentence naming the computer and the upper-cased share,
// wrapped at kHelpWrap columns.
std::string capturePortHelpText(std::string_view remoteName) {
  const RemotePrinter r = splitRemoteName(remoteName);
  std::string text =
      "Problemas ao capturar porta de impressão, verifique:;;1. Se o nome do computador esta correto  ;"
      "2. Se o computador remoto esta ligado    ;3. Se o nome do compartilhamento é válido;"_cp850.str();
  text += rt::alltrim(remoteName).size() > kShareNameAdvice
              ? "   ( Utilize um nome de compartilhamento com menos ;    de 15 caracteres)                              ;;"
              : ";";
  const std::string sentence = "( No Windows clique em \"Iniciar\", \"Executar\" e digite \\\\" + r.computer +
                               " pressione <ENTER>, na lista que aparece deve existir uma impressora chamada \"" +
                               rt::upper(r.share) + "\" )";
  for (const std::string& line : rt::memoLines(sentence, kHelpWrap, 4, false)) text += line + ";";
  return text;
}

// Both sides are trimmed and upper-cased before comparing; a port with no connection never
// matches, even against an empty printer name.
bool portCaptured(std::string_view port, std::string_view printer) {
  RT_FRAME("HBCFGCRV", "CAPTURADO");
  const std::string connected = rt::upper(rt::alltrim(cfg::nomeRede(port)));
  return !connected.empty() && connected == rt::upper(rt::alltrim(printer));
}

// The port is DISPOSITIVO, or LPT2 when it is empty, and MAPEARPORTA replaces it when set.
bool capturePrinterPort(bool showMessages) {
  RT_FRAME("HBCFGCRV", "CAPIMP");
  rt::Variables& vars = rt::variables();
  const std::string device = rt::alltrim(textVariable("DISPOSITIVO"));
  std::string port = device.empty() ? "LPT2" : device;
  if (const std::string mapped = rt::alltrim(textVariable("MAPEARPORTA")); !mapped.empty()) port = mapped;
  const std::string remote = rt::alltrim(textVariable("NOMEREMOTO"));
  // A device not named LPT-something (for example "COM1"), or an empty remote name, leaves
  // everything as it is and counts as success.
  if (!(device.empty() || rt::upper(device).find("LPT") != std::string::npos) || remote.empty()) return true;

  // A printer shared by this very computer is used through its local port, unless the
  // settings ask for the network path. The remote name's computer part is compared whole, so
  // "PC" is not taken for "PC2".
  const RemotePrinter target = splitRemoteName(remote);
  const std::string computer = rt::upper(cfg::computerName());
  auto captureLocal = vars.getIf("CAPTURALPT1", 'L');
  if (!computer.empty() && rt::upper(target.computer) == computer && !(captureLocal && captureLocal->logical())) {
    // DISPOSITIVO is switched to LPT1 and any network connection on LPT1 is dropped, so the local
    // port is used.
    vars.set("DISPOSITIVO", rt::Value("LPT1"));
    (void)os::cancelDeviceConnection("LPT1");
    return true;
  }
  // An existing connection to the same printer is kept and not reconnected.
  if (portCaptured(port, remote)) return true;

  if (showMessages) ui::messageLine("Desconectando porta... " + port);
  (void)os::cancelDeviceConnection(port);
  if (showMessages) ui::messageLine("Capturando porta... " + rt::alltrim(textVariable("DISPOSITIVO")));
  // Each turn tries to connect again: without messages one failure returns false; "Repetir"
  // retries, "Ajuda" shows the help and then retries, and any other answer returns false.
  for (;;) {
    if (os::connectDevice(port, remote).isOk()) return true;
    if (!showMessages) return false;
    const int answer = ui::alertBox(rt::Value("Erro ao conectar:;" + port + " a " + remote),
                                    std::vector<std::string>{"Repetir", "Cancelar", "Ajuda"});
    if (answer == 1) continue;
    if (answer != 3) return false;
    const int help = ui::alertBox(rt::Value(capturePortHelpText(remote)),
                                  std::vector<std::string>{"Ok", "Tentar abrir \\\\" + target.computer});
    // The second help button starts the remote computer's network path through the command
    // interpreter before the next try.
    if (help == 2) runCommand(interpreterPath() + " /C Start \\\\" + target.computer);
  }
}

namespace {

// A missing argument means no messages, so a failed connection returns false at once.
rt::Value capImpRoutine(std::span<rt::Value> args) {
  return rt::Value(capturePrinterPort(rt::arg(args, 0).logicalOr(false)));
}

rt::Value capturadoRoutine(std::span<rt::Value> args) {
  return rt::Value(portCaptured(rt::arg(args, 0).textOr(""), rt::arg(args, 1).textOr("")));
}

const rt::RoutineRegistration kRoutines{{"CAPIMP", capImpRoutine}, {"CAPTURADO", capturadoRoutine}};

}  // namespace

}  // namespace los
