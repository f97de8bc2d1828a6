// The main of every unit-test program: deep evaluations need the large stack
// that the programs get.
#include <gtest/gtest.h>

#include "platform/stack.h"

static int run(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// Deep evaluation needs a stack far larger than the main thread's.
int main(int argc, char** argv) { return ql::runOnLargeStack(run, argc, argv); }
