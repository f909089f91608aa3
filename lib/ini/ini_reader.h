// LERINI (module HBCFGCRV): reads an INI file of typed definitions (ini_text.h) at program
// start and makes every definition a run-wide variable, follows the chain of INI files named
// by environment variables, merges a pending include file into the INI file once, and binds
// the hot keys that open the INI file for editing.
//
//   - Chain: after X.INI the environment variable XINI (the file's name without folder, every
//     "." removed) names the next file; an empty variable ends the chain, a named file that does
//     not exist is passed over and the chain goes on from its name. A name met a second time
//     ends the chain with a message (a chain naming itself would never end).
//   - Include: X.INC beside X.INI (or the file named by IDFILIAL.MEM in the current folder) is
//     appended to X.INI under a dated note line, then removed. The include file is first renamed
//     aside, so an include that cannot be removed is never merged twice.
//   - A definition that fails (an expression that cannot be evaluated, a line without "=", a
//     name that is no variable name, a list element that does not exist) is written to ERRO.LOG
//     and offered "Abortar"/"Ignorar"; "Ignorar" goes on with the next line.
//   - With the run-time variable DEBUGINI, INI.LOG holds the number of the line being read, and
//     is removed at the end of each file: it survives only a run that died while reading.
//   - A file holding NUL bytes is no INI file: it is passed over with a message, nothing of it
//     defined.
#pragma once

#include <string_view>

namespace ini {

inline constexpr int kEditIniKey = 279;   // Alt+I: EDITINI(CASCINI)
inline constexpr int kMailKey = -34;      // Alt+F5: _ZIPMAIL, when linked
inline constexpr int kEditKeyKey = 274;   // Alt+E: INIEDIT(CASCINI)
inline constexpr std::string_view kTraceFile = "INI.LOG";
inline constexpr std::string_view kBranchFile = "IDFILIAL.MEM";

// LERINI. Always true.
bool readIni(std::string_view fileName);

// The file the editing hot keys open: CASCINI when it is a non-blank text, else `fallback`.
std::string editedIniFile(std::string_view fallback = "");

}  // namespace ini
