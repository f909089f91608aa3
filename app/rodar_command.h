// rodar: the library console. Evaluates expressions with the whole library linked, in the
// same run frame as ampliar, and prints each value as ? prints it.
//   rodar [--tela] [-e EXPR]... [FILE]
#pragma once

#include <string>
#include <vector>

namespace app {

void rodarMain(const std::vector<std::string>& args);

}  // namespace app
