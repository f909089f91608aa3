// STATUSIMP, NOMELOCAL, SETPRINT and IMPRIME.
#include "lib/print/print_confirm.h"

#include <iterator>
#include <span>

#include "lib/config/settings_file.h"
#include "lib/os/printer_port.h"
#include "lib/print/concat.h"
#include "lib/print/printer_settings.h"
#include "lib/ui/message_box.h"
#include "platform/os/print_queues.h"
#include "platform/os/process.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"

namespace lprint {

namespace {

// Gives the text of the character variable of that name, or "" when it is missing or not of type
// 'C', so an unset setting reads as empty.
std::string textSetting(std::string_view name) {
  auto v = rt::variables().getIf(name, 'C');
  return v ? v->text() : std::string();
}

// The colour of texts written on dialogs: CCORSAY when set, else the current colour.
std::string sayColour() {
  auto v = rt::variables().getIf("CCORSAY", 'C');
  // CCORSAY holding only blanks counts as unset; when it is not blank its text is returned
  // untrimmed.
  return v && !rt::alltrim(v->text()).empty() ? v->text() : scr::screen().colour();
}

// A key binding taken away for a scope and put back afterwards.
class KeyTakenAway {
 public:
  // setKey hands back the binding it replaces, which the destructor puts back; copying is deleted
  // so the binding is restored exactly once.
  explicit KeyTakenAway(int key) : key_(key), previous_(scr::screen().setKey(key, rt::Value())) {}
  ~KeyTakenAway() { scr::screen().setKey(key_, previous_); }
  KeyTakenAway(const KeyTakenAway&) = delete;
  KeyTakenAway& operator=(const KeyTakenAway&) = delete;

 private:
  int key_;
  scr::KeyAction previous_;
};

// What IMPRIME shows of the printer: its name and where it prints.
std::string printerDescription() {
  // A remote name takes precedence over the device; the device is expanded by concat, and the raw
  // device is kept when the expansion is not text. For example, IMPRES "PADRAO" with DISPOSITIVO
  // "REL|1+1|.PRN" gives "PADRAO em REL2.PRN".
  std::string text = rt::rtrim(textSetting("IMPRES"));
  const std::string remote = rt::alltrim(textSetting("NOMEREMOTO"));
  const std::string device = rt::alltrim(textSetting("DISPOSITIVO"));
  if (!remote.empty()) {
    text += " em " + remote;
  } else if (!device.empty()) {
    rt::Value expanded = concat(device);
    text += " em " + (expanded.isText() ? expanded.text() : device);
  }
  return text;
}

}  // namespace

int printerPortStatus(std::string_view device) {
  // The queue the port prints on; a port on the default queue asks which one that is.
  std::string queue = os::spoolQueueOf(rt::alltrim(device)).value_or("");
  if (queue.empty()) queue = os::defaultPrintQueue();
  // No queue for the port and no default queue: reported as ready.
  if (queue.empty()) return kPortReady;
  auto state = os::queueState(queue);
  if (!state) return kPortReady;  // a spooler we cannot ask: taken as ready
  switch (state.value()) {
    case os::QueueState::Ready: return kPortReady;
    case os::QueueState::NoPaper: return kPortOutOfPaper;
    case os::QueueState::Stopped:
    case os::QueueState::Unknown: return kPortNotAvailable;
  }
  // Reached only by a state outside the listed ones.
  return kPortReady;
}

std::string printerStatus(std::string_view device) {
  RT_FRAME("HBCFGCRV", "STATUSIMP");
  std::string text = "   Nome Remoto : " + cfg::nomeRede(device);
  // The port is queried only when "LPT" appears anywhere in the upper-cased device; other devices
  // get only the network name.
  if (rt::upper(device).find("LPT") == std::string::npos) return text;
  static constexpr const char* kTexts[] = {"Time out error",       "Not used",    "Not used",
                                           "Transmission error",   "Printer online", "Out of paper",
                                           "Printer acknowledged", "Printer not available", "erro 9",
                                           "erro 10"};
  const int code = printerPortStatus(device);
  // Ready (0) lies outside 1..10, so nothing is appended; 6 appends "Out of paper" (kTexts[5]),
  // and 8 appends "Printer not available".
  if (code >= 1 && code <= static_cast<int>(std::size(kTexts))) text += " (" + std::string(kTexts[code - 1]) + ")";
  return text;
}

std::string localDeviceOf(std::string_view networkName) {
  RT_FRAME("HBCFGCRV", "NOMELOCAL");
  const std::string wanted = rt::upper(networkName);
  std::vector<std::string> devices;
  for (char letter = 'A'; letter <= 'Z'; ++letter) devices.push_back(std::string(1, letter) + ":");
  for (int port = 1; port <= 4; ++port) devices.push_back("LPT" + std::to_string(port) + ":");
  // Drives come first, then ports, and the first match wins, so a name connected to both "F:" and
  // "LPT1:" yields "F:".
  for (const std::string& device : devices) {
    const std::string connected = cfg::nomeRede(device);
    // Unconnected devices are skipped, so an empty name never matches them.
    if (!connected.empty() && rt::upper(connected) == wanted) return device;
  }
  return "";
}

rt::Value runPrinterCommand(std::string_view commandLine, const rt::Value& result) {
  RT_FRAME("HBCFGCRV", "SETPRINT");
  scr::Screen& s = scr::screen();
  // The command's exit status is ignored, and whatever it writes is undone by restoring this
  // image.
  const std::string image = s.saveAll();
  (void)os::runCommandLineQuietly(commandLine);
  s.restoreAll(image);
  return result;
}

std::string defaultPrintMessage() { return "Prepare a impressora e tecle [ENTER], [ESC]=Cancela"; }

bool confirmPrint(const std::string& message) {
  RT_FRAME("HBCFGCRV", "IMPRIME");
  // Returns before L_IMPRIME is read or reset, so for such devices a pending skip stays pending.
  if (rt::upper(textSetting("DISPOSITIVO")).find(".WIN") != std::string::npos) return true;
  rt::Variables& vars = rt::variables();
  auto skip = vars.getIf("L_IMPRIME", 'L');
  // A missing L_IMPRIME means ask; false skips the loop and the call returns false.
  bool goOn = skip ? skip->logical() : true;
  scr::Screen& s = scr::screen();
  const std::string image = s.saveAll();
  // setDevice returns the previous device, restored at the end, so the dialog reaches the screen
  // even while output goes to the printer.
  const std::string device = s.setDevice("SCREEN");
  while (goOn) {
    const std::string description = printerDescription();
    const int bottom = s.maxRow();
    // Saved on each pass so the window is cleared before CONFIMP runs or the loop ends.
    const std::string beneath = s.saveAll();
    ui::WindowRequest window;
    window.title = " Impressora ";
    window.titleStyle = ui::kTitleTopLeft;
    // With maxRow 24 the frame spans rows 20-22, and it is ten columns wider than the text.
    ui::drawWindow(bottom - 4, 1, bottom - 2, static_cast<int>(description.size()) + 10, window);
    s.write(bottom - 3, 3, description, sayColour());
    int key = 0;
    {
      // Ctrl+P is answered here (the dialog, then the question again), not by its hot key.
      KeyTakenAway dialogKey(kPrinterDialogKey), ctrlP(kCtrlP);
      key = ui::promptKey(message);
    }
    s.restoreAll(beneath);
    if (key == scr::key::kEsc) {
      goOn = false;
      break;
    }
    // The hot keys are already rebound here; CONFIMP may change the printer, so the next pass
    // rebuilds the description.
    if (key == kPrinterDialogKey || key == kCtrlP) {
      if (rt::registry().has("CONFIMP")) rt::registry().call("CONFIMP");
      continue;
    }
    // Any other key: goOn stays true and printing proceeds.
    los::capturePrinterPort(true);
    break;
  }
  // Set only when it exists, which makes a false L_IMPRIME skip a single call.
  if (vars.exists("L_IMPRIME")) vars.set("L_IMPRIME", rt::Value(true));
  s.restoreAll(image);
  s.setDevice(device);
  return goOn;
}

namespace {

const rt::RoutineRegistration kRoutines{
    {"STATUSIMP", [](std::span<rt::Value> args) { return rt::Value(printerStatus(rt::arg(args, 0).textOr(""))); }},
    {"NOMELOCAL", [](std::span<rt::Value> args) { return rt::Value(localDeviceOf(rt::arg(args, 0).textOr(""))); }},
    {"SETPRINT", [](std::span<rt::Value> args) {
       const rt::Value& result = rt::arg(args, 1);
       // A missing or nil second argument becomes "", so SETPRINT with one argument returns "".
       return runPrinterCommand(rt::arg(args, 0).textOr(""), result.isNil() ? rt::Value("") : result);
     }},
    {"IMPRIME", [](std::span<rt::Value> args) {
       const rt::Value& message = rt::arg(args, 0);
       // A message that is not text falls back to the default prompt.
       return rt::Value(confirmPrint(message.isText() ? message.text() : defaultPrintMessage()));
     }},
};

}  // namespace

}  // namespace lprint
