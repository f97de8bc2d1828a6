/*
 * Tests the conversions between strings, integers, floats and rationals, the parts of a rational,
 * and the building of complex atoms. The functions differ in strictness: string readers accept
 * leftovers and fall back to zero, class conversions insist on one argument of the right class,
 * and COMPLEX checks nothing. Message layout varies as well, with some functions naming themselves
 * before the text and others inside it, so expected errors are spelled out row by row. The last
 * test checks the names written to the trace output.
 */
#include "numeric/numeric_call.h"

namespace ql {
namespace {

struct ConvertTest : NumericCall {};

// 300 digits: a valid integer, but too long for the conversions to FLOAT tested below.
const std::string kLong = std::string(300, '3');

// STR2FIX skips leading blanks, takes at most one sign, then reads digits up to the first other
// character: " -12.7abc" gives -12, and "--3" gives 0 because no digit follows the first sign.
// Leading zeros and the sign of -0 are dropped, and a second argument is ignored. STR2FLO also
// takes a comma as the decimal point and stops at trailing text such as the % in "50%".
TEST_F(ConvertTest, ReadingStrings) {
  expectOutcomes({
      {"STR2FIX", {"\" -12.7abc\""}, "-12"},
      {"STR2FIX", {"\"abc\""}, "0"},
      {"STR2FIX", {"\"+\""}, "0"},
      {"STR2FIX", {"\"-\""}, "0"},
      {"STR2FIX", {"\"--3\""}, "0"},
      {"STR2FIX", {"\"\""}, "0"},
      {"STR2FIX", {"\"007\""}, "7"},
      {"STR2FIX", {"\"-0\""}, "0"},
      {"STR2FIX", {"\"1 2\""}, "1"},
      {"STR2FIX", {"\"+12345678901234567890123\"", "X"}, "12345678901234567890123"},
      {"STR2FIX", {"12"}, "error: STR2FIX: Аргумент - не строка"},
      {"STR2FIX", {"(\"1\")"}, "error: STR2FIX: Аргумент - не атом"},
      {"STR2FLO", {"\"12abc\""}, "12.0"},
      {"STR2FLO", {"\"abc\""}, "0.0"},
      {"STR2FLO", {"\"1,5\""}, "1.5"},
      {"STR2FLO", {"\"50%\""}, "50.0"},
      {"STR2FLO", {"\" 2.5E3 \""}, "2500.0"},
      {"STR2FLO", {"\"1E400\""}, "error: STR2FLO: переполнение"},
      {"STR2FLO", {"\"" + kLong + "\""}, "error: STR2FLO: недопустимое числовое значение"},
      {"STR2FLO", {"1.5"}, "error: STR2FLO: Аргумент - не строка"},
  });
}

// FLO2FIX rounds halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, and it keeps 15
// significant digits, filling large values with zeros. FLO2RAT works from the decimal digits and
// reduces: 123.45 is 12345/100, then 2469/20. It resolves sixteen decimal places, so 1E-16
// survives and 1E-17 becomes 0. A whole result loses its denominator, as 4.0 gives 4.
TEST_F(ConvertTest, ChangingClass) {
  expectOutcomes({
      {"FIX2FLO", {"12345678901234567"}, "1.23456789012346E+16"},
      {"FIX2FLO", {"5"}, "5.0"},
      {"FIX2FLO", {kLong}, "error: FIX2FLO: Переполнение"},
      {"FIX2FLO", {"(1)"}, "error: FIX2FLO: Аргумент - не атом"},
      {"FIX2FLO", {"1.0"}, "error: FIX2FLO: Аргумент не имеет тип FIXED"},
      {"FIX2FLO", {"1", "2"}, "error: FIX2FLO: Более одного аргумента"},
      {"FLO2FIX", {"2.5"}, "2"},
      {"FLO2FIX", {"3.5"}, "4"},
      {"FLO2FIX", {"-2.5"}, "-2"},
      {"FLO2FIX", {"-0.4"}, "0"},
      {"FLO2FIX", {"1E+20"}, "100000000000000000000"},
      {"FLO2FIX", {"1.2345678901234567E+20"}, "123456789012346000000"},
      {"FLO2FIX", {"1E+15"}, "1000000000000000"},
      {"FLO2FIX", {"-123456789.6"}, "-123456790"},
      {"FLO2FIX", {"5"}, "error: FLO2FIX: Аргумент не имеет тип FLOAT"},
      {"RAT2FLO", {"1/3"}, "0.333333333333333"},
      {"RAT2FLO", {"1/2"}, "0.5"},
      {"RAT2FLO", {"-7/2"}, "-3.5"},
      {"RAT2FLO", {"1/" + kLong}, "error: RAT2FLO: недопустимое числовое значение"},
      {"RAT2FLO", {"1/2", "1/3"}, "error: У функции RAT2FLO более одного аргумента"},
      {"RAT2FLO", {"(1/2)"}, "error: Aргумент RAT2FLO - не атом"},
      {"RAT2FLO", {"0.5"}, "error: Aргумент RAT2FLO - не число RATIONAL"},
      {"FLO2RAT", {"0.1"}, "1/10"},
      {"FLO2RAT", {"0.5"}, "1/2"},
      {"FLO2RAT", {"2.5"}, "5/2"},
      {"FLO2RAT", {"4.0"}, "4"},
      {"FLO2RAT", {"100.0"}, "100"},
      {"FLO2RAT", {"-0.125"}, "-1/8"},
      {"FLO2RAT", {"123.45"}, "2469/20"},
      {"FLO2RAT", {"0.333333333333333"}, "333333333333333/1000000000000000"},
      {"FLO2RAT", {"1E-16"}, "1/10000000000000000"},
      {"FLO2RAT", {"1E-17"}, "0"},
      {"FLO2RAT", {"-1E-17"}, "0"},
      {"FLO2RAT", {"1.5E20"}, "150000000000000000000"},
      {"FLO2RAT", {"1/2"}, "error: Aргумент FLO2RAT - не число FLOAT"},
      {"FLO2RAT", {"1.0", "2.0"}, "error: У функции FLO2RAT более одного аргумента"},
  });
}

// FIX2STR and RAT2STR quote the number's own text, while FLO2STR rewrites it with 17 significant
// digits and an unpadded exponent. RAT2STR reports its errors in lower case. The 40000-digit row
// exceeds the string limit of 32764 that the message quotes.
TEST_F(ConvertTest, NamesAsStrings) {
  expectOutcomes({
      {"FLO2STR", {"1.5"}, "\"1.5000000000000000E+0\""},
      {"FLO2STR", {"-0.0025"}, "\"-2.5000000000000000E-3\""},
      {"FIX2STR", {"-12"}, "\"-12\""},
      {"RAT2STR", {"3/4"}, "\"3/4\""},
      {"RAT2STR", {"5"}, "error: rat2str: Аргумент - не имеет тип RATIONAL"},
      {"RAT2STR", {"(3/4)"}, "error: rat2str: Аргумент - не атом"},
      {"RAT2STR", {"3/4", "1"}, "error: rat2str: Более одного аргумента"},
      {"FIX2STR", {"1.5"}, "error: FIX2STR: Аргумент - не имеет тип FIXED"},
      {"FLO2STR", {"1"}, "error: FLO2STR: Аргумент не имеет тип FLOAT"},
      {"FLO2STR", {"1.5", "2"}, "error: FLO2STR: Более одного аргумента"},
      {"FIX2STR", {std::string(40000, '1')}, "error: FIX2STR: длина строки превышает 32764 символа"},
  });
}

TEST_F(ConvertTest, RationalParts) {
  expectOutcomes({
      {"NUMERATOR", {"7"}, "7"},
      {"DENOMINATOR", {"7"}, "1"},
      {"NUMERATOR", {"-3/4"}, "-3"},
      {"DENOMINATOR", {"-3/4"}, "4"},
      {"NUMERATOR", {"1.5", "2"}, "error: У функции NUMERATOR более одного аргумента"},
      {"NUMERATOR", {"(1)"}, "error: Aргумент NUMERATOR - не атом"},
      {"NUMERATOR", {"1.5"}, "error: Aргумент NUMERATOR - не FIXED/RATIONAL"},
      {"DENOMINATOR", {"#C(1 2)"}, "error: Aргумент DENOMINATOR - не FIXED/RATIONAL"},
  });
  Ref seven = MakeAtom(m, u"7");
  // Tests identity: the numerator of an integer is the argument's own atom, not a copy.
  EXPECT_EQ(call("NUMERATOR", {"7"}), seven);
}

// The parts are pasted into the name unchecked: a list leaves its place blank, and a missing
// second argument becomes NIL. A FLOAT part is written in the same long form as FLO2STR uses.
TEST_F(ConvertTest, ComplexTakesAnyTwoAtoms) {
  expectOutcomes({
      {"COMPLEX", {"1", "2"}, "#C(1 2)"},
      {"COMPLEX", {"1.5", "2"}, "#C(1.5000000000000000E+0 2)"},
      {"COMPLEX", {"1/2", "-3"}, "#C(1/2 -3)"},
      {"COMPLEX", {"(1)", "2"}, "#C( 2)"},
      {"COMPLEX", {"1"}, "#C(1 NIL)"},
  });
  // Even with an imaginary 0, or with B, which is no number, the atom is still classed Complex;
  // nothing collapses to a real as it does in complex arithmetic.
  for (const char* part : {"0", "B"}) {
    Ref c = call("COMPLEX", {"1", part});
    // Stops the test before the cast below, which relies on the result being an atom.
    ASSERT_TRUE(c->isAtom());
    EXPECT_EQ(asAtom(c.get())->cls, Cls::Complex) << part;
  }
}

// Entry and exit lines can carry different names: RAT2STR enters as rat2str, and RAT2FLO leaves as
// RATIONAL. The whole trace is compared, including line breaks.
TEST_F(ConvertTest, DumpNames) {
  EXPECT_EQ(dumpOf(u"RAT2STR", "3/4"), "rat2str вход: A=(3/4)\nRAT2STR выход: Рез=\"3/4\"\n");
  EXPECT_EQ(dumpOf(u"RAT2FLO", "1/2"), "RAT2FLO вход: A=(1/2)\nRATIONAL выход: Рез=0.5\n");
  EXPECT_EQ(dumpOf(u"FLO2RAT", "0.5"), "FLO2RAT вход: A=(0.5)\nFLO2RAT выход: Рез=1/2\n");
}

}  // namespace
}  // namespace ql
