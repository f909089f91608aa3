// The interrupt key (BREAKSIST). Alt+C, once armed by the main screen, asks whether to stop
// the system; on "Sim" the tables are committed, unlocked and closed, the screen says where
// the program was, ERRO.LOG gets the call trace, and the run ends through the quit path (the
// shutdown runs). A routine may instead have one press run its own action: it sets LSTTBREAK
// to false and CROTBREAK to its name.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/callframe.h"
#include "platform/runtime/value.h"

namespace menus {

inline constexpr int kInterruptKey = 302;  // Alt+C

struct InterruptPlace {
  std::string routine;  // "" = not given
  int line = -1;        // -1 = not given
  std::string variable;
};

// BREAKSIST: the result of the routine run instead of the question (true by default). Ends
// the run (rt::QuitRequest) when the question is answered " Sim ".
rt::Value interruptKey(const InterruptPlace& place);

// The lines the screen shows after an interrupt, from row 0.
std::vector<std::string> interruptReport(const InterruptPlace& place, const std::string& date, const std::string& time);

// The call trace of ERRO.LOG: one CR LF-started line per frame, "MODULE->ROUTINE(line)", the
// module left out when the routine's name is part of it.
std::string callTrace(const std::vector<rt::FrameInfo>& frames);

}  // namespace menus
