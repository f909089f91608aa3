// DEFERROR and the routines around it: the decision table that turns a failure into silence,
// a substitute value or a dialog; the quit path; the one-line summary.
#include "lib/errors/error_handler.h"

#include <iostream>
#include <optional>

#include "lib/config/settings_file.h"
#include "lib/errors/dos_messages.h"
#include "lib/errors/error_log.h"
#include "lib/errors/error_object.h"
#include "platform/runtime/registry.h"
#include "lib/files/folders.h"
#include "lib/files/path_names.h"
#include "lib/text/value_text.h"
#include "lib/ui/message_box.h"
#include "platform/os/file_attributes.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace err {

namespace {

constexpr const char* kModule = "HBERROR";
// Frames of this routine are skipped when looking for the place of use.
constexpr const char* kInstallRoutine = "ERRORSYS";

// The records being handled, innermost last, with the depth of the call frames when the
// handler was entered: the frames above that depth are the handler's own.
struct Handling {
  rt::ErrorRecord* record;
  std::size_t depth;
};

// A function-local static stack. An error raised while a dialog is open pushes a second entry, and
// currentError sees the innermost one.
std::vector<Handling>& handlingStack() {
  static std::vector<Handling> stack;
  return stack;
}

class HandlingScope {
 public:
  // The depth is taken before handleError pushes its DEFERROR frame, so that frame counts among
  // the handler's.
  explicit HandlingScope(rt::ErrorRecord& record) { handlingStack().push_back({&record, rt::callDepth()}); }
  ~HandlingScope() { handlingStack().pop_back(); }
  HandlingScope(const HandlingScope&) = delete;
  HandlingScope& operator=(const HandlingScope&) = delete;
};

// How many innermost frames belong to the handler (none outside it).
std::size_t handlerFrames() {
  if (handlingStack().empty()) return 0;
  std::size_t depth = rt::callDepth();
  std::size_t entry = handlingStack().back().depth;
  // Entered at depth 10 and now at 13, the 3 innermost frames are the handler's. A depth at or
  // below the entry gives 0.
  return depth > entry ? depth - entry : 0;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::string num(long long n) { return std::to_string(n); }

// The current print destination: the printer target of the screen, else the SET value.
std::string printDestination() {
  if (scr::screenStarted()) {
    std::string target = scr::screen().printerTarget();
    if (!target.empty()) return target;
  }
  return rt::settings().get(rt::SetId::PrintFile).textOr("");
}

// " \"Read-Only\"" and friends for an attribute value of exactly 1, 2 or 4.
std::string attributeSuffix(const std::string& fileName) {
  // The match is exact, so a combined value such as read-only plus hidden gives no suffix.
  switch (os::fileAttributes(os::findCase(fileName))) {
    case os::kAttrReadOnly:
      return " \"Read-Only\"";
    case os::kAttrHidden:
      return " \"Hidden\"";
    case os::kAttrSystem:
      return " \"System\"";
    default:
      return "";
  }
}

// Rule 5's place of use: the first routine outside the handler with a line number that is not
// the handler's installation routine.
std::string placeOfUse() {
  std::vector<rt::FrameInfo> frames = rt::callStack();
  // The frames are walked innermost first, after skipping the handler's own. Frames without a line
  // number are passed over.
  for (std::size_t i = handlerFrames(); i < frames.size(); ++i) {
    const rt::FrameInfo& f = frames[i];
    if (f.line == 0) continue;
    if (rt::upper(f.routine == nullptr ? "" : f.routine) == kInstallRoutine) continue;
    return frameText(f);
  }
  return "";
}

// Rule 11: "ALIAS->FIELD, C, 20, 0" for the field of the current work area named `name`.
std::string fieldDescription(const std::string& name) {
  ts::TableStore& store = ts::store();
  std::string alias = store.alias(0);
  ts::WorkArea* area = store.currentArea();
  int pos = area != nullptr ? area->fieldPos(name) : 0;
  // An unknown field gives an empty type and zero sizes, e.g. "CLI->NOME, , 0, 0".
  if (pos == 0) return alias + "->" + name + ", , 0, 0";
  const ts::FieldSpec& f = area->structure()[static_cast<std::size_t>(pos - 1)];
  return alias + "->" + f.name + ", " + std::string(1, f.type) + ", " + num(f.length) + ", " +
         num(f.decimals);
}

// The folder part of a full path: everything before the last separator.
std::string folderOf(const std::string& path) {
  std::size_t start = os::fileNameStart(path);
  std::string folder = path.substr(0, start);
  // Trailing separators are dropped, but one is kept after any drive prefix, so a root folder
  // keeps its separator.
  while (folder.size() > 1 && os::isSeparator(folder.back()) &&
         folder.size() > os::drivePrefixLength(folder) + 1)
    folder.pop_back();
  return folder;
}

// "Criar Pasta": the folder of the operation's file, with every missing level, asking on failure.
void createFolderOf(const std::string& operation) {
  std::string folder = folderOf(files::trueName(operation));
  if (folder.empty()) return;
  files::createFolder(folder, true);
}

// "Conectar agora": reconnects the printer port when the program links CAPIMP.
void reconnectPrinter() { rt::registry().callIfRegistered("CAPIMP", {rt::Value(true)}); }

std::vector<std::string> texts(std::initializer_list<const char*> items) {
  return std::vector<std::string>(items.begin(), items.end());
}

}  // namespace

const rt::ErrorRecord* currentError() {
  return handlingStack().empty() ? nullptr : handlingStack().back().record;
}

std::string frameText(const rt::FrameInfo& frame) {
  std::string routine = frame.routine != nullptr ? frame.routine : "";
  std::string module = frame.module != nullptr ? frame.module : "";
  module = module.substr(os::fileNameStart(module));
  if (std::size_t dot = module.rfind('.'); dot != std::string::npos) module.erase(dot);
  std::string bare = routine.starts_with("(b)") ? routine.substr(3) : routine;
  std::string text;
  if (!module.empty() && !contains(rt::upper(module), rt::upper(bare))) text = module + "->";
  return text + routine + "(" + num(frame.line) + ")";
}

// Severity above 1 gives "Error", else "Warning". The file name is preferred over the operation.
// Severity 2, DBFNTX/1001, "Open error" on X.DBF gives "Error DBFNTX/1001  Open error: X.DBF".
std::string errorMessage(const rt::ErrorRecord& e) {
  std::string s = e.severity > 1 ? "Error " : "Warning ";
  s += e.subsystem;
  s += "/" + num(e.subCode);
  s += "  " + e.description;
  if (!e.fileName.empty())
    s += ": " + e.fileName;
  else if (!e.operation.empty())
    s += ": " + e.operation;
  return rt::replaceAll(s, "dato", "dado");
}

int alertError(std::string_view message, const std::vector<std::string>& buttons) {
  RT_FRAME(kModule, "_ALERTA_ERRO");
  ui::AlertRequest request;
  request.buttons = buttons;
  request.beep = true;
  request.flash = true;
  // The result is the 1-based number of the chosen button. 0 comes back when none was chosen, and
  // handleError then shows the dialog again.
  return ui::alertBox(rt::Value(message), request);
}

[[noreturn]] void quitWithReport(const rt::ErrorRecord& e) {
  // This is counted before the _SAIR frame below is pushed, hence the extra 1.
  std::size_t skip = handlerFrames() + 1;  // the handler's frames and this one
  RT_FRAME(kModule, "_SAIR");
  scr::Screen& screen = scr::screen();
  screen.setPos(screen.maxRow() + 1, 0);
  screen.setColour("W+/N");

  // In a terminal the report is kept until the terminal is restored (it would be wiped with the
  // screen) and shown on the screen meanwhile; headless it goes to standard error at once.
  auto report = [&screen](const std::string& text) {
    if (!screen.keepErrorReport(text)) std::cerr << rt::cp850ToUtf8(text) << std::flush;
  };
  std::string summary = "\r\n" + errorMessage(e);
  if (e.osCode != 0) summary += "( DOS ERROR " + num(e.osCode) + ")";
  std::vector<rt::FrameInfo> frames = rt::callStack();
  // One "Called from" line per frame outside the handler, innermost first.
  for (std::size_t i = skip; i < frames.size(); ++i) summary += "\r\nCalled from " + frameText(frames[i]);
  report(summary);

  // Every table is closed before waiting for the key.
  ts::store().closeAll();

  report("\r\nPressione qualquer tecla...\r\n");
  // The exit code is set before the wait, so a run that ends on a QuitRequest still ends with 1.
  rt::setExitCode(1);
  try {
    screen.clearKeys();
    screen.waitKey();
  } catch (const rt::QuitRequest&) {
    // Headless input ran out while waiting for the key: the run ends all the same.
  }
  rt::quit(1);
}

rt::HandlerAnswer handleError(rt::ErrorRecord& e) {
  // The scope comes first, so currentError and the 1202 hint see this record during every dialog
  // below.
  HandlingScope handling(e);
  RT_FRAME(kModule, "DEFERROR");
  // Any drawing in progress is ended so that the dialog is shown.
  if (scr::screenStarted() && scr::screen().drawDepth() > 0) scr::screen().endDraw();

  // Silent rules.
  if (e.genCode == 21 && e.osCode == rt::oscode::kSharingViolation && e.canDefault) {
    ts::store().setNetErr(true);
    return rt::HandlerAnswer::fallBack();
  }
  if (e.genCode == 40 && e.canDefault) {
    ts::store().setNetErr(true);
    return rt::HandlerAnswer::fallBack();
  }
  if (e.genCode == 5) return rt::HandlerAnswer::substitute(rt::Value(0));

  if (!e.fileName.empty()) {
    e.fileName = os::upperFileName(e.fileName);
    // File names are upper-cased and, unless they carry the memory prefix, expanded to their true
    // name before they reach the message and the log.
    if (!contains(e.fileName, ts::kMemPrefix)) e.fileName = files::trueName(e.fileName);
  }

  std::optional<std::string> message;
  std::optional<std::vector<std::string>> buttons;
  std::string hint;
  bool askConfiguration = false;

  const std::string fileUpper = rt::upper(e.fileName);
  const bool indexFile = contains(fileUpper, ts::kIndexExtension);
  const bool pathNotFound = e.osCode == rt::oscode::kPathNotFound;
  const std::string reindexHint =
      ";Talvez a reindexação resolva o problema;Caso contrário entre em contato com o suporte"_cp850;

  // A printing failure on a .PRN operation. "Conectar agora" is offered only when the destination
  // has a network name, and "Criar Pasta" only when the path was not found.
  if ((e.genCode == 25 || e.genCode == 20) && contains(rt::upper(e.operation), ".PRN") &&
      e.subsystem == "TERM" && (e.subCode == 0 || e.subCode == 2014)) {
    std::string network = cfg::nomeRede(rt::replaceAll(rt::upper(printDestination()), ".PRN", ""));
    message = "Erro ao imprimir em ";
    if (!network.empty()) *message += ";(" + network + ")";
    if (!e.operation.empty() && pathNotFound) *message += ";" + e.operation;
    buttons = texts({"Ok", "Repetir"});
    if (!network.empty()) buttons->push_back("Conectar agora");
    if (pathNotFound) buttons->push_back("Criar Pasta");
  } else if (e.genCode == 20) {
    message = "Erro criando arquivo";
    if (!e.operation.empty() && pathNotFound) *message += ";" + e.operation;
    buttons = texts({"Ok", "Repetir"});
    if (pathNotFound) buttons->push_back("Criar Pasta");
  } else if (e.genCode == 24) {
    message = "Erro de gravação/escrita"_cp850;
    buttons = texts({"Ok", "Repetir"});
  } else if (e.genCode == 37) {
    message = "Erro " + num(e.genCode) + ";" + rt::alltrim(e.description) + ";" + rt::alltrim(e.fileName);
    buttons = texts({"Ok", "Repetir"});
  } else if (e.genCode == 14) {
    message = ("Variavel não existe : "_cp850).str() + e.operation + ";\"" + placeOfUse() + "\"";
  } else if (e.genCode == 7 && e.subsystem == "BASE" && e.subCode == 1449) {
    std::string args;
    for (std::size_t i = 0; i < e.args.size(); ++i)
      args += (i > 0 ? ";" : "") + text::valueToText(e.args[i]);
    message = "Erro de sintaxe BASE/1449;" + args;
  } else if (e.genCode == 32 || (e.osCode == rt::oscode::kHandleEof && indexFile)) {
    std::string m = "Erro " + e.subsystem + "/" + num(e.subCode) + " na abertura do arquivo;" + e.fileName +
                    ";O arquivo pode estar corrompido";
    // The _ABRINDO text is used only when neither an index file nor a file name applies.
    auto opening = rt::variables().getIf("_ABRINDO", 'C');
    if (indexFile)
      m += ";É necessário reindexar sua base de dados"_cp850;
    else if (!e.fileName.empty())
      m += reindexHint;
    else if (opening && !opening->text().empty())
      m += ";na abertura de " + opening->text();
    message = m + ";";
    buttons = texts({"Ok"});
  } else if (e.genCode == 21 && e.osCode == rt::oscode::kTooManyOpenFiles) {
    // Choosing "Configurar agora" quits at once. Cancel leaves only an "Ok" button, which also
    // quits.
    askConfiguration = true;
  } else if (e.genCode == 21 &&
             (e.osCode == rt::oscode::kFileNotFound || e.osCode == rt::oscode::kAccessDenied)) {
    if (e.osCode == rt::oscode::kFileNotFound && indexFile) hint = reindexHint;
    buttons = texts({"Ok", "Repetir"});
  } else if (e.genCode == 21) {
    // Any other open failure: the summary and the standard buttons.
  } else if (e.genCode == 34 && !e.operation.empty()) {
    message = "Erro " + e.subsystem + "/" + num(e.subCode) + " " + "Tamanho do dado muito longo:;" +
              fieldDescription(e.operation);
  } else if (e.genCode == 36) {
    // Clearing canDefault keeps "Default" out of the standard buttons below.
    e.canDefault = false;
  }

  if (askConfiguration) {
    buttons = texts({"Ok"});
    int choice = alertError(
        "Atençao !;É necessário configurar os arquivos do sistema;operacional para o correto funcionamento do sistema"_cp850,
        texts({"Configurar agora", "Cancelar"}));
    if (choice == 1) quitWithReport(e);
  }

  if (e.osCode != 0) {
    // OS code 5 on a read-only file appends ";Acesso negado;;Verifique...;(FILE "Read-Only")" to
    // the message.
    std::string m = message.value_or("") + ";" + dosMessage(e.osCode, 2);
    if (!e.fileName.empty()) m += ";(" + e.fileName + attributeSuffix(e.fileName) + ")";
    message = m;
  }
  if (!hint.empty()) message = message.value_or("") + hint;
  if (!message) message = errorMessage(e);
  // The standard buttons, used when no rule chose its own: Quit always, Retry and Default as the
  // record allows.
  if (!buttons) {
    buttons = texts({"Quit"});
    if (e.canRetry) buttons->push_back("Retry");
    if (e.canDefault) buttons->push_back("Default");
  }

  std::string shown = *message;
  // The OS number appears only in the dialog, not in the message kept for the log.
  if (e.osCode != 0) shown += ";(Erro do DOS " + num(e.osCode) + ")";
  int choice = 0;
  while (choice == 0) choice = alertError(shown, *buttons);

  // The screen is saved and the log written after the choice, before acting on it, so both happen
  // even on Quit.
  saveScreen();
  writeErrorLog(e);

  const std::string& button = (*buttons)[static_cast<std::size_t>(choice - 1)];
  if (button == "Quit" || button == "Ok") quitWithReport(e);
  if (button == "Retry" || button == "Repetir") return rt::HandlerAnswer::retry();
  if (button == "Criar Pasta") {
    createFolderOf(e.operation);
    return rt::HandlerAnswer::retry();
  }
  if (button == "Conectar agora") {
    reconnectPrinter();
    return rt::HandlerAnswer::retry();
  }
  // "Default", and any button not handled above, falls back.
  return rt::HandlerAnswer::fallBack();
}

void installErrorSystem() {
  RT_FRAME(kModule, "ERRORSYS");
  rt::installErrorHandler(handleError);
}

namespace {

// By name a record travels as an error object; a value that is not one gives nil.
rt::Value errorSysRoutine(std::span<rt::Value>) {
  installErrorSystem();
  return {};
}

// DEFERROR answers true for retry, the value for a substitute, and false for fall-back. Quit never
// returns, and an argument that is not an error object gives nil.
rt::Value defErrorRoutine(std::span<rt::Value> args) {
  rt::ErrorRecord* record = recordOf(rt::arg(args, 0));
  if (record == nullptr) return {};
  rt::HandlerAnswer a = handleError(*record);
  switch (a.kind) {
    case rt::HandlerAnswer::Retry:
      return rt::Value(true);
    case rt::HandlerAnswer::Substitute:
      return a.value;
    case rt::HandlerAnswer::Default:
      break;
  }
  return rt::Value(false);
}

rt::Value errorMessageRoutine(std::span<rt::Value> args) {
  rt::ErrorRecord* record = recordOf(rt::arg(args, 0));
  return record != nullptr ? rt::Value(errorMessage(*record)) : rt::Value();
}

rt::Value alertErrorRoutine(std::span<rt::Value> args) {
  std::vector<std::string> buttons;
  const rt::Value& list = rt::arg(args, 1);
  // Buttons come from an array of values or from a single text. Anything else leaves the list
  // empty.
  if (list.isArray())
    for (const rt::Value& b : list.arr()) buttons.push_back(text::valueToText(b));
  else if (list.isText())
    buttons.push_back(list.text());
  return rt::Value(alertError(text::valueToText(rt::arg(args, 0)), buttons));
}

rt::Value quitRoutine(std::span<rt::Value> args) {
  rt::ErrorRecord* record = recordOf(rt::arg(args, 0));
  // An argument that is not an error object quits with an empty record.
  quitWithReport(record != nullptr ? *record : rt::ErrorRecord{});
}

const rt::RoutineRegistration kRegistration{
    {"ERRORSYS", errorSysRoutine},       {"DEFERROR", defErrorRoutine}, {"ERRORMESSAGE", errorMessageRoutine},
    {"_ALERTA_ERRO", alertErrorRoutine}, {"_SAIR", quitRoutine},
};

}  // namespace

}  // namespace err
