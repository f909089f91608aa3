// Audited writes of tax fields (GRV_NCM, GRV_ALIQ) in the import-declaration tables: the item
// table open under the alias RIITEM (NCM, REGISTRO, ITEM) and the additions table under RIADIC
// (REGISTRO, ADICAO, NCM and numeric rate fields).
//
// GRV_NCM appends to ALTNCM.LOG (GRAVALOG) when it replaces a non-empty code by another one,
// and calls the program's routine RI_LOG(registration, text) when the program registered one by
// that name and CITEM exists as text. GRV_ALIQ appends to ALTALIQ.LOG when the rate changes and
// no routine whose name begins with GERAADICAO is active (the automatic generation of additions
// writes rates without audit); with ALERTALIQ true the same text is shown in an alert box.
// Both texts end with the chain of active routines, "NAME(line)" per line, from the call frames.
//
// Run-time variables read when they exist with the kind shown: C_PICTREG C (mask of REGISTRO),
// CREGISTRO C, CITEM C, CADICAO C, GREGTRIB C, CDISPLEG C, GBENEFIPI C, AATOLEGAL A, ALERTALIQ L.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace br {

inline constexpr std::string_view kNcmLog = "ALTNCM.LOG";
inline constexpr std::string_view kRateLog = "ALTALIQ.LOG";

// "84713012" -> "8471.30.12".
std::string ncmDisplay(std::string_view code);

// GRV_NCM: writes the code into RIITEM's NCM (auditing a change). False, after an error raised
// to the handler, when no area has the alias RIITEM.
bool writeNcm(std::string_view newCode);

// GRV_ALIQ: writes the rate into RIADIC's field (auditing a change). False, after an error raised
// to the handler, when no area has the alias RIADIC or the field is not a numeric field there.
bool writeRate(rt::Number newRate, std::string_view fieldName);

}  // namespace br
