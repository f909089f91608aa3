// Questions about the computer the program runs on: WINVER, NUMFILES, INFOREDE, ENVPARAM and
// REMOTO (DIRDESKTOP lives with the special folders).
//
// On this host:
//   WINVER    ""  (neither the Windows 9x nor the NT family; a Windows build answers "98",
//             "XP" or "VISTA")
//   NUMFILES  the number of files a program may open here (the open-files limit of the
//             session), the counterpart of FILES= in CONFIG.SYS / CONFIG.NT; 0 when unknown
//   INFOREDE  domain / station / user: the network domain (the host name's domain part, else
//             the NIS domain, else the station name, as Windows gives the computer's name for
//             a local account), the host name and the login name
#pragma once

#include <string>
#include <string_view>

namespace los {

std::string windowsVersion(bool recogniseVista = false);
long openFilesSetting();
std::string networkInfo(bool station = true, bool user = true, bool domain = false);
std::string environmentValue(std::string_view name);
// REMOTO: a new temporary name with the prefix "HOST" followed by ".HTM".
std::string remotePageName();

}  // namespace los
