#include "session/toplevel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/machine.h"
#include "core/reader.h"
#include "core/structure.h"

namespace ql {
namespace {

TEST(TopLevel, BracketScan) {
  EXPECT_EQ(scanInput(u"(A ; comment )\n B)").kind, InputScan::Complete);
  EXPECT_EQ(scanInput(u"(A ; comment )\n B)").readerText, u"(A \n B)");
  EXPECT_EQ(scanInput(u"(A \"; no)\" B)").kind, InputScan::Complete);
  EXPECT_EQ(scanInput(u"(A // comment )\n)").kind, InputScan::Complete);
  EXPECT_EQ(scanInput(u"(A").kind, InputScan::Unbalanced);
  InputScan early = scanInput(u" )(");
  EXPECT_EQ(early.kind, InputScan::EarlyClose);
  EXPECT_EQ(early.closeAt, 2u);
  EXPECT_EQ(scanInput(u"\n\t; only a comment").kind, InputScan::Empty);
  EXPECT_EQ(scanInput(u"   ").kind, InputScan::Complete);
}

// A program that sets tens of thousands of globals, one input each, finds,
// makes and counts each without a walk of all the others: its last inputs
// take about as long as its first. With a walk for each (the search before
// a new binding, the count after every input and the binding of `*`) the
// last five thousand took fifteen times as long as the first.
TEST(TopLevel, ThousandsOfGlobalsMadeOneInputEachTakeNoWalkOfThemAll) {
  Machine m;
  m.echoFlag = false;
  constexpr int Count = 40000, Batch = 5000;
  using Clock = std::chrono::steady_clock;
  Clock::time_point start = Clock::now(), firstDone, lastStart;
  for (int i = 0; i < Count; ++i) {
    if (i == Batch) firstDone = Clock::now();
    if (i == Count - Batch) lastStart = Clock::now();
    const Text input = fromUtf8("(SETQ G" + std::to_string(i) + " " + std::to_string(i) + ")");
    runCycle(m, input, input);
  }
  EXPECT_LT(Clock::now() - lastStart, 3 * (firstDone - start) + std::chrono::milliseconds(100));
  EXPECT_EQ(m.globCount, Count + 1);  // and `*`
  EXPECT_EQ(m.globCount, ListLen(m, m.globCtx.get()));
  m.ownHost->output.clear();
  const Text last = u"(LIST G0 G20000 G39999 *)";
  runCycle(m, last, last);
  EXPECT_NE(toUtf8(m.ownHost->output).find("(0 20000 39999 39999)"), std::string::npos) << toUtf8(m.ownHost->output);
}

}  // namespace
}  // namespace ql
