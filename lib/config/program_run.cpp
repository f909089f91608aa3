// INICIAR$, FINALIZAR$, NOME_APLICACAO and the frame of a whole run.
#include "lib/config/program_run.h"

#include <exception>
#include <iostream>
#include <span>

#include "lib/config/linked_routines.h"
#include "lib/config/presence_file.h"
#include "lib/config/settings_file.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/date.h"
#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace cfg {

namespace {

constexpr std::string_view kDefaultDriver = "DBFNTX";
constexpr int kEpoch = 1940;
// Hot keys bound at start-up.
constexpr int kRemoteSupportKey = scr::key::kAltS;  // 287: PERMITIRACESSO
constexpr int kConsoleCloseKey = 256;               // console close or Ctrl+Break: FECHAX
constexpr int kShortcutKey = scr::key::kAltF1;      // -30: SHORTCUT of this program
// NHANDLESISTEMA: a positive token while the presence file is held, -1 when there is none.
constexpr int kPresenceHeld = 1;
constexpr int kNoHandle = -1;

struct RunState {
  std::string argv0;
  PresenceFile presence;
};

RunState& state() {
  static RunState s;
  return s;
}

bool contains(std::string_view text, std::string_view part) {
  return rt::upper(text).find(part) != std::string::npos;
}

// A key is bound only to a routine this program links, so that a key press never ends the run
// with "Função indefinida"; the look-up is made when binding, so a routine linked into another
// program of the system gets its key there.
void bindIfLinked(int key, const char* routine, std::function<std::vector<rt::Value>()> args) {
  if (!rt::registry().has(routine)) return;
  scr::screen().bindKey(key, [routine, args = std::move(args)](int) { rt::registry().call(routine, args()); });
}

void bindHotKeys() {
  auto none = [] { return std::vector<rt::Value>{}; };
  bindIfLinked(kRemoteSupportKey, "PERMITIRACESSO", none);
  bindIfLinked(kConsoleCloseKey, "FECHAX", none);
  // Alt+F1 only when the desktop-shortcut facility is linked and the host program has not
  // bound the key itself.
  if (rt::registry().has("CRIAATALHO") && scr::screen().getKey(kShortcutKey).isNil())
    bindIfLinked(kShortcutKey, "SHORTCUT", [] { return std::vector<rt::Value>{rt::Value(os::fullPath(executablePath()))}; });
}

// SQL layer compatibility: the database branch of the start-up. No connection exists in this
// system; add-connection answers -1 and the start-up does not test it.
void connectDatabase(const std::string& settingsFile) {
  rt::Variables& vars = rt::variables();
  rt::registry().call("SR_SETFASTOPEN", {rt::Value(true)});
  auto read = [&](const char* key) { return readMemo(key, false, rt::Value(""), settingsFile).textOr(""); };
  auto connect = [&](rt::Value kind, const std::string& text) {
    vars.set("NCNN", rt::registry().call("SR_ADDCONNECTION", {std::move(kind), rt::Value(text)}));
  };
  std::string bank = read("BANCO");
  vars.set("CBANCO", bank);
  if (!bank.empty()) {
    connect(rt::registry().call("SR_DETECTDBFROMDSN", {rt::Value(bank)}), bank);
    return;
  }
  bank = read("BANCOFB");
  vars.set("CBANCO", bank);
  if (!bank.empty()) {
    // The Firebird account is a setting of the installation, never a built-in value: the
    // user name in the settings file, the password only in the environment, so that it is
    // never kept in a readable file.
    std::string user = read("BANCOFBUSUARIO");
    std::string password = varAmbiente("AMPLIAR_BANCOFB_SENHA");
    connect(rt::Value(6), "Firebird=" + bank + ";;Uid=" + user + ";Pwd=" + password + ";;charset=WIN1252");
    return;
  }
  bank = read("BANCOFBODBC");
  vars.set("CBANCO", bank);
  if (!bank.empty()) {
    connect(rt::Value(1), "dsn=" + bank + ";");
    return;
  }
  bank = read("BANCOMYSQL");
  vars.set("CBANCO", bank);
  if (!bank.empty()) connect(rt::Value(3), "MySQL=" + bank + ";");
}

}  // namespace

std::string executablePath() {
  std::string path = os::executablePath();
  if (path.empty() && !state().argv0.empty()) path = os::fullPath(state().argv0);
  return path;
}

std::string applicationName() {
  return rt::upper(os::splitPath(executablePath()).name);
}

std::string settingsFileName() { return applicationName() + ".CFG"; }

std::string presenceFileName() { return state().presence.held() ? state().presence.name() : std::string(); }

void startUp() {
  RT_FRAME("DUZAZERO", "INICIAR$");
  const std::string application = applicationName();
  const std::string executable = executablePath();

  rt::Variables& vars = rt::variables();
  for (const char* name : {"CFILESISTEMA", "NHANDLESISTEMA", "CRDDDEFAULT", "CRDDXBASE", "CBANCO", "NCNN"})
    vars.set(name, rt::Value(false));
  vars.set("CFILESISTEMA", rt::Value(""));

  rt::Settings& set = rt::settings();
  set.set(rt::SetId::Epoch, rt::Value(kEpoch));
  const bool century = set.dateFormat().find("yyyy") != std::string::npos;
  set.set(rt::SetId::DateFormat, rt::Value(century ? "dd/mm/yyyy" : "dd/mm/yy"));

  bindHotKeys();

  PresenceFile& presence = state().presence;
  std::string content = presenceFileText(rt::Date::today(), rt::timeText(), computerName(), accountName(),
                                         nomeRede(executable.substr(0, 2)), executable);
  bool held = presence.create(application, content);
  vars.set("CFILESISTEMA", rt::Value(presence.name()));
  vars.set("NHANDLESISTEMA", rt::Value(held ? kPresenceHeld : kNoHandle));

  const std::string settingsFile = settingsFileName();
  std::string driver = readMemo("RDD", false, rt::Value(kDefaultDriver), settingsFile).textOr(std::string(kDefaultDriver));
  vars.set("CRDDDEFAULT", rt::Value(driver));
  // An unknown driver raises an argument error whose dialog offers only "Quit"; a handler that
  // lets it pass all the same does not get the run going on another driver.
  if (!ts::store().setDefaultDriver(driver)) rt::quit(1);

  const bool sql = contains(ts::store().defaultDriver(), "SQL");
  std::string xbaseDefault = sql ? std::string(kDefaultDriver) : driver;
  vars.set("CRDDXBASE", readMemo("RDDXBASE", false, rt::Value(xbaseDefault), settingsFile));

  if (contains(ts::store().defaultDriver(), "LETO")) rt::registry().call("CONECTALETO", {rt::Value(settingsFile)});
  if (sql) connectDatabase(settingsFile);

  set.set(rt::SetId::CodePage, rt::Value("PT850"));
  set.set(rt::SetId::Language, rt::Value("PT"));
}

void shutDown() {
  RT_FRAME("DUZAZERO", "FINALIZAR$");
  detail::callIfLinked("SR_END", {});
  rt::Variables& vars = rt::variables();
  std::optional<rt::Value> handle = vars.getIf("NHANDLESISTEMA", 'N');
  if (handle && handle->asInt() != kNoHandle) {
    state().presence.release();
    vars.set("NHANDLESISTEMA", rt::Value(kNoHandle));
  }
  ts::store().closeAll();
}

int runProgram(int argc, char** argv, const ProgramEntry& entry) {
  state().argv0 = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  auto guarded = [](const auto& step) {
    try {
      step();
    } catch (const rt::QuitRequest&) {
      // The quit path has set the exit code; the shutdown still runs.
      return false;
    } catch (const std::exception& e) {
      std::cerr << "ampliar: " << e.what() << std::endl;
      rt::setExitCode(1);
      return false;
    }
    return true;
  };

  guarded([&] {
    if (rt::registry().has("ERRORSYS")) rt::registry().call("ERRORSYS");
    startUp();
    entry(args);
  });
  // A failure inside the shutdown (an error dialog answered "Quit") still ends the run.
  guarded([] { shutDown(); });
  if (scr::screenStarted()) scr::screen().close();
  return rt::exitCode();
}

namespace {
const rt::RoutineRegistration kRoutines{
    {"INICIAR$", [](std::span<rt::Value>) { startUp(); return rt::Value(); }},
    {"FINALIZAR$", [](std::span<rt::Value>) { shutDown(); return rt::Value(); }},
    {"NOME_APLICACAO", [](std::span<rt::Value>) { return rt::Value(applicationName()); }},
};
}  // namespace

}  // namespace cfg
