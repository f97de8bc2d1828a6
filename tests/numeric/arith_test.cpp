/*
 * Checks the arithmetic functions by calling them by name, with arguments and results written as
 * text. Each row given to expectOutcomes holds a function, its arguments, and either the result or
 * "error: " with the message. The rows follow a number through its classes, from integer to
 * fraction to float or complex, and across the border between short and long integers. Where text
 * is not enough, call() returns the atom itself, so that its identity and its cached kind can be
 * compared.
 */
#include "numeric/numeric_call.h"

namespace ql {
namespace {

// Adds nothing to NumericCall but a suite name of its own.
struct ArithTest : NumericCall {};

// The running result takes the wider class as arguments arrive: 1/2 and 1 give 3/2, and 0.5 then
// makes it the float 2.0. A fraction that comes out whole turns back into an integer, but a float
// keeps its ".0". With one argument DIFFERENCE negates, and with none a fold gives its neutral
// value.
TEST_F(ArithTest, FoldsPromoteTheRunningClass) {
  expectOutcomes({
      {"PLUS", {}, "0"},
      {"TIMES", {}, "1"},
      {"DIFFERENCE", {}, "0"},
      {"PLUS", {"1", "1/2"}, "3/2"},
      {"PLUS", {"1/2", "1/2"}, "1"},
      {"PLUS", {"1", "2.5"}, "3.5"},
      {"PLUS", {"0.1", "0.2"}, "0.3"},
      {"+", {"1/2", "1", "0.5"}, "2.0"},
      {"DIFFERENCE", {"10", "1", "2"}, "7"},
      {"-", {"5"}, "-5"},
      {"DIFFERENCE", {"1/2"}, "-1/2"},
      {"DIFFERENCE", {"2.5"}, "-2.5"},
      {"TIMES", {"2/3", "3/2"}, "1"},
      {"*", {"4", "0.25"}, "1.0"},
      {"TIMES", {"1.5", "2"}, "3.0"},
  });
}

// Division runs from left to right, so 60, 3, 4 gives 20 and then 5. One argument alone gives its
// reciprocal. Integers never round: they give a fraction in lowest terms, with the sign on the
// numerator.
TEST_F(ArithTest, Divide) {
  expectOutcomes({
      {"DIVIDE", {"7", "2"}, "7/2"},
      {"/", {"6", "3"}, "2"},
      {"DIVIDE", {"7", "-2"}, "-7/2"},
      {"DIVIDE", {"60", "3", "4"}, "5"},
      {"DIVIDE", {"1/2", "2"}, "1/4"},
      {"DIVIDE", {"4"}, "1/4"},
      {"DIVIDE", {"-2/3"}, "-3/2"},
      {"DIVIDE", {"2.0"}, "0.5"},
      {"DIVIDE", {"1", "4.0"}, "0.25"},
      {"DIVIDE", {"0", "5"}, "0"},
      {"DIVIDE", {}, "error: DIVIDE: нет аргументов"},
      {"DIVIDE", {"5", "0"}, "error: Divide: деление на нуль"},
      {"DIVIDE", {"5", "0.0"}, "error: Divide: деление на нуль"},
      // Only later arguments are tested for zero.
      {"DIVIDE", {"0"}, "error: У рационального числа нулевой знаменатель"},
      {"DIVIDE", {"0.0"}, "error: DIVIDE: переполнение"},
  });
}

TEST_F(ArithTest, ComplexSteps) {
  // A complex result whose imaginary part is zero becomes a plain number, as in 1+2i plus 3-2i,
  // which is 4. The parts keep the form their own step gave them, hence "-0" and "1/1" inside #C.
  // The reciprocal of 1+2i is (1-2i)/5. Dividing by #C(0 0) gives 0 for an integer and an overflow
  // for a float.
  expectOutcomes({
      {"DIFFERENCE", {"#C(0 5)"}, "#C(-0 -5)"},
      {"PLUS", {"#C(1 2)"}, "#C(1 2)"},
      {"PLUS", {"1.5", "#C(1 1)"}, "#C(2.5 1)"},
      {"PLUS", {"1.5", "2", "#C(1 1)"}, "#C(4.5 1)"},
      {"PLUS", {"1", "#C(1 1)", "1"}, "#C(3 1)"},
      {"PLUS", {"#C(1 2)", "#C(3 -2)"}, "4"},
      {"PLUS", {"#C(1/2 1)", "#C(1/2 1)"}, "#C(1/1 2)"},
      {"PLUS", {"#C(1.5 1)", "#C(-1.5 -1)"}, "0"},
      {"TIMES", {"#C(0 1)", "#C(0 1)"}, "-1"},
      {"DIVIDE", {"#C(1 2)"}, "#C(1/5 -2/5)"},
      {"DIVIDE", {"#C(4 4)", "#C(1 1)", "2"}, "2"},
      {"DIVIDE", {"1", "#C(0 0)"}, "0"},
      {"DIVIDE", {"1.0", "#C(0 0)"}, "error: DIVIDE: переполнение"},
  });
}

// Arguments are checked as the fold reaches them, so their order decides the outcome: "0.0" before
// "A" ends TIMES with 0, while "A" before "0.0" is an error.
TEST_F(ArithTest, FoldArgumentChecks) {
  expectOutcomes({
      {"PLUS", {"(1)"}, "error: PLUS: Один из аргументов - не атом"},
      {"PLUS", {"1", "A"}, "error: PLUS: Один из аргументов (A) имеет нечисловой тип"},
      {"DIFFERENCE", {"\"x\""}, "error: DIFFERENCE: Один из аргументов (\"x\") имеет нечисловой тип"},
      {"DIVIDE", {"&HFF"}, "error: DIVIDE: Один из аргументов (&HFF) имеет нечисловой тип"},
      {"TIMES", {"NIL"}, "error: TIMES: Один из аргументов (NIL) имеет нечисловой тип"},
      // A FLOAT first factor below 1e-15 ends TIMES before the others are read.
      {"TIMES", {"0.0", "A"}, "0"},
      {"TIMES", {"1E-16", "(1)"}, "0"},
      {"TIMES", {"A", "0.0"}, "error: TIMES: Один из аргументов (A) имеет нечисловой тип"},
      {"TIMES", {"1E300", "1E300"}, "error: TIMES: переполнение"},
  });
}

TEST_F(ArithTest, ComplexWithPartsThatAreNotNumbers) {
  // The atom is entered directly with the class Complex. The class alone would let it through, so
  // the functions have to look at its parts too.
  m.objList.add(u"#C(A B)", Cls::Complex);
  expectOutcomes({
      {"PLUS", {"1", "#C(A B)"}, "error: PLUS: Один из аргументов (#C(A B)) имеет нечисловой тип"},
      {"TIMES", {"#C(A B)", "1.5"}, "error: TIMES: Один из аргументов (#C(A B)) имеет нечисловой тип"},
  });
}

// Short integers take the machine-integer path; an overflowing step falls
// back to the decimal routines, and results are the canonical atoms.
TEST_F(ArithTest, SmallIntegersAndTheirOverflow) {
  // The largest value of 18 digits, 10^18 - 1. Nine of them add up to 8999999999999999991, which
  // still fits a signed 64-bit integer, whose limit is 9223372036854775807. The tenth does not, so
  // the row of ten overflows at its last step. The long DIFFERENCE row does the same on the
  // negative side.
  const std::string big = "999999999999999999";  // 18 digits: cached
  expectOutcomes({
      {"PLUS", {big, big}, "1999999999999999998"},
      {"PLUS", {big, big, big, big, big, big, big, big, big, big}, "9999999999999999990"},
      {"TIMES", {big, big}, "999999999999999998000000000000000001"},
      {"TIMES", {"999999999", "-999999999999"}, "-999999998999000000001"},
      {"DIFFERENCE", {"3", "5"}, "-2"},
      {"DIFFERENCE", {"-" + big, big}, "-1999999999999999998"},
      {"PLUS", {big, "1000000000000000000"}, "1999999999999999999"},
      {"PLUS", {"2", "0.5"}, "2.5"},
      {"DIFFERENCE", {"-99999999999999999", big, big, big, big, big, big, big, big, big, big},
       "-10099999999999999989"},
      {"TIMES", {"123456789012345678901234567890", "0"}, "0"},
      {"PLUS", {"123456789012345678901234567890", "-123456789012345678901234567890"}, "0"},
  });
  // Equal numbers must be one atom, so pointers are compared here and not texts. The sum of two
  // halves has to give the same atom as the integer 1.
  Ref five = call("PLUS", {"2", "3"});
  EXPECT_EQ(five.get(), MakeAtom(m, u"5"));
  EXPECT_EQ(asAtom(five.get())->numCache, NumCache::Int);
  EXPECT_EQ(call("PLUS", {"1/2", "1/2"}).get(), MakeAtom(m, u"1"));
}

// Integers of 19 digits and more are computed on their values: the results
// read as the decimal routines would write them, are one atom with the same
// number read or made any other way, and go back to the short atoms below
// 10^18.
TEST_F(ArithTest, LongIntegersByTheirValues) {
  // The rows with "1/2" and "2.0" leave the integers: the first gives (2a + 1)/2, and the second a
  // float shown with 15 digits. The sum of five terms cancels down to 5 and must end as a short
  // integer.
  const std::string a = "123456789012345678901234567890", b = "987654321098765432109876543210";
  expectOutcomes({
      {"TIMES", {a, b}, "121932631137021795226185032733622923332237463801111263526900"},
      {"PLUS", {a, b}, "1111111110111111111011111111100"},
      {"DIFFERENCE", {a, b}, "-864197532086419753208641975320"},
      {"TIMES", {a, "-7"}, "-864197523086419752308641975230"},
      {"TIMES", {a, "-999999999999999999"}, "-123456789012345678777777778877654321098765432110"},
      {"DIFFERENCE", {a}, "-123456789012345678901234567890"},
      {"PLUS", {a, "1/2"}, "246913578024691357802469135781/2"},
      {"TIMES", {a, "2.0"}, "2.46913578024691E+29"},
      {"DIVIDE", {a, "10"}, "12345678901234567890123456789"},
      {"PLUS", {a, b, "-" + a, "-" + b, "5"}, "5"},
  });
  Ref product = call("TIMES", {a, b});
  EXPECT_EQ(asAtom(product.get())->numCache, NumCache::Big);
  EXPECT_EQ(product.get(), MakeAtom(m, u"121932631137021795226185032733622923332237463801111263526900"));
  // Swapped factors give the same atom, not just an equal text.
  EXPECT_EQ(call("TIMES", {b, a}), product);

  // 2^200 less itself plus 10^18 - 1: back among the values of 18 digits.
  const std::string power = "1606938044258990275541962092341162602522202993782792835301376";
  Ref below = call("PLUS", {power, "-" + power, "999999999999999999"});
  EXPECT_EQ(asAtom(below.get())->numCache, NumCache::Int);
  EXPECT_EQ(below.get(), MakeAtom(m, u"999999999999999999"));
  // The border itself: 999999999999999999 is cached as Int and one more as Big. ADD1 and MINUS
  // must reach this same atom by their own ways, and SUB1 must step back to the short one.
  Ref edge = call("PLUS", {"999999999999999999", "1"});
  EXPECT_EQ(asAtom(edge.get())->numCache, NumCache::Big);
  EXPECT_EQ(edge.get(), MakeAtom(m, u"1000000000000000000"));
  EXPECT_EQ(call("ADD1", {"999999999999999999"}), edge);
  EXPECT_EQ(call("SUB1", {"1000000000000000000"}).get(), MakeAtom(m, u"999999999999999999"));
  EXPECT_EQ(call("MINUS", {"-1000000000000000000"}), edge);
}

// With several things wrong, the order of the checks picks the message. For "A" and "2", SUB1
// complains of the type first, while MINUS first counts its arguments. Complex numbers, which the
// folds accept, are refused by all three.
TEST_F(ArithTest, OneArgumentSteps) {
  expectOutcomes({
      {"ADD1", {"1/2"}, "3/2"},
      {"ADD1", {"-1"}, "0"},
      {"ADD1", {"99999999999999999999"}, "100000000000000000000"},
      {"SUB1", {"0"}, "-1"},
      {"SUB1", {"1.5"}, "0.5"},
      {"SUB1", {"-1/2"}, "-3/2"},
      {"MINUS", {"5"}, "-5"},
      {"MINUS", {"0"}, "0"},
      {"MINUS", {"-1/2"}, "1/2"},
      {"MINUS", {"-123456789012345678901234567890"}, "123456789012345678901234567890"},
      {"MINUS", {"2.5"}, "-2.5"},
      {"ADD1", {"#C(1 1)"}, "error: ADD1: Аргумент - не число"},
      {"ADD1", {"1", "2"}, "error: ADD1: Более одного аргумента"},
      {"ADD1", {"(1)"}, "error: ADD1: Аргумент - не атом"},
      {"ADD1", {}, "error: ADD1: Опущен аргумент"},
      {"SUB1", {"A", "2"}, "error: SUB1: Аргумент - не число"},
      {"MINUS", {"A", "2"}, "error: MINUS: У функции более одного аргумента"},
      {"MINUS", {"(1)"}, "error: MINUS: Aргумент - не атом"},
      {"MINUS", {"#C(1 1)"}, "error: MINUS: Aргумент - не число"},
      {"MINUS", {}, "error: MINUS: Опущен аргумент"},
  });
}

// The remainder is negative exactly when the operand signs differ.
TEST_F(ArithTest, QuotientAndRemainder) {
  // The quotient is cut toward zero, and the remainder takes its size from that division but its
  // sign from both operands. So 7 by -2 gives -3 and -1, and quotient times divisor plus remainder
  // is 5, not 7: do not rely on that identity when the signs differ. A zero remainder has no sign.
  // The first argument is checked completely before the second is looked at.
  expectOutcomes({
      {"QUOTIENT", {"7", "-2"}, "-3"},
      {"REMAINDER", {"7", "-2"}, "-1"},
      {"\\", {"-7", "-2"}, "3"},
      {"%", {"-7", "-2"}, "1"},
      {"QUOTIENT", {"-7", "2"}, "-3"},
      {"REMAINDER", {"-7", "2"}, "-1"},
      {"REMAINDER", {"-3001", "3"}, "-1"},
      {"REMAINDER", {"-6", "3"}, "0"},
      {"QUOTIENT", {"2", "7"}, "0"},
      {"REMAINDER", {"100000000000000000000007", "-10"}, "-7"},
      {"QUOTIENT", {"-100000000000000000000007", "-10"}, "10000000000000000000000"},
      {"QUOTIENT", {"123456789012345678901234567890", "-98765432109876543210"}, "-1249999988"},
      {"REMAINDER", {"123456789012345678901234567890", "-98765432109876543210"}, "-60185185207253086410"},
      {"REMAINDER", {"123456789012345678901234567890", "1000000000000000000"}, "345678901234567890"},
      {"QUOTIENT", {"-98765432109876543210", "123456789012345678901234567890"}, "0"},
      {"QUOTIENT", {"123456789012345678901234567890", "0"}, "error: QUOTIENT: Попытка деления на нуль"},
      {"QUOTIENT", {}, "error: QUOTIENT: нет аргументов"},
      {"QUOTIENT", {"(1)", "2"}, "error: QUOTIENT: Первый аргумент - не атом"},
      {"QUOTIENT", {"1.5", "2"}, "error: QUOTIENT: Первый аргумент - не число FIXED"},
      {"REMAINDER", {"7"}, "error: REMAINDER: Опущен второй аргумент"},
      {"REMAINDER", {"7", "(1)"}, "error: REMAINDER: Второй аргумент - не атом"},
      {"REMAINDER", {"7", "1/2"}, "error: REMAINDER: Второй аргумент - не число FIXED"},
      {"REMAINDER", {"7", "2", "3"}, "error: REMAINDER: Более 2-х аргументов"},
      {"QUOTIENT", {"7", "0"}, "error: QUOTIENT: Попытка деления на нуль"},
  });
}

}  // namespace
}  // namespace ql
