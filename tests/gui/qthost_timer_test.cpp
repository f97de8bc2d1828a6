#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "gui/qthost.h"

namespace ql {
namespace {

struct TimerHost : QtHost {
  void appendOutput(TextView) override {}
};

// The QTimer's ticks come while Qt runs its events; stopping ends them.
TEST(QtHostTimer, TicksWhileEventsRunUntilStopped) {
  TimerHost host;
  int ticks = 0;
  host.armTimer(2, [&] { ++ticks; });
  QElapsedTimer clock;
  clock.start();
  while (ticks < 3 && clock.elapsed() < 5000) host.waitPass(5);
  EXPECT_GE(ticks, 3);
  host.armTimer(0, nullptr);
  int stopped = ticks;
  host.waitPass(30);
  EXPECT_EQ(ticks, stopped);
}

}  // namespace
}  // namespace ql
