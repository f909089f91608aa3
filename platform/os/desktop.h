// On Windows these are the shell's own verbs, through ShellExecuteExW (desktop_win32.cpp).
//
// What stands in for the Windows shell's "open" and "print" verbs (ShellExecute) on this host:
// the desktop's opener (xdg-open) and the print spooler (lp). The result keeps the shell's
// numbering, so callers show the same texts: a value above 32 is success; 2 file not found,
// 3 path not found, 5 access denied, 8 out of memory, 11 bad executable, 31 no association.
//
//   open  an executable file      the program itself, with the parameters split into arguments
//   open  a document or folder    the opener, with the path as one argument
//   open  a URL ("scheme:...")    the opener, with the URL as one argument
//   open  "\\computer\share..."   the opener, with "smb://computer/share..." (when the path does
//                                 not exist on this host as written)
//   print a file                  the spooler, with the full path as one argument
//
// The opener's own answers map as: it is missing, or it found no application (its exit codes 3
// and 4, or any other failure) -> 31; it says the file is missing (its exit code 2) -> 2.
// Nothing waits for the started application; only the opener's first moment is watched, to
// learn whether it failed at once.
#pragma once

#include <string>
#include <string_view>

namespace os {

inline constexpr int kShellOk = 42;  // any value above 32 means success
inline constexpr int kShellFileNotFound = 2;
inline constexpr int kShellPathNotFound = 3;
inline constexpr int kShellAccessDenied = 5;
inline constexpr int kShellOutOfMemory = 8;
inline constexpr int kShellBadFormat = 11;
inline constexpr int kShellNoAssociation = 31;

// Whether the text is an address with a scheme ("http://...", "mailto:x", "file:///..."): two
// or more letters, digits, "+", "-" or "." before ":", the first a letter (one letter is a drive).
bool isUrl(std::string_view text);

// REQUIRES verb "open" or "print" (anything else is taken as "open"). `showMode` (1 normal,
// 0 hidden) is accepted for the caller's sake; programs started here get no window of ours.
int shellExecute(std::string_view verb, std::string_view file, std::string_view parameters = "",
                 int showMode = 1);

// The programs used for the two verbs ("xdg-open" and "lp" by default, looked up in PATH).
// Tests put small scripts in their place; an empty name restores the default.
struct DesktopTools {
  std::string opener = "xdg-open";
  std::string printer = "lp";
};
void setDesktopTools(const DesktopTools& tools);
DesktopTools desktopTools();

// How long the opener is watched for an immediate failure, in milliseconds.
inline constexpr int kOpenerWatchMs = 1500;

}  // namespace os
