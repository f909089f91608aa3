// The queue a printer port's jobs go to, the same on both systems: a port connected to a network
// share prints to the queue of that share's name.
#include <cctype>

#include "platform/os/device_connections.h"
#include "platform/os/print_queues.h"

namespace os {

std::optional<std::string> spoolQueueOf(std::string_view port) {
  if (std::string share = connectedShare(port); !share.empty()) return share;
  std::string upper(port);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "PRN" || upper == "LPT1" || upper.empty()) return std::nullopt;
  return std::string(port);
}

}  // namespace os
