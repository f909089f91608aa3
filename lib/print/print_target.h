// Where a report goes: the print channel directed to the current printer's device (the
// printer settings of LERIMP), a file name, a port handed to the print spooler, or a port
// connected to a network printer (whose jobs go to the spooler queue named after the share).
#pragma once

#include <string>

namespace lprint {

// The device a report is printed on: DISPOSITIVO with its bar expressions expanded (CONCAT),
// "LPT1" when empty.
std::string printDevice();

// Directs the print channel to printDevice() unless a print target is already set. A device
// that cannot be opened (a folder that does not exist or may not be written, no spooler) is
// said in an alert, "Não foi possível abrir a impressão;<device>;<reason>", and gives false.
bool openPrintDevice();

}  // namespace lprint
