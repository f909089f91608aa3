// CRIAOBJETO, SHELL, FGETDRIVENAME, WINTEMPFILE and NOMECURTO: the small services the system
// asked of the Windows shell and automation objects, with their counterparts on this host:
//
//   CRIAOBJETO     no automation class is provided here: every class name gets the alert
//                  "Não foi possível utilizar o componente <class>" and nothing
//   SHELL          the desktop opener (as SHELL_EXECUTE opens a document or folder)
//   FGETDRIVENAME  a drive ("C:") or network share ("\\server\share") written in the path;
//                  for a path of this host, the folder where its file system is mounted
//   WINTEMPFILE    a new empty file in the system's temporary folder
//   NOMECURTO      this host has no short (8.3) names: the path itself when it exists, ""
//                  otherwise (as the short-name query fails for a missing file)
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace los {

rt::Value createObject(std::string_view className);
void shellOpen(std::string_view path);
std::string driveName(std::string_view path);
std::string windowsTempFile();
std::string shortPathName(std::string_view path);

}  // namespace los
