// Portuguese texts of the operating-system error numbers (MS-DOS and Windows numbering), with
// the hint that tells the user what to check for the common cases (module HBERROR).
//
// Routines registered by name: _DOSMSG, DOSERRORMSG.
#pragma once

#include <string>

namespace err {

// _DOSMSG: mode 1 gives the text alone, mode 2 the text and, when the row has a hint, ";" and
// the hint (every hint begins with ";" itself, so a dialog shows it after an empty line).
// "" for a number without a row. The hint of 1202 carries the description of the error being
// handled (currentError()), nothing when none is.
std::string dosMessage(int osCode, int mode = 1);

// DOSERRORMSG: dosMessage(osCode, 2).
std::string dosErrorMessage(int osCode);

}  // namespace err
