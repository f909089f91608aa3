// File facts and process-wide folder state the library's file routines need beyond files.h:
// the read-only attribute, disk space, the current folder, and temporary files made by the
// operating system.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/status.h"

namespace os {

// The read-only attribute: on POSIX a file nobody may write (no write permission bit at all),
// which is what a DOS "R" attribute becomes when such a file is copied to a Linux share.
bool isReadOnly(std::string_view path);
rt::Status setReadOnly(std::string_view path, bool readOnly);
// Lets the owner run the file (a program downloaded and verified before it is started; a
// Windows program needs no such bit, a program here does).
rt::Status allowOwnerToRun(std::string_view path);

// Free (kind 1) or total (kind 2) bytes of the file system holding `path` ("" = the current
// folder). Any other kind is an InvalidArgument failure.
rt::Result<double> diskSpace(std::string_view path, int kind);

// The absolute path of the current folder ("" when it cannot be read).
std::string currentFolder();
rt::Status changeFolder(std::string_view path);

// Creates a new empty file with a name made by the system, in `folder` ("" = the system's
// temporary folder), beginning with `prefix` and ending in ".TMP"; returns its path.
rt::Result<std::string> createTempFile(std::string_view folder, std::string_view prefix);

// The command line of the command interpreter that prints the current folder.
#ifdef _WIN32
inline constexpr std::string_view kPrintFolderCommand = "CD";
#else
inline constexpr std::string_view kPrintFolderCommand = "pwd";
#endif

// The system's temporary folder (TMPDIR, else /tmp).
std::string tempFolder();

}  // namespace os
