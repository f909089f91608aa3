/*
 * Builds ErrorRecords carrying the Portuguese generic text and the raiser's position taken from
 * the call frames. One handler is kept in a function-local static slot, and raiseError passes each
 * record to a copy of it, turning answers the record forbids into Default. quit stores the exit
 * code and then throws QuitRequest. retryUntilOk repeats an attempt for as long as each failure is
 * answered with a retry, and raiseUntilDone applies that loop to a single record.
 */
#include "platform/runtime/error.h"

#include <cstdio>
#include <iostream>

#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/text.h"

namespace rt {

// The literals become code page 850 bytes at compile time. Codes with no case, such as 9, 19 or
// 42, return "".
std::string genericDescription(int genCode) {
  switch (genCode) {
    case 0: return "Erro desconhecido"_cp850;
    case 1: return "Erro nos parâmetros"_cp850;
    case 2: return "Erro de limite"_cp850;
    case 3: return "Overflow de string"_cp850;
    case 4: return "Overflow numÚrico"_cp850;
    case 5: return "Divisão por zero"_cp850;
    case 6: return "Erro numérico"_cp850;
    case 7: return "Erro de sintaxe"_cp850;
    case 8: return "Operação muito complexa"_cp850;
    case 11: return "Memória insuficiente"_cp850;
    case 12: return "Função indefinida"_cp850;
    case 13: return "Método não exportado"_cp850;
    case 14: return "Variável não existe"_cp850;
    case 15: return "Alias não existe"_cp850;
    case 16: return "Nenhuma variável exportada"_cp850;
    case 17: return "Nome de alias incorreto"_cp850;
    case 18: return "Nome de alias duplicado"_cp850;
    case 20: return "Erro de criação"_cp850;
    case 21: return "Erro de abertura"_cp850;
    case 22: return "Erro ao fechar"_cp850;
    case 23: return "Erro de leitura"_cp850;
    case 24: return "Erro de escrita"_cp850;
    case 25: return "Erro de impressão"_cp850;
    case 30: return "Operação não suportada"_cp850;
    case 31: return "Limite excedido"_cp850;
    case 32: return "Detectado índice corrompido"_cp850;
    case 33: return "Tipo incorreto de dado"_cp850;
    case 34: return "Tamanho do dato muito longo"_cp850;
    case 35: return "Workarea não está em uso"_cp850;
    case 36: return "Workarea não indexada"_cp850;
    case 37: return "Uso exclusivo requerido"_cp850;
    case 38: return "Travamento requerido"_cp850;
    case 39: return "Escrita não permitida"_cp850;
    case 40: return "Falha no travamento do Append"_cp850;
    case 41: return "Falha no travamento"_cp850;
    default: return "";
  }
}

ErrorRecord ErrorRecord::make(ErrorCode code, std::string_view subsystem, int subCode,
                              std::string_view operation) {
  ErrorRecord e;
  e.genCode = static_cast<int>(code);
  e.subsystem = std::string(subsystem);
  e.subCode = subCode;
  e.operation = std::string(operation);
  e.description = genericDescription(e.genCode);
  // Level 0 is the innermost frame when make runs, together with the last line noted for it.
  e.moduleName = rt::procModule(0);
  e.procName = rt::procName(0);
  e.procLine = rt::procLine(0);
  return e;
}

std::string ErrorRecord::summary() const {
  // Worked example: subsystem "BASE" and subCode 1449 start the text "Error BASE/1449  " followed
  // by the description. Operation, file name and OS code are added only when set.
  std::string s = "Error " + subsystem + "/" + std::to_string(subCode) + "  " + description;
  if (!operation.empty()) s += ": " + operation;
  if (!fileName.empty()) s += " (" + fileName + ")";
  if (osCode != 0) s += " (DOS Error " + std::to_string(osCode) + ")";
  return s;
}

namespace {

int g_exitCode = 0;

// quit throws, so this handler never returns an answer. The summary is turned from code page 850
// into UTF-8 before printing.
HandlerAnswer defaultHandler(ErrorRecord& e) {
  // Without an application handler the platform reports and ends the run.
  std::cerr << cp850ToUtf8(e.summary()) << std::endl;
  quit(1);
}

ErrorHandler& handlerSlot() {
  static ErrorHandler handler = defaultHandler;
  return handler;
}

}  // namespace

ErrorHandler installErrorHandler(ErrorHandler handler) {
  // An empty std::function tests false, so it puts defaultHandler back in the slot.
  ErrorHandler previous = std::move(handlerSlot());
  handlerSlot() = handler ? std::move(handler) : ErrorHandler(defaultHandler);
  return previous;
}

HandlerAnswer raiseError(ErrorRecord& record) {
  ErrorHandler handler = handlerSlot();  // a copy: the handler may install another
  HandlerAnswer a = handler(record);
  // A retry the record does not allow falls back to the default.
  if (a.kind == HandlerAnswer::Retry && !record.canRetry) a.kind = HandlerAnswer::Default;
  if (a.kind == HandlerAnswer::Substitute && !record.canSubstitute) a.kind = HandlerAnswer::Default;
  return a;
}

void quit(int code) {
  // The code is stored before the throw, so main can read it after unwinding.
  setExitCode(code);
  throw QuitRequest{code};
}

int exitCode() { return g_exitCode; }
void setExitCode(int code) { g_exitCode = code; }

bool retryUntilOk(const std::function<Status()>& attempt, const std::function<bool(const Status&)>& raise) {
  // No limit on attempts: the loop ends only on success or when raise returns false.
  for (;;) {
    Status s = attempt();
    if (s) return true;
    if (!raise(s)) return false;
  }
}

bool raiseUntilDone(ErrorRecord& record, const std::function<bool(ErrorRecord&)>& attempt) {
  // The record itself carries what failed; the status only says that it did.
  return retryUntilOk([&] { return attempt(record) ? Status::ok() : Status::error(Status::Kind::IoError, 0, {}); },
                      [&](const Status&) {
                        if (raiseError(record).kind != HandlerAnswer::Retry) return false;
                        // Counts the granted retries before the next attempt, so that attempt sees
                        // 1 after the first retry.
                        ++record.tries;
                        return true;
                      });
}

}  // namespace rt
