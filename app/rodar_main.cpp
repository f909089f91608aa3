// rodar: the library console (see app/rodar_command.h).
//   rodar [--tela] [-e EXPR]... [FILE]
#include "app/rodar_command.h"
#include "lib/config/program_run.h"

int main(int argc, char** argv) { return cfg::runProgram(argc, argv, app::rodarMain); }
