// The print queues of the system's spooler: the queues a user can print to, the computer each
// one prints on, and whether a queue is ready. These stand in for the network listings
// ("NET VIEW") and the parallel-port status of the original.
//
// On Windows they are the spooler's printers (print_queues_win32.cpp, winspool): the local
// printers and the connections to shared ones, a connection printing on its server's computer
// and a local printer on "localhost"; a printer's state is its status, and the default queue the
// user's default printer. The failures are the same kinds as below (IoError when the spooler
// cannot be asked).
//
// On Linux they are CUPS's, asked through its lpstat program (print_queues_posix.cpp, with the
// parsers below). lpstat is always run from an argument vector (a queue name is one argument, whatever
// characters it holds) with LC_ALL=C, so its texts are the English ones parsed here:
//
//   lpstat -e        one destination name per line (local queues and the printers the
//                    spooler found on the network)
//   lpstat -v        "device for NAME: URI" per queue (URIs hold no blanks)
//   lpstat -d        "system default destination: NAME" or "no system default destination"
//   lpstat -p NAME   "printer NAME is idle.  enabled since ...", "printer NAME now printing
//                    NAME-12.  enabled since ...", or "printer NAME disabled since ... -"
//                    followed by tab-indented lines giving the reason
//
// The computer a queue prints on is the host of its device URI (ipp://caixa01:631/...,
// socket://192.168.0.5:9100, lpd://..., smb://[workgroup/]server/share, dnssd://Service%20Name._ipp._tcp...);
// a queue whose device is attached here (usb:, parallel:, file:...) prints on "localhost", the
// spooler of this computer. Credentials in a URI are never looked at.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/status.h"

namespace os {

inline constexpr const char* kLocalSpooler = "localhost";
inline constexpr int kLpstatTimeoutMs = 15000;

struct PrintQueue {
  std::string name;      // the queue name, as lp -d takes it
  std::string computer;  // see above
};

// The queues in lpstat's order. NotFound (os code 2) when lpstat is not installed; IoError
// when it fails (no spooler running, no answer in time).
rt::Result<std::vector<PrintQueue>> listPrintQueues();

// What lpstat -p tells of one queue.
enum class QueueState {
  Ready,     // idle or printing
  Stopped,   // disabled by its administrator or by the spooler
  NoPaper,   // disabled, and the reason speaks of paper or media
  Unknown,   // the spooler does not know the queue
};
// NotFound when lpstat is not installed; IoError when the spooler cannot be asked.
rt::Result<QueueState> queueState(std::string_view queue);

// The queue a port's print jobs go to: the share of the network printer the port is connected
// to; none (the default queue) for "PRN", "LPT1" and an empty port; otherwise the port's name.
std::optional<std::string> spoolQueueOf(std::string_view port);
// The spooler's default queue; "" when none is set (or lpstat cannot tell).
std::string defaultPrintQueue();

// The parsers (pure) of lpstat's listings above; in the Linux build only.
std::vector<std::string> parseDestinations(std::string_view lpstatE);
std::map<std::string, std::string> parseDevices(std::string_view lpstatV);
std::string uriComputer(std::string_view uri);
std::optional<QueueState> parseQueueState(std::string_view lpstatP, std::string_view queue);

}  // namespace os
