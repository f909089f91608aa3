// The main() of every test program: a copy started as a second process runs the action it was
// given (tests/support/second_process.h); otherwise the tests run.
#include <gtest/gtest.h>

#include "tests/support/second_process.h"

int main(int argc, char** argv) {
  const int action = testsupport::runRequestedAction(argc, argv);
  if (action >= 0) return action;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
