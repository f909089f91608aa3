// Path and name rules: how the Windows-form paths the system writes are understood on the host.
//
// The rule, decided once here:
//  1. Separators. Both "\" and "/" separate folders in every path a routine receives. Paths a
//     routine builds keep the separator the caller's text already uses (a folder written with
//     backslashes is joined with a backslash), else the host's (kSeparator). hostPath() turns
//     any of them into the host's form just before the file system sees it.
//  2. Drives. On a host without drive letters a leading "X:" is dropped: "C:\DADOS\RIITEM.DBF"
//     names /DADOS/RIITEM.DBF, "C:RIITEM.DBF" names RIITEM.DBF in the current folder. A network
//     path "\\server\share\..." becomes "//server/share/...".
//  3. Case of names. Table and file names are matched as the data folder holds them: the exact
//     name is tried first; when it is absent on a case-sensitive file system, each part of the
//     path is looked up without regard to case (RIITEM.DBF finds riitem.dbf). When several
//     names differ only in case, the exact one wins, then the upper-case one, then the first in
//     byte order.
//  4. Upper-casing. Where the system upper-cases a full path (the structure change's "full
//     name", EXISTEARQ, product-table names), only what the file system treats without regard
//     to case is upper-cased: on Linux the file-name part alone; the folder part keeps its case,
//     because upper-casing it would name another folder. upperFileName() does this.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace os {

// The host's folder separator.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
inline constexpr bool kCaseSensitiveNames = false;
#else
inline constexpr char kSeparator = '/';
inline constexpr bool kCaseSensitiveNames = true;
#endif

// True for "\" and "/".
bool isSeparator(char c);

// The position just past the drive ("C:") or network root ("\\server\share") prefix; 0 when
// the path has none.
std::size_t drivePrefixLength(std::string_view path);

// The separator a path built from `folder` should use: the one `folder` already uses
// (backslash when it has a backslash and no slash), else kSeparator.
char separatorOf(std::string_view folder);

// The path in the host's form (rule 1 and 2): separators converted, drive letter dropped.
// Case is not touched and the file system is not consulted.
std::string hostPath(std::string_view path);

// The path of an existing file or folder as the file system holds it (rule 3), in host form.
// When nothing matches, hostPath(path) is returned unchanged, so the caller's open or create
// reports "not found" (or creates the name exactly as given).
std::string findCase(std::string_view path);

// The host path for creating a file at `path`, or renaming one to it: its folder part as the
// file system holds it (rule 3), its file name exactly as written.
std::string newFilePath(std::string_view path);

// Rule 4: the path with its file-name part upper-cased (and, on a host whose names ignore case,
// the folder part too). Separators and drive are left as written.
std::string upperFileName(std::string_view path);

// The position of the file-name part: just past the last separator or ":".
std::size_t fileNameStart(std::string_view path);

// A path taken apart where every routine of the system cuts it: `folder` up to and with the
// last separator ("\" or "/") or drive colon ("C:", and the "MEM:" of memory tables), `name`
// the file name without its extension, `extension` from the file name's last dot on ("" when
// it has none). folder + name + extension gives the path back. The parts view `path`: keep
// it alive while they are used.
struct PathParts {
  std::string_view folder;
  std::string_view name;
  std::string_view extension;
  // The file name with its extension.
  std::string fileName() const { return std::string(name) + std::string(extension); }
  // The path without its extension.
  std::string withoutExtension() const { return std::string(folder) + std::string(name); }
};
PathParts splitPath(std::string_view path);
// `name` inside `folder` (rule 1): one separator between them, the one `folder` uses
// (separatorOf); none added when `folder` is empty or ends with one, and a separator at the
// start of `name` dropped.
std::string joinPath(std::string_view folder, std::string_view name);
// Whether the file name of `path` has an extension (a dot in the name itself, not in a folder).
bool hasExtension(std::string_view path);

// Every entry of the folder of `path` whose name equals the file name of `path` without regard
// to case, the exact one included, as host paths in byte order. `path` is a host path (as a
// listing or the table store gives it) and is used as written. Two or more entries are twins
// that only a case-sensitive file system tells apart.
std::vector<std::string> namesIgnoringCase(std::string_view path);

}  // namespace os
