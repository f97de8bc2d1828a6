/*
 * Exercises complex arithmetic on texts of the form #C(re im), calling the routines directly and
 * not through named functions. A small fixture turns a routine's status and output into one
 * string, so that values and failures share a table. Splitting, conversion to doubles and the
 * argument of a complex number are then tested separately.
 */
#include <gtest/gtest.h>

#include "core/machine.h"
#include "numeric/complex.h"

namespace ql {
namespace {

using Routine = BigStatus (*)(Machine&, TextView, TextView, Text&);

struct ComplexTest : ::testing::Test {
  Machine m;
  // Folds the status into the result text. Any status other than the two failures falls through to
  // the output, so a new failure code would need its own line here.
  std::string run(Routine f, const char* x, const char* y) {
    Text out;
    BigStatus s = f(m, fromUtf8(x), fromUtf8(y), out);
    if (s == BigStatus::NotDigits) return "not digits";
    if (s == BigStatus::Overflow) return "overflow";
    return toUtf8(out);
  }
};

// A result whose parts are exact collapses to a real when the imaginary part is 0, so #C(1 2) plus
// #C(3 -2) is 4; with a FLOAT part the pair stays, as in #C(2.5 0). Division multiplies by the
// conjugate: (1+2i)(3-4i) is 11+2i, over 25. Dividing by zero gives 0 for exact operands and
// overflow once a FLOAT is involved.
TEST_F(ComplexTest, Operations) {
  struct Case {
    Routine f;
    const char *x, *y, *result;
  } cases[] = {
      {cxAdd, "#C(1 2)", "#C(3 -2)", "4"},
      {cxAdd, "#C(1 2)", "1/2", "#C(3/2 2)"},
      {cxAdd, "#C(1.5 2)", "#C(1 -2)", "#C(2.5 0)"},
      {cxAdd, "1", "#C(1 2.5)", "#C(2 2.5)"},
      {cxAdd, "#C(1/2 1)", "#C(1/2 1)", "#C(1/1 2)"},
      {cxSub, "#C(1 2)", "#C(1 3)", "#C(0 -1)"},
      {cxSub, "#c(1 2)", "1", "#C(0 2)"},
      {cxMul, "#C(0 1)", "#C(0 1)", "-1"},
      {cxMul, "#C(1 2)", "#C(3 4)", "#C(-5 10)"},
      {cxMul, "#C(0.5 0)", "#C(0 -2)", "#C(0 -1)"},
      {cxDiv, "#C(2 2)", "#C(1 1)", "2"},
      {cxDiv, "1", "#C(1 1)", "#C(1/2 -1/2)"},
      {cxDiv, "#C(1 2)", "#C(3 4)", "#C(11/25 2/25)"},
      {cxDiv, "#C(1.0 2)", "#C(3 4)", "#C(0.44 0.08)"},
      {cxDiv, "#C(1 2)", "#C(0 0)", "0"},
      {cxDiv, "#C(1.0 2)", "#C(0 0)", "overflow"},
      {cxMul, "#C(1E300 1)", "#C(1E300 1)", "overflow"},
      {cxAdd, "#C(A B)", "1", "not digits"},
      {cxAdd, "#C(1.5 B)", "1.5", "not digits"},
      {cxAdd, "#C(1 2)", "X", "not digits"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.f, c.x, c.y), c.result) << c.x << " " << c.y;
}

// A plain number splits into itself and an imaginary "0", overwriting what the earlier call left
// in re and im. cxValues needs both parts to be numeric, and a #C with a single part is no number.
TEST_F(ComplexTest, SplitAndValues) {
  Text re, im;
  cxSplit(u"#C(1/2 -3)", re, im);
  EXPECT_EQ(re, u"1/2");
  EXPECT_EQ(im, u"-3");
  cxSplit(u"5", re, im);
  EXPECT_EQ(re, u"5");
  EXPECT_EQ(im, u"0");
  double a = 0, b = 0;
  ASSERT_TRUE(cxValues(m, u"#C(1/4 2.5)", a, b));
  EXPECT_EQ(a, 0.25);
  EXPECT_EQ(b, 2.5);
  EXPECT_FALSE(cxValues(m, u"#C(1 X)", a, b));
  EXPECT_TRUE(cxIsNumber(m, u"-7/2"));
  EXPECT_FALSE(cxIsNumber(m, u"#C(12)"));
}

// The real part comes first. Points on the axes are compared exactly with 15- and 16-digit
// constants, so std::atan2, which gives 1.5707963267948966 for the first row, would fail; the
// diagonals allow 1e-14 for rounding. The origin gives 0.
TEST(ComplexArg, Quadrants) {
  EXPECT_EQ(cxArg(0, 1), 1.570796326794895);
  EXPECT_EQ(cxArg(1, 0), 0);
  EXPECT_EQ(cxArg(-1, 0), 3.14159265358979);
  EXPECT_EQ(cxArg(0, 0), 0);
  // Three quarters of a turn less a full turn, so the angle below the axis comes out negative.
  EXPECT_EQ(cxArg(0, -1), 4.712388980384685 - 6.28318530717958);
  EXPECT_NEAR(cxArg(-1, -1), -2.35619449019234, 1e-14);
  EXPECT_NEAR(cxArg(1, -1), -0.785398163397448, 1e-14);
  EXPECT_NEAR(cxArg(-1, 1), 2.35619449019234, 1e-14);
}

}  // namespace
}  // namespace ql
