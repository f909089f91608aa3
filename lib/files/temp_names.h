// Temporary names: ARQTMP, NOMEARQTEMP, TEMPFILE, ARQMEMORIA. Names are not reserved: a name
// is free at the moment of the check, and the caller creates the file.
#pragma once

#include <string>
#include <string_view>

namespace files {

// ARQTMP: DIRFILE(folder, prefix + a number 1..99999), with "MEM:" in front when inMemory; no
// file of that name with any extension exists, and it differs from the last name given
// (CARQSECTMP). With DBUGARQTMP true the callers and the name are logged in ARQTMP.LOG.
std::string tempName(std::string_view prefix = "", std::string_view folder = "", bool inMemory = false);

// NOMEARQTEMP: prefix + yyyymmdd + the seconds since midnight with three decimals (no point),
// free as a file with the extension and as an alias. extension "" = ".DBF".
std::string tempNameByDate(std::string_view prefix = "TM", std::string_view extension = "");

// TEMPFILE: a fresh name made by the operating system in folder (the system's temporary folder
// when empty), the file itself deleted again; with an extension the ".TMP" becomes it.
std::string osTempFile(std::string_view folder = "", std::string_view extension = "",
                       std::string_view prefix = "TM");

// ARQMEMORIA: whether files can be created in the in-memory file area ("MEM:").
bool memoryFilesAvailable();

}  // namespace files
