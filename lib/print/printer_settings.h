// The process-wide printer settings and LERIMP, which loads the current user's printer into
// them at program start.
//
//   setting       default            filled from
//   NIMP          0                  record number of the chosen printer
//   ARQCONF       LERIMP's argument
//   IMPRES        "PADRAO"           CI_IMPRES
//   DISPOSITIVO   "LPT1"             CI_DISPOS, trimmed
//   MAPEARPORTA   ""                 CI_PORTA, trimmed (when the field exists)
//   NOMEREMOTO    ""                 CI_REMOTO, trimmed
//   COMP_ON ...   ESC/P bytes        the evaluated sequences (printer_table.h)
//   MAX_LIN       60                 CI_MAX_LIN, 60 when 0
//
// The printer is chosen by: the remembered printer of the user (key SISIMP + "IMPRESSORA" of
// COOKIE.SYS, per user); else the station's record of TERMIMP.DBF (ESTACAO beginning with the
// station name; 1 when none matches); else the first printer named HTML or EMAIL; else the
// first record.
#pragma once

#include <string>
#include <string_view>

namespace lprint {

// The key codes that open the printer dialog: the system's own code for Ctrl+P, and the code
// this console delivers for Ctrl+P.
inline constexpr int kPrinterDialogKey = 528;
inline constexpr int kCtrlP = 16;

// The station name: ESTACAO when set, else the computer's network name; upper case, trimmed.
std::string stationName();

// The remembered printer's record number (0 when none) and storing it.
int rememberedPrinter();
void rememberPrinter(int record);

// Creates the settings with their defaults (ARQCONF = configFile).
void setPrinterDefaults(std::string_view configFile = "");

// Fills the settings from the current record of the work area holding CONFIMP. With
// keepWhenEmpty, a sequence field that is empty leaves its setting as it is; otherwise the
// setting becomes "". A sequence that does not give a text leaves its setting as it is.
void fillPrinterSettings(bool keepWhenEmpty = false);

// LERIMP(configFile): loads the printer; binds the printer dialog's keys when it is linked.
void loadPrinter(std::string_view configFile = "");

// Binds Ctrl+P to CONFIMP when that routine is linked (nothing otherwise).
void bindPrinterDialogKeys();

}  // namespace lprint
