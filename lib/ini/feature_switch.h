// CHKVARINI (module HBCFGCRV): whether a feature defined in the INI file is on for an importer
// (a customer of the installation). The run-time variable named is
//   - a logical: the answer itself;
//   - a callback: its result, when that is a logical;
//   - a text of importer codes: on when it begins with "GERAL" or holds the importer's code; a
//     leading "!" turns the answer round ("!123" is off for importer 123, on for 456).
// A variable that does not exist (or of another kind) gives the default.
#pragma once

#include <string_view>

#include "platform/runtime/value.h"

namespace ini {

// `importer` nil: the field IMPORTADOR of the current record of the importer register
// (RIREGIES when `specialRegister`, else RIREGI) when that table is open. With a text switch
// and no importer code at all, only "GERAL" can say yes: the answer is the default otherwise.
bool featureOn(std::string_view variable, const rt::Value& importer = {}, bool dflt = false,
               bool specialRegister = false);

}  // namespace ini
