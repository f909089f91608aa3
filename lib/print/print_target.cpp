// Opening the current printer's device on the print channel.
#include "lib/print/print_target.h"

#include "lib/errors/dos_messages.h"
#include "lib/print/concat.h"
#include "lib/ui/message_box.h"
#include "platform/os/console_io.h"
#include "platform/os/paths.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"

namespace lprint {

namespace {

// PRN, AUX, LPT1-9 and COM1-9, with or without a colon: what the print channel spools.
bool isPort(std::string_view device) {
  std::string d = rt::upper(rt::alltrim(device));
  if (!d.empty() && d.back() == ':') d.pop_back();
  if (d == "PRN" || d == "AUX") return true;
  return d.size() == 4 && (d.starts_with("LPT") || d.starts_with("COM")) && d[3] >= '1' && d[3] <= '9';
}

}  // namespace

std::string printDevice() {
  auto device = rt::variables().getIf("DISPOSITIVO", 'C');
  std::string text = device ? rt::alltrim(device->text()) : std::string();
  if (!text.empty()) {
    rt::Value expanded = concat(text);
    text = expanded.isText() ? rt::alltrim(expanded.text()) : std::string();
  }
  return text.empty() ? std::string("LPT1") : text;
}

bool openPrintDevice() {
  scr::Screen& s = scr::screen();
  if (!rt::alltrim(s.printerTarget()).empty()) return true;
  const std::string device = printDevice();
  auto refuse = [&](const std::string& reason) {
    ui::alertBox(rt::Value("Não foi possível abrir a impressão;"_cp850.str() + device + ";" + reason),
                 std::vector<std::string>{"Ok"});
    return false;
  };
  // A port's job is handed to the spooler only when it is closed, long after the report:
  // without the spooler the report would be lost in silence, so it is not begun.
  if (isPort(device))
    if (const std::string missing = os::missingPrintSpooler(); !missing.empty())
      return refuse("Spooler de impressão não encontrado ("_cp850.str() + missing + ")");
  // A file named the system's way ("SAIDA\\REL.PRN") is the file of that name here.
  const rt::Status opened = s.setPrinterTarget(isPort(device) ? device : os::hostPath(device));
  if (opened.isOk() && !rt::alltrim(s.printerTarget()).empty()) return true;
  std::string reason = err::dosMessage(opened.osCode());
  return refuse(reason.empty() ? opened.message() : reason);
}

}  // namespace lprint
