// The error log ERRO.LOG and the screen capture ERRO.SCR left after every error dialog, for
// support staff (modules DUZAZERO and HBERROR). None of these ever stops the error handler:
// a failure raised while building or writing a text is dropped.
//
// Routines registered by name: GRAVAERROLOG, SALVATELA, PRINTSCREEN, GETCALLSTACK.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/error.h"

namespace err {

inline constexpr std::string_view kErrorLogFile = "ERRO.LOG";
inline constexpr std::string_view kScreenCaptureFile = "ERRO.SCR";

// The text of one error-log record (without GRAVALOG's header): the program, the system, the
// record's fields, the run settings, the routine chain and the open tables, lines ended CR LF.
// `skipFrames` innermost call frames are left out of the chain (the log writer's own).
std::string errorLogText(const rt::ErrorRecord& record, std::size_t skipFrames = 0);

// GRAVAERROLOG: appends errorLogText to `logFile` through GRAVALOG.
void writeErrorLog(const rt::ErrorRecord& record, std::string_view logFile = kErrorLogFile);

// SALVATELA: rewrites ERRO.SCR with the date and time, the screen text and the routine chain.
void saveScreen();

// PRINTSCREEN: the characters of every screen row, top to bottom, each row ended CR LF.
std::string printScreen();

// GETCALLSTACK: "MODULE.PRG->ROUTINE(12)" per active routine, from the caller outwards.
// `skipFrames` innermost frames are left out (the caller's own helpers).
std::vector<std::string> callStackEntries(std::size_t skipFrames = 0);

}  // namespace err
