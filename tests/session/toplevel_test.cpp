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
// makes and counts each without a walk of all the others: with a walk for
// each (the search before a new binding, the count after every input and
// the binding of `*`) they took 16 s in a Release build.
TEST(TopLevel, ThousandsOfGlobalsMadeOneInputEachTakeNoWalkOfThemAll) {
  Machine m;
  m.echoFlag = false;
  constexpr int Count = 80000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < Count; ++i) {
    const Text input = fromUtf8("(SETQ G" + std::to_string(i) + " " + std::to_string(i) + ")");
    runCycle(m, input, input);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(m.globCount, Count + 1);  // and `*`
  EXPECT_EQ(m.globCount, ListLen(m, m.globCtx.get()));
  m.ownHost->output.clear();
  const Text last = u"(LIST G0 G40000 G79999 *)";
  runCycle(m, last, last);
  EXPECT_NE(toUtf8(m.ownHost->output).find("(0 40000 79999 79999)"), std::string::npos) << toUtf8(m.ownHost->output);
}

}  // namespace
}  // namespace ql
