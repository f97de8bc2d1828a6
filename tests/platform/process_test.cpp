/*
 * Checks the splitting of a command line, the cut to a signed 16-bit word, running a program while
 * a callback is pumped, and the memory figure. The run tests start real programs and read the exit
 * code through a reference.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

namespace ql {
namespace {

TEST(SplitArguments, BlanksAndQuotedStretches) {
  using V = std::vector<std::string>;
  EXPECT_EQ(splitArguments(u""), V{});
  EXPECT_EQ(splitArguments(u"  a  b "), (V{"a", "b"}));
  EXPECT_EQ(splitArguments(u"-c \"exit 3\" x"), (V{"-c", "exit 3", "x"}));
  // Quotes group but do not separate: a quoted stretch joins the text touching it, and an empty
  // pair still makes an argument.
  EXPECT_EQ(splitArguments(u"pre\"a b\"post"), V{"prea bpost"});
  EXPECT_EQ(splitArguments(u"\"\" z"), (V{"", "z"}));
  EXPECT_EQ(splitArguments(u"файл \"мой файл.lsp\""), (V{"файл", "мой файл.lsp"}));
}

TEST(LowWord, SignedLow16Bits) {
  // 70000 - 65536 = 4464; 65535 has all 16 bits set, which reads as -1.
  EXPECT_EQ(lowWord(70000), 4464);
  EXPECT_EQ(lowWord(65535), -1);
  EXPECT_EQ(lowWord(3), 3);
}

TEST(ShellAndWait, ReturnsTheExitCodeAfterPumping) {
  int pumps = 0;
  int16_t code = 0;
  ASSERT_TRUE(ShellAndWait(u"/bin/sh", u"-c \"sleep 0.1; exit 3\"", code, [&] { ++pumps; }));
  EXPECT_EQ(code, 3);
  EXPECT_GT(pumps, 0);
}

TEST(ShellAndWait, EmptyArgumentsRunTheProgramAlone) {
  int16_t code = -5;
  ASSERT_TRUE(ShellAndWait(u"true", u"", code, [] {}));
  EXPECT_EQ(code, 0);
}

TEST(ShellAndWait, KilledProgramAndMissingProgram) {
  int16_t code = 0;
  // $$ is the shell's own process number, so it kills itself. Death by a signal is reported as 128
  // plus the signal.
  ASSERT_TRUE(ShellAndWait(u"/bin/sh", u"-c \"kill -9 $$\"", code, [] {}));
  EXPECT_EQ(code, 128 + 9);
  EXPECT_FALSE(ShellAndWait(u"/no/such/program", u"", code, [] {}));
  EXPECT_EQ(code, -1);
}

TEST(GetMemUsageKB, ReportsTheResidentSize) {
  int32_t before = GetMemUsageKB();
  EXPECT_GT(before, 100);
  std::vector<char> block(64 << 20, 1);  // touched, so resident
  EXPECT_GE(GetMemUsageKB(), before + 32 * 1024);
}

}  // namespace
}  // namespace ql
