// _IMPCOMP: the printers of the network, offered on Alt+Down in the remote-name field of the
// printer editor (EDITAR).
//
// Where Windows lists the computers of the network and their printer shares, this host asks
// its print spooler (CUPS, platform/os/print_queues.h): every queue a user can print to, local
// or found on the network, is offered as "\\computer\queue" (the computer the queue prints
// on; "localhost" for a printer attached here), padded to 30 characters. Chosen, it is written
// into the field, and the port then prints on that queue (a connected port's jobs go to the
// queue named after the share). A name longer than the field could not be stored whole and is
// not offered.
#pragma once

#include <string>

namespace lprint {

// Each entry as listed.
inline constexpr std::size_t kSharedPrinterWidth = 30;

// _IMPCOMP: the chosen entry, also written (padded to the field's length) into the variable
// of the active input field; "" when none was chosen or none was found.
std::string chooseSharedPrinter();

}  // namespace lprint
