// EMUSO and _EMUSO: is a table held by another process?
//
// The test is a probe: an exclusive open succeeds only while nobody else holds the file, and
// it is closed again at once, so the answer may be out of date by the time the caller acts.
#include "lib/tables/in_use.h"

#include "lib/files/path_names.h"
#include "lib/tables/soft_failures.h"
#include "lib/config/table_driver.h"
#include "lib/files/temp_names.h"
#include "lib/ui/message_box.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/keys.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace tables {

namespace {

constexpr std::string_view kProbeAlias = "_Excl";

// One exclusive open under _Excl: true when it was refused because another process (or
// another open of this one) holds the file.
bool probeHeld(std::string_view table, const std::string& driver) {
  ts::TableStore& store = ts::store();
  // A file named exactly as given (the store's own path of a table) is probed as it is; other
  // names in the host's form.
  const std::string given = rt::alltrim(table);
  const std::string path = os::isRegularFile(given) ? given : os::hostPath(given);
  // A missing table is not in use; the probe does not turn it into an error dialog.
  if (store.findTable(path).empty()) return false;
  const int previous = store.current();
  ts::OpenRequest request;
  request.path = path;
  request.alias = std::string(kProbeAlias);
  request.mode = ts::OpenMode::Exclusive;
  request.newArea = true;
  request.driver = driver;
  const OpenAttempt attempt = tryOpen(request);
  if (attempt.opened) store.close(store.areaOf(kProbeAlias));
  store.select(previous);
  return attempt.heldByOthers;
}

void centred(int row, const std::string& text, const std::string& colour) {
  scr::screen().write(row, 21, rt::padCentre(text, 38), colour);
}

// The "Atenção" window with its count-down from 10 to 0, a second each (a key ends a second
// early).
void windowCountDown(std::string_view table, const std::string& colour) {
  scr::Screen& screen = scr::screen();
  const std::string saved = screen.saveAll();
  ui::WindowRequest window;
  window.title = "Atenção"_cp850.str();
  window.titleStyle = ui::kTitleTopCentre;
  ui::drawWindow(10, 19, 16, 62, window);
  centred(11, "O Arquivo ("_cp850.str() + std::string(table) + ") está em uso !"_cp850.str(), colour);
  centred(12, "É necessário fechar os aplicativos que"_cp850.str(), colour);
  centred(13, "possam estar utilizando-o."_cp850.str(), colour);
  for (int n = 10; n >= 0; --n) {
    centred(15, "Tentando novamente em " + std::to_string(n) + " segundos", colour);
    screen.inkey(1.0, scr::mask::kKeyboard);
  }
  screen.restoreAll(saved);
}

}  // namespace

bool tableInUse(std::string_view table, bool warn, bool window, std::string_view driver) {
  RT_FRAME("LIBTAB", "EMUSO");
  const std::string colour = rt::variables().getIf("CCORJAN", 'C').value_or(rt::Value("N/w")).text();
  const std::string d = driver.empty() ? cfg::associateDriver(table) : std::string(driver);
  for (;;) {
    if (ts::store().areaOf(table) != 0) return false;  // this program's own table
    const bool held = probeHeld(table, d);
    if (!warn || !held) return held;
    if (window) {
      windowCountDown(table, colour);
      continue;
    }
    const int answer = ui::alertBox(
        rt::Value("Atenção !;O Arquivo ("_cp850.str() + std::string(table) + ") está em uso !;"_cp850.str() +
                  "É necessário fechar os aplicativos que;"_cp850.str() + "possam estar utilizando-o." +
                  std::string(13, ' ')),
        std::vector<std::string>{"Tentar novamente", "Cancelar"});
    if (answer != 1) return true;
  }
}

bool fileInUseByCommand(std::string_view file) {
  RT_FRAME("LIBTAB", "_EMUSO");
  auto command = rt::variables().getIf("CNETUSE", 'C');
  if (!command || !rt::registry().has("MYRUN")) return false;
  // The output goes to a fresh temporary name of our own, never to a name from outside.
  const std::string output = files::tempName("NU") + ".TMP";
  rt::registry().call("MYRUN", {rt::Value(command->text() + " >" + output)});
  std::string text;
  {
    auto f = os::File::open(os::hostPath(output), os::Access::Read);
    if (f) {
      auto size = f->size();
      if (size) {
        text.resize(size.value());
        auto got = f->readAt(0, text.data(), text.size());
        text.resize(got ? got.value() : 0);
      }
    }
  }
  os::remove(os::hostPath(output));
  const std::string wanted = rt::upper(rt::alltrim(file));
  return !wanted.empty() && rt::upper(text).find(wanted) != std::string::npos;
}

namespace {

rt::Value emUso(std::span<rt::Value> args) {
  return rt::Value(tableInUse(rt::arg(args, 0).textOr(""), rt::arg(args, 1).logicalOr(false),
                              rt::arg(args, 2).logicalOr(false), rt::arg(args, 3).textOr("")));
}
rt::Value emUsoCommand(std::span<rt::Value> args) {
  return rt::Value(fileInUseByCommand(rt::arg(args, 0).textOr("")));
}

const rt::RoutineRegistration kRoutines{{"EMUSO", emUso}, {"_EMUSO", emUsoCommand}};

}  // namespace

}  // namespace tables
