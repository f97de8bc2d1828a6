#include "session/toplevel.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ql
