// What the library asks about the machine: the operating system's name and version, how many
// files a program may open, and the network domain.
#pragma once

#include <string>

namespace os {

// "Linux 6.1.0-18-amd64" style: the system's name and release; "" when it cannot be asked.
std::string systemNameVersion();

// The number of files this program may have open at once (the soft limit of open files, as
// the system is configured for this session); 0 when the limit is not known or unlimited.
long openFileLimit();

// The computer's network domain: the part of the host name after its first dot, else the
// NIS domain when one is set; "" when neither says.
std::string networkDomain();

}  // namespace os
