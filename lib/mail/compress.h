// _COMPACTA: packs a list of files into one password-protected ZIP archive, with the please-wait
// box, the progress bars and the compression log COMPACTA.LOG:
//
//   <GRAVALOG header>
//   Executado compactacao
//   1/3 RIITEM.DBF
//   2/3 RIITEM.DBT
//   3/3 AMPLIAR.INI
//
// The archive is "<name>.zip" (in the output folder when the name has no folder of its own), or
// a fresh temporary name with the extension "zip" in the output folder. The output folder
// defaults to the one the environment variable TEMP names (the system's temporary folder when
// TEMP is not set).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/date.h"

namespace mail {

inline constexpr std::string_view kCompressionLog = "COMPACTA.LOG";

// The archive password of a day: its date as eight digits, year, month and day.
std::string datePassword(rt::Date day);

struct CompressRequest {
  std::vector<std::string> files;  // as the caller wrote them (relative to the current folder)
  std::string name;                // "" = a temporary name
  std::string folder;              // "" = TEMP
  std::string password;            // "" = no encryption
  bool quiet = false;              // no box, no bars, no failure alert
};

// _COMPACTA: the archive's path, or "" when the folder question was refused, the folder could
// not be created, or the archive could not be written (the reason then goes to COMPACTA.LOG
// and, unless quiet, to an alert that names the file).
std::string compressFiles(const CompressRequest& request);

// The output folder when none is given: TEMP, else the system's temporary folder.
std::string defaultOutputFolder();

}  // namespace mail
