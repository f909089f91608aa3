// The run-time error handler of every program of the system (module HBERROR).
//
// ERRORSYS installs DEFERROR as the one handler of rt::raiseError. DEFERROR decides by a fixed
// table whether a failure is absorbed silently (a sharing or append-lock failure sets the table
// store's network-error flag and lets the operation fail softly; a division by zero gives 0) or
// shown in a Portuguese dialog whose buttons retry the operation, repair it (create the missing
// folder, reconnect the printer port) or end the run. Every dialog leaves a screen capture
// (ERRO.SCR) and an error-log record (ERRO.LOG). Ending the run writes the summary and the
// "Called from" lines on standard error and throws rt::QuitRequest with exit code 1; the
// program frame runs the shutdown.
//
// Routines registered by name: ERRORSYS, DEFERROR, ERRORMESSAGE, _ALERTA_ERRO, _SAIR.
// By name, an error record travels as an object value (see error_object.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/callframe.h"
#include "platform/runtime/error.h"

namespace err {

// ERRORSYS: installs handleError as the handler of all run-time failures.
void installErrorSystem();

// DEFERROR: handles one failure. Returns retry, default or a substitute; does not return on
// the quit path (throws rt::QuitRequest). May rewrite record.fileName and clear canDefault.
rt::HandlerAnswer handleError(rt::ErrorRecord& record);

// The name of the dialog rule of DEFERROR's decision table that decides for `record` ("" when
// none does: the summary and the standard buttons). Silent rules are looked at before these.
std::string dialogRuleName(const rt::ErrorRecord& record);

// ERRORMESSAGE: the one-line summary, "Error DBFNTX/1001  Erro de abertura: C:\DADOS\RIITEM.DBF".
std::string errorMessage(const rt::ErrorRecord& record);

// _ALERTA_ERRO: the alert with the given buttons, the alert's own colour, no time-out, no
// remembered choice, with beep and flash. ";" in the message starts a new line. Returns the
// 1-based number of the chosen button, 0 when closed without a choice.
int alertError(std::string_view message, const std::vector<std::string>& buttons);

// _SAIR: the quit path. Writes the report on standard error, closes every table, waits for a
// key after "Pressione qualquer tecla...", and ends the run with exit code 1.
[[noreturn]] void quitWithReport(const rt::ErrorRecord& record);

// The record DEFERROR is handling right now (the innermost when nested); nullptr when none.
const rt::ErrorRecord* currentError();

// Frame text of the quit path and of the error log: "MODULE->ROUTINE(123)". The module part
// (its extension dropped) and its "->" are left out when the routine's name occurs inside the
// module name; a callback's "(b)" marker is kept before the routine name but ignored by that test.
std::string frameText(const rt::FrameInfo& frame);

}  // namespace err
