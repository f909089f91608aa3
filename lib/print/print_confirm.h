// Small printer queries and actions, and the confirmation before a report is printed:
// STATUSIMP, NOMELOCAL, SETPRINT, IMPRIME.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace lprint {

// The status code of a printer port, as the parallel-port query gives it: 0 ready, 6 out of
// paper, 8 not available. Here the port is the spooler queue it prints on (os::spoolQueueOf;
// the default queue for LPT1 and PRN), asked with lpstat: idle or printing is ready; stopped,
// or a queue the spooler does not know, is not available; stopped for want of paper is out
// of paper. A queue that cannot be asked (no lpstat, no spooler) counts as ready.
inline constexpr int kPortReady = 0;
inline constexpr int kPortOutOfPaper = 6;
inline constexpr int kPortNotAvailable = 8;
int printerPortStatus(std::string_view device);

// STATUSIMP(device): "   Nome Remoto : " and the network name connected to the device; for a
// device holding "LPT", a status that is not ready adds " (" + its text + ")", the text of
// code n being the n-th of "Time out error", "Not used", "Not used", "Transmission error",
// "Printer online", "Out of paper", "Printer acknowledged", "Printer not available", "erro 9",
// "erro 10".
std::string printerStatus(std::string_view device);

// NOMELOCAL(networkName): the first of "A:".."Z:", "LPT1:".."LPT4:" connected to that name
// (compared in upper case); "" when none.
std::string localDeviceOf(std::string_view networkName);

// SETPRINT(commandLine, result): runs the command line with its output discarded, the screen
// kept, and returns `result`. Running the line it is given is its job.
rt::Value runPrinterCommand(std::string_view commandLine, const rt::Value& result);

// The message IMPRIME shows by default.
std::string defaultPrintMessage();

// IMPRIME(message): shows the printer in use and asks; true to print. A device holding ".WIN"
// prints through the system and is not asked about. L_IMPRIME false skips one print (false,
// without asking); it is true again afterwards. Ctrl+P opens the printer dialog (when linked)
// and asks again; Esc cancels; any other key connects the port (CAPIMP) and prints.
bool confirmPrint(const std::string& message = defaultPrintMessage());

}  // namespace lprint
