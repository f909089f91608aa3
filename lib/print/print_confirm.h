// Small printer queries and actions, and the confirmation before a report is printed:
// STATUSIMP, NOMELOCAL, SETPRINT, IMPRIME.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace lprint {

// STATUSIMP(device): "   Nome Remoto : " and the network name connected to the device. The
// status of a parallel port cannot be queried on this host; it counts as ready, which adds
// nothing.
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
