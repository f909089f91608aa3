// CAPIMP and CAPTURADO: connecting the printer port to the network printer named in the
// printer settings (run-time variables DISPOSITIVO, MAPEARPORTA, NOMEREMOTO, CAPTURALPT1).
#pragma once

#include <string>
#include <string_view>

namespace los {

// CAPIMP(showMessages): true when the port is ready. May set DISPOSITIVO to "LPT1" when the
// network printer is shared by this very computer.
bool capturePrinterPort(bool showMessages);

// CAPTURADO(port, printer): the port is already connected to that printer (upper case compare).
bool portCaptured(std::string_view port, std::string_view printer);

// The help text of a failed connection, with ";" line breaks, for the remote name given.
std::string capturePortHelpText(std::string_view remoteName);

// Computer and share of a remote name: the first and second words when it is split at
// backslashes, blanks and punctuation.
struct RemotePrinter {
  std::string computer;
  std::string share;
};
RemotePrinter splitRemoteName(std::string_view remoteName);

}  // namespace los
