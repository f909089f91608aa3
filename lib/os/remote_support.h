// PERMITIRACESSO (module HUTILCRV, bound to Alt+S at start-up): finds the remote-support
// program on this computer, downloads it when it is missing, and starts it, so that the
// maker's support staff can take over the screen.
//
// Installation settings (the settings file READMEMO reads by default, as URL_TAXAS):
//   URL_ACESSOREMOTO     the maker's download server, scheme and host ("https://host"); the
//                        program lives at "/arquivos/RA_Z3.EXX" on it
//   SHA256_ACESSOREMOTO  the SHA-256 digest (64 hexadecimal digits) of the program published
//                        at that address
// The program's name on disk is the address's file name with ".EXX" made ".EXE" (RA_Z3.EXE).
// It is looked for (any letter case) in: the current folder, the desktop folder (when the
// special-folder routine is linked), the root of COMSPEC's drive, the root of the current
// drive, then each folder of PATH.
//
// A copy found is started as it is. A copy that must be downloaded is fetched under a
// temporary name beside RA_Z3.EXE, and becomes RA_Z3.EXE (and is started) only when its digest
// matches the configured one, compared in constant time: with no digest configured, or a
// different one (a tampered or cut download), nothing is run, the temporary file is removed,
// the reason goes to ERRO.LOG and an alert tells the user. So a copy left in the current folder
// was always checked. The program is handed to SHELL_EXECUTE, its path as an argument, never
// through a command line.
#pragma once

#include <string>

namespace los {

inline constexpr const char* kRemoteSupportServerSetting = "URL_ACESSOREMOTO";
inline constexpr const char* kRemoteSupportDigestSetting = "SHA256_ACESSOREMOTO";
inline constexpr const char* kRemoteSupportPath = "/arquivos/RA_Z3.EXX";

// The program's name on disk for a download address: its file name, ".EXX" replaced by ".EXE".
std::string remoteSupportProgramName(const std::string& address);

// PERMITIRACESSO: `address` "" takes the installation's setting. What happened is reported on
// screen and in ERRO.LOG; returns whether the program was started.
bool allowRemoteAccess(const std::string& address = "");

}  // namespace los
