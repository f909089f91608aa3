// LERCORES (module HBCFGCRV): the screen colour scheme read from the colours table CORES.DBF
// into the run-time variables every dialog draws with (CCORJAN, CCORMENU, CCORALERT...).
//
// Every entry is first set to its default; then, when CORES.DBF exists with the logical field
// CONFCOR, the record of this station (the first whose ESTACAO, trimmed and upper case, begins
// with the computer's name; the first record when none does, or when there is no ESTACAO)
// gives LCONFCOR, and when its CONFCOR is true, the colours and the font number:
//
//   field      CORTELA  CORTITULO  CORMENU  CORDESAT  CORSAY  CORJAN  CORALERT  COROPC  CORAVISO
//   variable   CCORTELA CCORTITULO CCORMENU CCORDESAT CCORSAY CCORJAN CCORALERT CCOROPC CCORAVISO
//   field      CORBARRA  CORDEST  FONTE   CORGET
//   variable   CCORBARRA CCORDEST NFONTE  CCORGET = CCORSAY + "," + CORGET + ",,," + CCORSAY
//
// A colour field missing from the table leaves its default.
#pragma once

#include <string_view>

namespace ini {

inline constexpr std::string_view kColourTable = "CORES.DBF";

// LERCORES. Always true.
bool readColourScheme();

}  // namespace ini
