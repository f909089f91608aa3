// ampliar: widens the product code of the item tables in the data folder.
//
// main() frames the run as every program of the system does: the quit path of the error
// handler unwinds to here, and the process exits with the code set so far.
#include <cstdio>

#include "platform/runtime/error.h"

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  try {
    std::fputs("ampliar: em construcao\n", stderr);
  } catch (const rt::QuitRequest& q) {
    return q.exitCode;
  }
  return rt::exitCode();
}
