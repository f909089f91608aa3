// The list of files to pack (INCLUILISTA), the standard set "#TUDO", the archiver's name
// (COMPEXISTE) and the size texts of the collecting dialog.
//
// Masks are matched as the system's original file system matched them, without regard to
// case: "*" any run of characters, "?" one character, except that "?"s just before a "." or at
// the end of the mask may also match nothing where the name ends or reaches its "." ("??????.db?"
// takes RIITEM.DBF and CORES.DBF alike), and a "." of the mask matches the end of a name that has
// no extension ("*.*" takes LEIAME).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace mail {

// The masks of the standard set: tables with six-character names and their memo and index
// files, configuration tables, and the settings, configuration and log files.
const std::vector<std::string>& standardSetMasks();
// Whether an answer of the dialog asks for the standard set (it begins with "#TUDO").
bool asksForStandardSet(std::string_view answer);

bool maskMatches(std::string_view mask, std::string_view name);

// INCLUILISTA: adds to the list every file the mask matches, the mask's folder part (as written)
// in front of each name as the folder holds it; a path already in the list is not added again.
// Folders and hidden files are not taken. Returns the total size in bytes of what was added.
long long addMatchingFiles(rt::Array& list, std::string_view mask);

// COMPEXISTE: the archiver's name, which selects the archive's extension "zip".
std::string archiverName();
inline constexpr std::string_view kArchiveExtension = "zip";

// The size as the dialog writes it: whole numbers divided by 1024 while 1024 or more, with the
// unit reached right after the number ("12MB", "600KB", "500Bytes").
std::string sizeText(long long bytes);

}  // namespace mail
