#include "lib/ini/ini_reader.h"

#include <set>
#include <string>
#include <vector>

#include "lib/config/settings_file.h"
#include "lib/errors/error_log.h"
#include "lib/ini/ini_editor.h"
#include "lib/ini/ini_key_edit.h"
#include "lib/ini/ini_text.h"
#include "lib/ui/message_box.h"
#include "platform/expr/expr.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/date.h"
#include "platform/runtime/error.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"

namespace ini {

namespace {

constexpr int kMergePauseSeconds = 1;

// Thrown by the reader's own error handler: a failure while making one definition stops that
// definition only.
struct DefinitionFailed {
  rt::ErrorRecord record;
};

// While alive, every failure raised to the handler unwinds to the line being read.
class FailuresStopTheDefinition {
 public:
  FailuresStopTheDefinition()
      : previous_(rt::installErrorHandler([](rt::ErrorRecord& r) -> rt::HandlerAnswer { throw DefinitionFailed{r}; })) {}
  ~FailuresStopTheDefinition() { rt::installErrorHandler(std::move(previous_)); }
  FailuresStopTheDefinition(const FailuresStopTheDefinition&) = delete;
  FailuresStopTheDefinition& operator=(const FailuresStopTheDefinition&) = delete;

 private:
  rt::ErrorHandler previous_;
};

[[noreturn]] void raise(rt::ErrorCode code, std::string_view subsystem, int subCode, std::string_view operation,
                        std::string_view description = "") {
  rt::ErrorRecord record = rt::ErrorRecord::make(code, subsystem, subCode, operation);
  if (!description.empty()) record.description = std::string(description);
  rt::raiseError(record);
  // The reader's handler never returns; a handler that does leaves the definition undone.
  throw DefinitionFailed{record};
}

// The path of an existing file by its name as the system writes it; "" when there is none.
std::string existingFile(std::string_view name) {
  if (rt::alltrim(name).empty()) return {};
  std::string path = os::findCase(name);
  return os::isRegularFile(path) ? path : std::string();
}

std::string fileNamePart(std::string_view path) { return std::string(path.substr(os::fileNameStart(path))); }

void tell(const std::string& message) { ui::alertBox(rt::Value(message), std::vector<std::string>{"Ok"}); }

rt::Value definedValue(const IniLine& line) {
  switch (line.type) {
    case 'C':
      return rt::Value(rt::upper(rt::alltrim(line.value)));
    case 'N':
      return rt::Value(rt::readLeadingNumber(line.value));
    default:  // D, L, F, B: the value is an expression
      return expr::evaluate(line.value);
  }
}

// LISTA[2] := value: the element of an existing list variable (lists inside lists reached by
// further indexes). No variable is created.
void assignElement(const std::string& name, rt::Value value) {
  std::string listName;
  std::vector<std::string> indexes;
  splitElementName(name, listName, indexes);
  rt::Value* target = rt::variables().find(listName);
  if (target == nullptr) raise(rt::ErrorCode::NoVariable, "BASE", 1003, listName);
  for (const std::string& indexText : indexes) {
    rt::Value index = expr::evaluate(indexText);
    if (!target->isArray() || !index.isNumber()) raise(rt::ErrorCode::Argument, "BASE", 1069, name);
    long long i = index.asInt();
    rt::Array& elements = target->arr();
    if (i < 1 || i > static_cast<long long>(elements.size())) raise(rt::ErrorCode::Bound, "BASE", 1133, name);
    target = &elements[static_cast<std::size_t>(i - 1)];
  }
  *target = std::move(value);
}

void define(const IniLine& line) {
  switch (line.kind) {
    case LineKind::NoEquals:
      raise(rt::ErrorCode::Syntax, "INI", 1, line.name, "Linha sem \"=\"");
    case LineKind::BadName:
      raise(rt::ErrorCode::Syntax, "INI", 2, line.name, "Nome de variável inválido"_cp850.str());
    default:
      break;
  }
  rt::Value value = definedValue(line);
  if (line.name.find('[') != std::string::npos)
    assignElement(line.name, std::move(value));
  else
    rt::variables().set(line.name, std::move(value));
}

// "Abortar" (or Esc) ends the program; "Ignorar" goes on.
void offerToGoOn(const rt::ErrorRecord& record, const std::string& file, long long lineCount, const IniLine& line) {
  err::writeErrorLog(record);
  std::string message = "Erro " + record.subsystem + "/" + std::to_string(record.subCode) + " " + record.description +
                        ";" + "Na leitura do arquivo: " + file + " linha: " + std::to_string(lineCount) + ";" +
                        line.name + "=" + line.value;
  if (ui::alertBox(rt::Value(message), std::vector<std::string>{"Abortar", "Ignorar"}) != 2) rt::quit(1);
}

// INI.LOG: the number of the line being read, written over the start of the file.
class LineTrace {
 public:
  LineTrace() : on_(rt::variables().exists("DEBUGINI")) {
    if (!on_) return;
    for (;;) {
      rt::Result<os::File> f = os::File::open(kTraceFile, os::Access::ReadWrite);
      if (!f) f = os::File::create(kTraceFile, false);
      if (f) {
        file_ = std::move(*f);
        return;
      }
      std::string message = "ERRO na criação do arquivo INI.LOG;"_cp850.str() + rt::padLeft(std::to_string(f.status().osCode()), 10);
      if (ui::alertBox(rt::Value(message), std::vector<std::string>{"Tentar Novamente", "Cancelar"}) == 2) rt::quit(1);
    }
  }
  void note(long long lineCount) {
    if (!on_) return;
    std::string text = "Erro na linha : " + std::to_string(lineCount);
    (void)file_.writeAt(0, text.data(), text.size());  // a trace only: a failed write loses nothing
  }
  // The file was read to its end: the trace is not needed.
  void finish() {
    if (!on_) return;
    file_.close();
    (void)os::remove(kTraceFile);
  }

 private:
  bool on_;
  os::File file_;
};

void readOneFile(const std::string& name, const std::string& path, long long& lineCount) {
  std::string text;
  if (!cfg::fmemoRead(path, text)) return;  // the user gave up after the read retries
  if (looksBinary(text)) {
    tell("O arquivo " + name + " não é um arquivo texto;e não foi lido."_cp850.str());
    return;
  }
  LineTrace trace;
  for (const std::string& raw : iniLines(text)) {
    trace.note(++lineCount);
    IniLine line = parseIniLine(raw);
    if (line.kind == LineKind::Skipped) continue;
    try {
      FailuresStopTheDefinition stop;
      define(line);
    } catch (const DefinitionFailed& failed) {
      offerToGoOn(failed.record, name, lineCount, line);
    }
  }
  trace.finish();
}

std::string includeFileName(const std::string& iniName) {
  if (std::string branch = existingFile(kBranchFile); !branch.empty()) {
    std::string text;
    if (cfg::fmemoRead(branch, text)) return rt::alltrim(rt::replaceAll(text, "\r\n", ""));
    return {};
  }
  std::size_t nameStart = os::fileNameStart(iniName);
  std::size_t dot = iniName.rfind('.');
  std::string base = dot != std::string::npos && dot >= nameStart ? iniName.substr(0, dot) : iniName;
  return base + ".INC";
}

// Appends a pending include file to the INI file once. The include is renamed aside before the
// INI file is written, so that an include that cannot be removed is never merged twice, and an
// INI file that cannot be written keeps the include for the next run.
void mergeInclude(const std::string& iniName) {
  std::string includeName = includeFileName(iniName);
  std::string include = existingFile(includeName);
  if (include.empty()) return;
  std::string iniPath = existingFile(iniName);
  if (iniPath.empty()) iniPath = os::newFilePath(iniName);
  if (os::sameFile(include, iniPath)) {
    tell("O arquivo " + includeName + " é o próprio arquivo "_cp850.str() + iniName + ";e não foi incluído."_cp850.str());
    return;
  }
  std::string includeText, iniText;
  if (!cfg::fmemoRead(include, includeText) || !cfg::fmemoRead(iniPath, iniText)) return;
  std::string claimed = include + ".$$$";
  if (rt::Status moved = os::rename(include, claimed); !moved) {
    tell("Erro " + std::to_string(moved.osCode()) + " ao remover o arquivo " + includeName +
         ";as configurações dele não foram adicionadas."_cp850.str());
    return;
  }
  std::string merged = iniText + "\r\n" + "// Configuração incluida em "_cp850.str() + rt::dateToText(rt::Date::today()) +
                       "\r\n" + includeText;
  // A final line end, so that the include's last line is read like the others.
  if (!cfg::memoWrite(iniPath, merged, true)) {
    (void)os::rename(claimed, include);
    return;
  }
  scr::screen().qout("Configurações adicionadas !"_cp850.str());
  scr::screen().inkey(kMergePauseSeconds);
  if (rt::Status removed = os::remove(claimed); !removed)
    tell("Erro " + std::to_string(removed.osCode()) + " ao remover o arquivo " + claimed + ";");
}

void bindEditingKeys(const std::string& iniName) {
  scr::Screen& s = scr::screen();
  if (s.getKey(kEditIniKey).isNil()) {
    if (!rt::variables().exists("CASCINI")) rt::variables().set("CASCINI", rt::Value(iniName));
    s.bindKey(kEditIniKey, [iniName](int) { editIni(editedIniFile(iniName)); });
  }
  // The mail routine is bound by name: setKey binds nothing when it is not linked.
  if (s.getKey(kMailKey).isNil()) s.setKey(kMailKey, rt::Value("_ZIPMAIL"));
  s.bindKey(kEditKeyKey, [iniName](int) { editIniKey(editedIniFile(iniName)); });
}

}  // namespace

std::string editedIniFile(std::string_view fallback) {
  if (auto chosen = rt::variables().getIf("CASCINI", 'C'); chosen && !rt::alltrim(chosen->text()).empty())
    return rt::alltrim(chosen->text());
  return std::string(fallback);
}

bool readIni(std::string_view fileName) {
  RT_FRAME("HBCFGCRV", "LERINI");
  const std::string iniName = os::upperFileName(rt::alltrim(fileName));
  auto epoch = rt::variables().getIf("SETYEAR", 'N');
  rt::settings().set(rt::SetId::Epoch, rt::Value(epoch ? epoch->asInt() : 1940LL));
  bindEditingKeys(iniName);
  mergeInclude(iniName);

  long long lineCount = 0;
  std::set<std::string> seen;
  for (std::string name = iniName; !rt::alltrim(name).empty();) {
    if (!seen.insert(rt::upper(os::fullPath(name))).second) {
      tell("O arquivo " + name + " já foi lido;nesta sequência de arquivos INI:;a leitura termina aqui."_cp850.str());
      break;
    }
    if (std::string path = existingFile(name); !path.empty()) readOneFile(name, path, lineCount);
    std::string chainVariable = rt::replaceAll(fileNamePart(name), ".", "");
    name = os::upperFileName(rt::alltrim(cfg::varAmbiente(chainVariable)));
  }
  // The console here is always 25 x 80: nothing to switch back to (_SETMODE).
  return true;
}

}  // namespace ini
