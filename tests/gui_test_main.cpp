// The main of the window subsystems' unit tests: one QApplication on the
// offscreen platform (unless another is asked for) and the large stack.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/stack.h"

static int run(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 0);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// Deep evaluation needs a stack far larger than the main thread's.
int main(int argc, char** argv) { return ql::runOnLargeStack(run, argc, argv); }
