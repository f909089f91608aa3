// MAIN of ampliar: widens the product-code field of the item tables in the working folder
// (PRODUTO of RIITEM, RINFES, RIPNVE, CEITEM and LIITEM) and CODIGO of every RIPROD.DBF in the
// folder tree, one structure change per table.
#pragma once

#include <string>
#include <vector>

namespace app {

// The program's entry: args are the command-line arguments after the program name.
void ampliarMain(const std::vector<std::string>& args);

// The new width read from the argument: its leading number (0 when it has none).
int widthFromArgument(const std::string& argument);

}  // namespace app
