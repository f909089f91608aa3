// ampliar: widens the product code of the item tables in the data folder.
//   ampliar 20
// The run is framed as every program of the system frames it: error handler, start-up, the
// entry, shutdown on every way out; the process exits with the code set so far.
#include "app/ampliar_command.h"
#include "lib/config/program_run.h"

int main(int argc, char** argv) { return cfg::runProgram(argc, argv, app::ampliarMain); }
