// Facts about this computer, account and process that the library reads: the computer's
// network name, the logged-on account, environment variables, the executable's path, random
// numbers. POSIX today (the host name stands for the Windows computer name, the login name
// for the account name).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os {

// The computer's network name ("" when the system does not say).
std::string hostName();
// The logged-on account's name: USER, else LOGNAME, else the effective user's name in the
// password database; "" when none says.
std::string loginName();
// An environment variable; nothing when unset.
std::optional<std::string> environment(std::string_view name);
// The full path of the running executable ("" when it cannot be learned).
std::string executablePath();
// A uniformly drawn whole number in [low, high]; REQUIRES low <= high.
int randomInt(int low, int high);
// The network (remote) name a device ("F:", "LPT1:") is redirected to; "" when it is local.
// POSIX hosts have no drive letters or printer ports to redirect: only the connections made
// by this process (device_connections.h) are known, every other device is local.
std::string remoteDeviceName(std::string_view device);
// The process id (to tell temporary names of concurrent processes apart).
long processId();

}  // namespace os
