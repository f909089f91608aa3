// Names and paths: NOMEARQ, NOMEDIR, DIRFILE, _TRUENAME, NOMEARQUIVOVALIDO.
// Paths may be written in Windows form (drive, backslashes) or in the host's form; the rules
// are those of platform/os/paths.h.
#pragma once

#include <string>
#include <string_view>

namespace files {

// NOMEARQ: the file-name part: trimmed, everything up to the last ":" removed, then everything
// up to the last separator; without the extension (from the first "." on) when keepExtension
// is false. "C:\DADOS\RIITEM.DBF" -> "RIITEM.DBF"; "A:X.Y.Z", false -> "X".
std::string fileNamePart(std::string_view path, bool keepExtension = true);

// NOMEDIR: the folder part of the full name of path (_TRUENAME), without its trailing
// separator (a drive root "C:\" gives "C:"; the host root "/" stays "/"); enclosed in double
// quotes when quote is true and it contains a blank.
std::string folderPart(std::string_view path, bool quote = true);

// DIRFILE: folder and name joined with exactly one separator (the folder's own, see
// os::separatorOf). An empty folder gives the name alone; an empty name gives the folder with
// one trailing separator.
std::string joinPath(std::string_view folder, std::string_view name);

// _TRUENAME: the full path of name, in host form.
std::string trueName(std::string_view name);

// NOMEARQUIVOVALIDO: name without the characters " . / \ * > < | : , & and blank.
std::string validFileName(std::string_view name);

}  // namespace files
