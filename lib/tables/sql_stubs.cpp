// The SQL and remote-table compatibility stubs of the table routines: each keeps the DBF
// behaviour the only one in force. (Those the start-up calls, CONECTALETO among them, sit with
// the start-up in lib/config.)
#include <span>

#include "lib/config/table_driver.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace tables {

namespace {

using rt::Value;

// The family of tables this library reaches; callers print it after " - ".
constexpr std::string_view kVersionText = "DBF";

std::string textArg(std::span<Value> args) { return rt::alltrim(rt::arg(args, 0).textOr("")); }

bool fileTest(const std::string& name) {
  const std::string found = os::findCase(name);
  return os::exists(found) && !os::isFolder(found);
}

// The name upper-cased (file-name part), the extension removed and appended once.
std::string withExtensionOnce(const std::string& name, const std::string& ext) {
  std::string n = os::upperFileName(name);
  for (std::size_t at; (at = rt::upper(n).find(ext)) != std::string::npos;) n.erase(at, ext.size());
  return n + ext;
}

Value srFile(std::span<Value> args) {
  RT_FRAME("SR_CRV", "SR_FILE");
  return Value(fileTest(textArg(args)));
}
Value srExistTable(std::span<Value> args) {
  RT_FRAME("SR_CRV", "SR_EXISTTABLE");
  return Value(fileTest(textArg(args) + std::string(ts::kTableExtension)));
}
Value srExistIndex(std::span<Value> args) {
  RT_FRAME("SR_CRV", "SR_EXISTINDEX");
  return Value(fileTest(textArg(args) + cfg::indexExtension(cfg::defaultDriver())));
}
Value srDropTable(std::span<Value> args) {
  RT_FRAME("SR_CRV", "SR_DROPTABLE");
  const std::string name = withExtensionOnce(textArg(args), std::string(ts::kTableExtension));
  return Value(os::remove(os::findCase(name)).isOk());
}
Value srDropIndex(std::span<Value> args) {
  RT_FRAME("SR_CRV", "SR_DROPINDEX");
  const std::string name = withExtensionOnce(textArg(args), cfg::indexExtension(cfg::defaultDriver()));
  return Value(os::remove(os::findCase(name)).isOk());
}
Value existeTabelaLeto(std::span<Value>) {
  RT_FRAME("SR_CRV", "EXISTETABELALETO");
  scr::screen().alert("Funcao \"ExisteTabelaLeto()\" de simples compatibilidade");
  rt::quit(0);
}

Value nothing(std::span<Value>) { return {}; }

const rt::RoutineRegistration kRoutines{
    {"SR_FILE", srFile},
    {"SR_EXISTTABLE", srExistTable},
    {"SR_EXISTINDEX", srExistIndex},
    {"SQLRDD", nothing},
    {"SR_FIREBIRD", nothing},
    {"SR_SETFILTER", nothing},
    {"SR_SETRDDTEMP", [](std::span<Value>) { return Value(cfg::defaultDriver()); }},
    {"SR_CHANGESTRUCT", [](std::span<Value>) { return Value(false); }},
    {"ISSQLWORKAREA", [](std::span<Value>) { return Value(false); }},
    {"SR_VERSION", [](std::span<Value>) { return Value(kVersionText); }},
    {"SR_DROPTABLE", srDropTable},
    {"SR_DROPINDEX", srDropIndex},
    {"SR_STARTLOG", [](std::span<Value>) { return Value(true); }},
    {"SR_ALLINCACHE", [](std::span<Value>) { return Value(false); }},
    {"EXISTETABELALETO", existeTabelaLeto},
};

}  // namespace

}  // namespace tables
