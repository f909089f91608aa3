// SHELL_EXECUTE and ABRIRPASTA: handing a document, program or folder to the desktop shell
// (os::shellExecute: the "open" and "print" verbs). SHELL_EXECUTE reports the shell's known
// failures in an alert and in ERRO.LOG:
//
//   ERRO.LOG (through GRAVALOG, with its header):
//     Erro <code>-<failure text>
//     Executando: <path>[ (Nao encontrado)] acao: <action as X_TO_C> window: <mode as X_TO_C>
//   alert: "<failure text>;(<path trimmed>)" with one "Ok" button
//
// Results without a fixed text pass in silence.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace los {

// The fixed text of a shell failure code (code page 850, most gaps the non-breaking space
// 0xFF), or "" when the code is not one of the reported failures.
std::string shellFailureText(int code);

// SHELL_EXECUTE(document, action, windowMode, parameters). Action 2 prints, anything else
// (nil included) opens; the window mode defaults to 1; parameters are handed to the started
// program as its arguments, never to a command interpreter. Returns the shell result (the
// routine by name returns nil, as the system's does).
int shellExecute(const rt::Value& document, const rt::Value& action = {}, const rt::Value& windowMode = {},
                 const rt::Value& parameters = {});

// ABRIRPASTA: shows the folder (or the folder holding the file, the file selected where the
// file manager can) in the desktop's file manager. Returns the shell result; reports nothing.
int openFolder(std::string_view path);

}  // namespace los
