// The main of every unit-test program: deep evaluations need the large stack
// that the programs get.
#include <gtest/gtest.h>

#include "platform/stack.h"

int main(int argc, char** argv) {
  ql::ensureLargeStack(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
