// In-use tests: EMUSO (is the table held by another process? with its count-down window or its
// alert) and _EMUSO (does the file name appear in the output of the CNETUSE command).
#pragma once

#include <string>
#include <string_view>

namespace tables {

// EMUSO: true when the table file is held by another process (an exclusive open under the alias
// _Excl fails with the sharing flag). A table open in this program under the alias `table`
// counts as not in use. With warn and window, waits with the "Atenção" window and its 11-second
// count-down until the table is free (so the result is false); with warn only, asks with
// "Tentar novamente"/"Cancelar" (Cancelar gives true). driver "" = cfg::associateDriver(table).
bool tableInUse(std::string_view table, bool warn = false, bool window = false,
                std::string_view driver = "");

// _EMUSO: runs the command line of the run-time variable CNETUSE through MYRUN with its output
// sent to a temporary file, and reports whether the upper-cased file name occurs in it.
bool fileInUseByCommand(std::string_view file);

}  // namespace tables
