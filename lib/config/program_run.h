// The frame of a run, as every program of the system has it:
//   1. the error handler is installed (ERRORSYS, when linked), so start-up failures reach it;
//   2. INICIAR$: date rules, hot keys, the presence file, the table driver, code page;
//   3. the program's entry;
//   4. FINALIZAR$ on every way out (normal end, the error handler's quit path, a file
//      dialog's "Abortar", the compatibility stop), then the exit code set so far.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace cfg {

// The program's entry receives the command-line arguments after the program name.
using ProgramEntry = std::function<void(const std::vector<std::string>& args)>;

// Runs the whole frame and returns the process exit code (0, or 1 after the quit path).
// Never lets rt::QuitRequest escape.
int runProgram(int argc, char** argv, const ProgramEntry& entry);

// INICIAR$ and FINALIZAR$. runProgram calls them; exposed for tests and other hosts.
// FINALIZAR$ may be called more than once: the second call finds nothing left to do.
void startUp();
void shutDown();

// NOME_APLICACAO: the executable's base name in upper case, without folder and extension.
std::string applicationName();
// The executable's full path as the system reports it.
std::string executablePath();
// The settings file of this program: applicationName() + ".CFG".
std::string settingsFileName();

// Name of this run's presence file ("" before start-up or after shutdown).
std::string presenceFileName();

}  // namespace cfg
