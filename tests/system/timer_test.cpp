#include "system/timer.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/atoms.h"
#include "core/eval.h"
#include "core/reader.h"
#include "core/structure.h"
#include "support/lisp_test.h"

namespace ql {
namespace {

// Records how the clock was armed and how often a tick ended.
struct ClockHost : HeadlessHost {
  std::vector<int32_t> armed;
  int ticked = 0;
  void armTimer(int32_t ms, std::function<void()> tick) override {
    armed.push_back(ms);
    HeadlessHost::armTimer(ms, std::move(tick));
  }
  void timerTicked() override { ++ticked; }
};

struct TimerTest : ::testing::Test {
  ClockHost host;  // outlives the machine
  Machine m;
  TimerTest() { m.host = &host; }

  Ref read(const char* text) { return ReadExpr(m, fromUtf8(text)); }
  Ref eval(const char* text) {
    Ref x = read(text);
    return EVAL(m, x.get());
  }
  std::string valueOf(const char* name) {
    Ref v = eval(name);
    return toUtf8(printDiag(m, v.get()));
  }
  void store(const char* expr) { m.timerExpr = read(expr); }
};

// A failing tick leaves the evaluation it interrupted as it was: its
// contexts, its pending message, its signals, stacks and depths; only the
// global variables the tick made stay.
TEST_F(TimerTest, AFailingTickLeavesTheInterruptedEvaluationAlone) {
  store("(PROGN (SETQ MADE 1) (SETQ Y 7) (PROG () (LOOP (CAR 'A))))");
  Atom* y = MakeAtom(m, u"Y");
  pushLexical(m, y, MakeFixed(m, 5));
  Ref glob = m.globCtx;
  m.errText = u"earlier message";
  m.noteText = u"earlier note";
  m.loopStack = {1, -1};
  m.loopSignal = -1;
  m.dump.depth = 3;
  m.busyFlag = true;
  timerTick(m);
  EXPECT_FALSE(m.errFlag);
  EXPECT_EQ(toUtf8(m.errText), "earlier message");
  EXPECT_EQ(toUtf8(m.noteText), "earlier note");
  EXPECT_EQ(m.lexTail.get(), nullptr);
  EXPECT_EQ(m.frames.size(), 1u);
  EXPECT_EQ(m.loopStack, (std::vector<int16_t>{1, -1}));
  EXPECT_EQ(m.loopSignal, -1);
  EXPECT_EQ(m.dump.depth, 3);
  EXPECT_TRUE(m.busyFlag);
  EXPECT_FALSE(m.timerTickBusy);
  // Y was lexical: the tick's assignment went into the interrupted binding.
  EXPECT_EQ(toUtf8(printDiag(m, argAt(findLexBinding(m, y), 1))), "7");
  EXPECT_EQ(valueOf("MADE"), "1");
  EXPECT_NE(findBinding(m.globCtx.get(), MakeAtom(m, u"MADE")), nullptr);
  EXPECT_EQ(host.ticked, 1);
}

// No work while a flag is set, while the collector runs or while another
// tick is under way; the pending error stays the interrupted one's.
TEST_F(TimerTest, TicksAreDroppedWhenTheyCannotRun) {
  store("(SETQ HIT T)");
  m.fail(u"pending");
  timerTick(m);
  EXPECT_TRUE(m.errFlag);
  EXPECT_EQ(toUtf8(m.errText), "pending");
  m.clearFlags();
  for (bool* busy : {&m.gcBusy, &m.timerTickBusy}) {
    *busy = true;
    timerTick(m);
    *busy = false;
  }
  EXPECT_EQ(findBinding(m.globCtx.get(), MakeAtom(m, u"HIT")), nullptr);
  EXPECT_EQ(host.ticked, 0);
  timerTick(m);
  EXPECT_EQ(valueOf("HIT"), "T");
}

// The debugger's state is put aside for the tick and back after it; in
// step mode the window keeps its focus.
TEST_F(TimerTest, StepModeIsNeitherSteppedNorRefocused) {
  store("(SETQ SEEN (LIST 'TICK))");
  m.dbgStepMode = true;
  m.dbgState = 2;
  timerTick(m);
  EXPECT_TRUE(m.dbgStepMode);
  EXPECT_EQ(m.dbgState, 2);
  EXPECT_EQ(host.ticked, 0);
  EXPECT_EQ(valueOf("SEEN"), "(TICK)");
}

// The interval as written: beyond 32 bits it is the largest one; negative
// or zero stores the expression and gives no ticks.
TEST_F(TimerTest, IntervalsOutsideTheClocksRange) {
  struct Case {
    const char* form;
    int32_t armed;
    const char* active;
  } cases[] = {
      {"(TIMSTART (F) 99999999999999999999)", 2147483647, "T"},
      {"(TIMSTART (F) 2147483648)", 2147483647, "T"},
      {"(TIMSTART (G) -5)", 0, "NIL"},
      {"(TIMSTART (H) 0)", 0, "NIL"},
  };
  for (const Case& c : cases) {
    eval(c.form);
    EXPECT_EQ(host.armed.back(), c.armed) << c.form;
    EXPECT_EQ(valueOf("(TIMACTIVEP)"), c.active) << c.form;
  }
  EXPECT_EQ(toUtf8(printDiag(m, m.timerExpr.get())), "(H)");
}

// The headless clock: ticks come while the program pumps or waits; one
// that came due while nothing pumped runs once, the missed ones are lost.
TEST_F(TimerTest, TheHeadlessClockRunsLateTicksOnce) {
  eval("(SETQ N 0)");
  eval("(TIMSTART (SETQ N (ADD1 N)) 5)");
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  host.pump();
  host.pump();
  EXPECT_EQ(valueOf("N"), "1");
  // Long enough for a few ticks on a loaded machine, whose sleeps overrun.
  host.waitPass(150);
  int n = std::stoi(valueOf("N"));
  EXPECT_GE(n, 3);
  EXPECT_LE(n, 32);
  eval("(TIMSTOP)");
  host.waitPass(20);
  EXPECT_EQ(valueOf("N"), std::to_string(n));
}

}  // namespace
}  // namespace ql
