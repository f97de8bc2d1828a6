/*
 * Checks conversions between number texts and doubles, in both directions, and the rewriting of
 * number texts in float form.
 */
#include <gtest/gtest.h>

#include "core/floattext.h"
#include "core/machine.h"

namespace ql {
namespace {

TEST(FloatText, RatStrToDblAndNum2FloStr) {
  Machine m;
  EXPECT_EQ(RatStrToDbl(m, u"1/4"), 0.25);
  EXPECT_EQ(RatStrToDbl(m, u"2.5"), 2.5);
  EXPECT_EQ(RatStrToDbl(m, u"-3/2"), -1.5);
  EXPECT_EQ(Num2FloStr(m, u"5"), u"5.0");
  EXPECT_EQ(Num2FloStr(m, u"2,5"), u"2.5");
  EXPECT_EQ(Num2FloStr(m, u"1E+20"), u"1E+20.0");
  EXPECT_EQ(Num2FloStr(m, u"1/4"), u"0.25");
  EXPECT_EQ(Num2FloStr(m, u"1E-05"), u"1E-05.0");
}

TEST(FloatText, ResultText) {
  // Whole values gain .0 unless written with an exponent; 1/3 is cut to 15 digits.
  EXPECT_EQ(floatResultText(3), u"3.0");
  EXPECT_EQ(floatResultText(0.5), u"0.5");
  EXPECT_EQ(floatResultText(1e20), u"1E+20");
  EXPECT_EQ(floatResultText(1.0 / 3), u"0.333333333333333");
}

}  // namespace
}  // namespace ql
