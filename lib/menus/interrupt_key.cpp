/*
 * Handles the BREAKSIST key. interruptKey unbinds Alt+C while it runs. It then either asks whether
 * to stop (when LSTTBREAK is true) or runs the routine named in CROTBREAK once. In every case that
 * does not quit, arm() then sets LSTTBREAK true and binds the key again. On " Sim " it closes the
 * tables, paints interruptReport, appends callTrace to ERRO.LOG and calls rt::quit. ScreenDevice
 * holds output on the screen for the whole call.
 */
#include "lib/menus/interrupt_key.h"

#include "lib/files/maintenance_log.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/date.h"
#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"

namespace menus {

namespace {

constexpr const char* kLog = "ERRO.LOG";

// Zero-pads to four digits, e.g. 12 gives "0012".
std::string fourDigits(int n) { return rt::padLeft(std::to_string(n), 4, '0'); }

// Directs output to the screen and puts the previous device back.
class ScreenDevice {
 public:
  // setDevice returns the previous device, which the destructor sets again. This also happens when
  // rt::quit leaves through rt::QuitRequest.
  ScreenDevice() : device_(scr::screen().setDevice("SCREEN")) {}
  ~ScreenDevice() { scr::screen().setDevice(device_); }
  ScreenDevice(const ScreenDevice&) = delete;
  ScreenDevice& operator=(const ScreenDevice&) = delete;

 private:
  std::string device_;
};

void arm() {
  rt::variables().set("LSTTBREAK", rt::Value(true));
  scr::screen().setKey(kInterruptKey, rt::Value("BREAKSIST"));
}

}  // namespace

std::vector<std::string> interruptReport(const InterruptPlace& p, const std::string& date, const std::string& time) {
  std::string where;
  // Each part appears only when given. With none given, the line starts " Data:", and a place of
  // MENU and 7 gives "Programa: MENU Linha: 0007 Data: ...".
  if (!p.routine.empty()) where = "Programa: " + p.routine;
  if (p.line >= 0) where += " Linha: " + fourDigits(p.line);
  if (!p.variable.empty()) where += " Variável: "_cp850.str() + p.variable;
  where += " Data: " + date + " Hora: " + time;
  return {"Sistema Interrompido. ", "--------------------- ", where, ""};
}

std::string callTrace(const std::vector<rt::FrameInfo>& frames) {
  std::string out;
  for (const rt::FrameInfo& f : frames) {
    std::string module = f.module ? f.module : "";
    std::string routine = f.routine ? f.routine : "";
    out += "\r\n";
    // The module is written only when it does not contain the routine's name, compared without
    // case. So MENUPRINCIPAL/MENU gives "MENU(7)".
    if (!module.empty() && rt::upper(module).find(rt::upper(routine)) == std::string::npos) out += module + "->";
    out += routine + "(" + std::to_string(f.line) + ")";
  }
  return out;
}

rt::Value interruptKey(const InterruptPlace& place) {
  RT_FRAME("DUZAZERO", "BREAKSIST");
  scr::Screen& s = scr::screen();
  ScreenDevice device;
  // Alt+C stays unbound until arm() at the end, so a press during the question cannot run
  // BREAKSIST again.
  s.setKey(kInterruptKey, rt::Value());
  rt::Variables& vars = rt::variables();
  // A missing or non-logical LSTTBREAK counts as false. That is why the first call only arms the
  // key.
  bool armed = vars.getIf("LSTTBREAK", 'L').value_or(rt::Value(false)).logical();
  std::string action = rt::alltrim(vars.getIf("CROTBREAK", 'C').value_or(rt::Value("")).text());
  rt::Value result(true);

  if (armed) {
    int answer = s.alert(" Confirma Interrupçâo do Sistema "_cp850.str(), {" Sim ", " Nâo "_cp850.str()});
    // Button 1 is " Sim "; any other answer falls through to arm().
    if (answer == 1) {
      // The trace starts at the routine that was waiting when the key was pressed.
      std::vector<rt::FrameInfo> frames = rt::callStack();
      if (!frames.empty()) frames.erase(frames.begin());
      ts::store().closeAll();
      s.setColour("W/N");
      s.clearScreen();
      std::vector<std::string> lines = interruptReport(place, rt::dateToText(rt::Date::today()), rt::timeText());
      for (std::size_t i = 0; i < lines.size(); ++i) s.write(static_cast<int>(i), 0, lines[i]);
      s.setPos(static_cast<int>(lines.size()), 0);
      files::writeLog(kLog, rt::Value("Sistema interrompido " + callTrace(frames)));
      rt::quit(0);
    }
  } else if (!action.empty()) {
    // "()" is stripped only from names longer than two characters.
    std::string name = action.size() > 2 && action.substr(action.size() - 2) == "()" ? action.substr(0, action.size() - 2) : action;
    // An unregistered name leaves the result true. CROTBREAK is cleared either way, so the action
    // runs for one press only.
    if (auto r = rt::registry().callIfRegistered(name)) result = *r;
    vars.set("CROTBREAK", rt::Value(""));
  }
  arm();
  return result;
}

namespace {

using rt::arg;

rt::Value breakSistRoutine(std::span<rt::Value> a) {
  InterruptPlace p;
  p.routine = arg(a, 0).textOr("");
  // A non-numeric line becomes -1, which interruptReport leaves out.
  p.line = arg(a, 1).isNumber() ? static_cast<int>(arg(a, 1).asInt()) : -1;
  p.variable = arg(a, 2).textOr("");
  return interruptKey(p);
}

const rt::RoutineRegistration kRegistration{{"BREAKSIST", breakSistRoutine}};

}  // namespace

}  // namespace menus
