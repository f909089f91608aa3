// _CMD, MYRUN, RODADOS and WINTITULO. The Windows interpreter lines the system builds are read
// here and carried out with the host's means: a document to open goes to the desktop shell as
// one argument, a command line to the host's interpreter, a prompt to its interactive form.
#include "lib/os/command_run.h"

#include <span>

#include "lib/config/program_run.h"
#include "lib/config/settings_file.h"
#include "lib/os/shell_execute.h"
#include "lib/files/folders.h"
#include "platform/os/desktop.h"
#include "platform/os/file_facts.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/process.h"
#include "platform/os/system_info.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_handover.h"

namespace los {

namespace {

bool fileExists(std::string_view path) {
  if (rt::alltrim(path).empty()) return false;
  const std::string host = os::findCase(path);
  return os::exists(host) && !os::isFolder(host);
}

bool startsWithWord(std::string_view text, std::string_view word) {
  return text.size() > word.size() && rt::upper(text.substr(0, word.size())) == word &&
         (text[word.size()] == ' ' || text[word.size()] == '\t');
}

std::string_view skipBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// The text without the double quotes around it, when it has them.
std::string unquoted(std::string_view s) {
  std::string t = rt::alltrim(s);
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') return t.substr(1, t.size() - 2);
  return t;
}

// The host's interactive interpreter with the prompt and the word EXIT, and a first command.
void runPrompt(const InterpreterRequest& request) {
  std::string rc = "alias EXIT=exit\n";
  if (!request.command.empty()) rc += request.command + "\n";
  auto rcFile = os::createTempFile("", "RD");
  os::EnvironmentAdditions env{{"PS1", hostPrompt(request.text.empty() ? "$p$g" : request.text)}};
  if (rcFile) {
    if (auto f = os::File::open(rcFile.value(), os::Access::ReadWrite)) (void)f->writeAt(0, rc.data(), rc.size());
    env.push_back({"ENV", rcFile.value()});
  }
  (void)os::runAndWait({os::commandInterpreter(), "-i"}, env);
  if (rcFile) (void)os::remove(rcFile.value());
}

}  // namespace

std::string interpreterPath(int mode) {
  RT_FRAME("DUZAZERO", "_CMD");
  const std::string comspec = rt::upper(os::environment("COMSPEC").value_or(""));
  if (rt::alltrim(comspec).empty()) return " ";
  std::string chosen;
  if (mode == 2) {
    // The print utility beside the interpreter, whatever the interpreter's own name.
    const std::string beside = comspec.substr(0, os::fileNameStart(comspec)) + "PRINT.EXE";
    chosen = fileExists(beside) ? beside : "PRINT.EXE";
  } else if (mode == 3) {
    chosen = comspec;
  } else {
    const std::string cmd = rt::replaceAll(comspec, "COMMAND.COM", "CMD.EXE");
    const std::string windows = cfg::dirWindows();
    if (fileExists(cmd)) chosen = cmd;
    else if (fileExists(comspec)) chosen = comspec;
    else if (!windows.empty() && fileExists(windows + "\\COMMAND.COM")) chosen = windows + "\\COMMAND.COM";
    else chosen = comspec;
  }
  return chosen + " ";
}

InterpreterRequest readCommandLine(std::string_view line) {
  std::string_view s = skipBlanks(line);
  // The interpreter itself: the path _CMD gives, or any path ending in CMD.EXE / COMMAND.COM.
  const std::string own = rt::alltrim(interpreterPath());
  if (!own.empty() && s.size() >= own.size() && rt::upper(s.substr(0, own.size())) == rt::upper(own)) {
    s = skipBlanks(s.substr(own.size()));
  } else {
    std::size_t end = s.find_first_of(" \t");
    std::string first = rt::upper(s.substr(0, end));
    if (first.ends_with("CMD.EXE") || first.ends_with("COMMAND.COM"))
      s = skipBlanks(s.substr(end == std::string_view::npos ? s.size() : end));
  }
  InterpreterRequest request;
  if (startsWithWord(s, "/C")) {
    std::string_view rest = skipBlanks(s.substr(2));
    if (startsWithWord(rest, "START")) {
      request.kind = InterpreterRequest::Kind::Start;
      request.text = unquoted(skipBlanks(rest.substr(5)));
    } else {
      request.text = std::string(rest);
    }
    return request;
  }
  if (startsWithWord(s, "/K") || rt::upper(rt::alltrim(s)) == "/K") {
    std::string_view rest = s.size() > 2 ? skipBlanks(s.substr(2)) : std::string_view();
    request.kind = InterpreterRequest::Kind::Prompt;
    if (startsWithWord(rest, "PROMPT")) request.text = std::string(skipBlanks(rest.substr(6)));
    else request.command = std::string(rest);
    return request;
  }
  request.text = std::string(line);
  return request;
}

std::string hostPrompt(std::string_view windowsPrompt) {
  std::string out;
  for (std::size_t i = 0; i < windowsPrompt.size(); ++i) {
    char c = windowsPrompt[i];
    if (c == '$' && i + 1 < windowsPrompt.size()) {
      switch (rt::upperChar(windowsPrompt[++i])) {
        case 'P': out += "${PWD}"; break;
        case 'G': out += '>'; break;
        case 'L': out += '<'; break;
        case 'B': out += '|'; break;
        case 'Q': out += '='; break;
        case 'S': out += ' '; break;
        case 'A': out += '&'; break;
        case 'C': out += '('; break;
        case 'F': out += ')'; break;
        case '_': out += '\n'; break;
        default: break;  // date, time, drive, version, "$$"...: nothing the host can show safely
      }
      continue;
    }
    // The host's interpreter expands these in its prompt: they never come from a literal part.
    if (c == '$' || c == '`' || c == '\\' || c == '!') continue;
    out += rt::cp850ToUtf8(std::string_view(&c, 1));
  }
  return out;
}

void runCommand(std::string_view commandLine, std::optional<std::string> parameters) {
  RT_FRAME("DUZAZERO", "MYRUN");
  const std::string line(commandLine);
  if (line.starts_with("\\\\")) {
    shellExecute(rt::Value(line), rt::Value(), rt::Value(1), parameters ? rt::Value(*parameters) : rt::Value());
    return;
  }
  const InterpreterRequest request = readCommandLine(parameters ? line + " " + *parameters : line);
  switch (request.kind) {
    case InterpreterRequest::Kind::Start:
      (void)os::shellExecute("open", request.text, "", 1);
      break;
    case InterpreterRequest::Kind::Line: {
      scr::ScreenHandedOver handedOver;
      (void)os::runCommandLine(request.text);
      break;
    }
    case InterpreterRequest::Kind::Prompt: {
      scr::ScreenHandedOver handedOver;
      runPrompt(request);
      break;
    }
  }
  // The grid is always 25x80 here; taking the screen back redraws it whole, whatever size the
  // command left the console in.
}

bool temporaryPrompt() {
  RT_FRAME("DUZAZERO", "RODADOS");
  scr::Screen& s = scr::screen();
  const std::string image = s.saveAll();
  const std::string colour = s.colour();
  const std::string folder = os::currentFolder();
  const scr::CursorShape cursor = s.setCursor(scr::CursorShape::Normal);
  const std::string title = consoleTitle();
  const std::string tag = "[" + rt::upper(cfg::applicationName()) + "]";

  s.setColour("BG+/N");
  s.clearScreen();
  s.write(0, 0, "Digite EXIT para retornar ao Sistema");
  s.setPos(1, 0);
  consoleTitle(title + " - Prompt de comando ");
  runCommand(interpreterPath() + " /K prompt " + tag + " $p$g");

  consoleTitle(title);
  if (!folder.empty()) files::changeFolder(folder);
  s.clearKeys();
  s.restoreAll(image);
  s.setColour(colour);
  s.setCursor(cursor);
  return true;
}

std::string consoleTitle(std::optional<std::string> newTitle) {
  RT_FRAME("DUZAZERO", "WINTITULO");
  scr::Screen& s = scr::screen();
  std::string before = s.title();
  if (newTitle) s.setTitle(*newTitle);
  return before;
}

namespace {

rt::Value cmdRoutine(std::span<rt::Value> args) {
  return rt::Value(interpreterPath(static_cast<int>(rt::arg(args, 0).intOr(1))));
}

rt::Value myRunRoutine(std::span<rt::Value> args) {
  const rt::Value& params = rt::arg(args, 1);
  runCommand(rt::arg(args, 0).textOr(""), params.isText() ? std::optional<std::string>(params.text()) : std::nullopt);
  return {};
}

rt::Value winTitleRoutine(std::span<rt::Value> args) {
  const rt::Value& t = rt::arg(args, 0);
  return rt::Value(consoleTitle(t.isText() ? std::optional<std::string>(t.text()) : std::nullopt));
}

const rt::RoutineRegistration kRoutines{{"_CMD", cmdRoutine},
                                        {"MYRUN", myRunRoutine},
                                        {"RODADOS", [](std::span<rt::Value>) { return rt::Value(temporaryPrompt()); }},
                                        {"WINTITULO", winTitleRoutine}};

}  // namespace

}  // namespace los
