// What the error log says about the machine: the operating system's name and version.
#pragma once

#include <string>

namespace os {

// "Linux 6.1.0-18-amd64" style: the system's name and release; "" when it cannot be asked.
std::string systemNameVersion();

}  // namespace os
