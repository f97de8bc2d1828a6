/*
 * Checks raising to a power through the builtin's names EXPT and ^, comparing printed results and
 * error messages. Integer and fraction powers must come out exact, while a FLOAT or a fractional
 * exponent moves the work to doubles and a COMPLEX argument to complex arithmetic. Further cases
 * cover the digit cap, the time limit and the order of the argument checks. Most go through
 * expectOutcomes; a few keep the returned Ref to look at the atom itself.
 */
#include <chrono>

#include "numeric/numeric_call.h"

namespace ql {
namespace {

struct ExptTest : NumericCall {};

TEST_F(ExptTest, ExactPowers) {
  expectOutcomes({
      {"EXPT", {"2", "10"}, "1024"},
      {"^", {"-2", "3"}, "-8"},
      {"EXPT", {"7", "0"}, "1"},
      {"EXPT", {"-7", "0"}, "1"},
      {"EXPT", {"0", "5"}, "0"},
      {"EXPT", {"2", "100"}, "1267650600228229401496703205376"},
      {"EXPT", {"-10", "21"}, "-1000000000000000000000"},
      {"EXPT", {"2/3", "2"}, "4/9"},
      {"EXPT", {"2/3", "-2"}, "9/4"},
      {"EXPT", {"-2/3", "-3"}, "-27/8"},
      {"EXPT", {"-2/3", "3"}, "-8/27"},
      {"EXPT", {"2/3", "0"}, "1"},
      {"EXPT", {"0", "0"}, "error: EXPT: Попытка возведения нуля в нулевую степень"},
      {"EXPT", {"2", "-1"}, "error: EXPT: Попытка возведения числа FIXED в отрицательную степень"},
      {"EXPT", {"-2", "-3"}, "error: EXPT: Попытка возведения числа FIXED в отрицательную степень"},
      {"EXPT", {"-3", "5"}, "-243"},
      {"EXPT", {"-999999999999999999", "2"}, "999999999999999998000000000000000001"},
      {"EXPT", {"123456789012345678901", "3"}, "1881676372353657772535990485684393532449643155190439821666701"},
  });
  // A power made on the values is the atom the same number is everywhere.
  Ref e18 = call("EXPT", {"10", "18"});
  // Pointers are compared here, not printed text: a computed power has to be the very atom that
  // MakeAtom gives for the same digits.
  EXPECT_EQ(e18.get(), MakeAtom(m, u"1000000000000000000"));
  EXPECT_EQ(asAtom(e18.get())->numCache, NumCache::Big);
  EXPECT_EQ(call("EXPT", {"10", "17"}).get(), MakeAtom(m, u"100000000000000000"));
  Ref r = call("EXPT", {"3", "1000"});
  const std::string digits = outcome(r);
  // 1000 times log10(3) is about 477.12, which makes 478 digits; the first and last digits then
  // stand in for the whole number.
  EXPECT_EQ(digits.size(), 478u);
  EXPECT_EQ(digits.substr(0, 6), "132207");
  EXPECT_EQ(digits.substr(digits.size() - 4), "0001");
}

// Powers of 0 and of ±1 need no work; a power beyond the 10,000,000-digit cap
// is refused before any is done.
TEST_F(ExptTest, HugeExponents) {
  // The cap is on digits of the result, not on the exponent: 10 to the 10,000,000th already has
  // 10,000,001 digits and is refused, while 1 and -1 take exponents of any size shown here, with
  // the exponent's parity setting the sign.
  expectOutcomes({
      {"EXPT", {"1", "1000000000000000"}, "1"},
      {"EXPT", {"-1", "1000000000000001"}, "-1"},
      {"EXPT", {"-1", "1000000000000000000000000000000"}, "1"},
      {"EXPT", {"0", "1000000000000000"}, "0"},
      {"EXPT", {"10", "1000000000"}, "error: EXPT: переполнение"},
      {"EXPT", {"1/2", "100000000"}, "error: EXPT: переполнение"},
      {"EXPT", {"2", "1" + std::string(400, '0')}, "error: EXPT: переполнение"},
      {"EXPT", {"-10", "10000000"}, "error: EXPT: переполнение"},
      {"EXPT", {"2", "33219281"}, "error: EXPT: переполнение"},  // 10,000,001 digits
  });
  // The longest power of 2 under the cap: 10,000,000 digits.
  Ref longest = call("EXPT", {"2", "33219280"});
  ASSERT_EQ(asAtom(longest.get())->numCache, NumCache::Big);
  // 2 to the nth takes n + 1 bits, so 33219280 gives 33219281; counting bits avoids printing ten
  // million digits.
  EXPECT_EQ(mpz_sizeinbase(asAtom(longest.get())->num.big->v, 2), 33219281u);
}

TEST_F(ExptTest, PollsTheBreakFlag) {
  m.timeLimited = true;
  // The deadline has passed before the call starts, so the result must be brkState. The
  // denominator, 3 to the 1,000,000th, has about 477,000 digits, well under the cap, so an
  // overflow refusal can't hide the break.
  m.deadline = std::chrono::steady_clock::now();
  EXPECT_EQ(call("EXPT", {"2/3", "1000000"}).get(), m.brkState);
}

TEST_F(ExptTest, DoublePowers) {
  // A negative base needs a whole exponent: -2.0 to the 3rd is -8.0, but -8 to 1/3 is refused.
  // Results too large are errors, whereas one too small, such as -10.0 to the -400th, becomes 0.0.
  expectOutcomes({
      {"EXPT", {"4", "1/2"}, "2.0"},
      {"EXPT", {"4", "0.5"}, "2.0"},
      {"EXPT", {"2.0", "3"}, "8.0"},
      {"EXPT", {"-2.0", "3"}, "-8.0"},
      {"EXPT", {"-2.0", "-2"}, "0.25"},
      {"EXPT", {"-2.0", "0"}, "1.0"},
      {"EXPT", {"1/3", "1.0"}, "0.333333333333333"},
      {"EXPT", {"0.0", "2"}, "0.0"},
      {"EXPT", {"0.0", "-1"}, "error: EXPT: Попытка возведения нуля в отрицательную степень"},
      {"EXPT", {"0.0", "0.0"}, "error: EXPT: Попытка возведения нуля в нулевую степень"},
      {"EXPT", {"-8", "1/3"}, "error: EXPT: Попытка возведения отрицательного числа в вещественную степень"},
      {"EXPT", {"-2", "0.5"}, "error: EXPT: Попытка возведения отрицательного числа в вещественную степень"},
      {"EXPT", {"10.0", "400"}, "error: EXPT: переполнение"},
      {"EXPT", {"-10.0", "401"}, "error: EXPT: переполнение"},
      {"EXPT", {"-10.0", "-400"}, "0.0"},
  });
}

TEST_F(ExptTest, ComplexPowers) {
  const std::string i2 = run("EXPT", {"#C(0 1)", "2"});
  // The square of i carries a tiny rounding remainder in its imaginary part. The real part is
  // therefore matched as the first eight characters, and the two after it must not begin a plain
  // "0." number.
  EXPECT_EQ(i2.substr(0, 8), "#C(-1.0 ") << i2;
  EXPECT_NE(i2.substr(8, 2), "0.") << i2;
  expectOutcomes({
      {"EXPT", {"2", "#C(0 1)"}, "#C(0.769238901363972 0.638961276313635)"},
      {"EXPT", {"#C(1 0)", "2"}, "#C(1.0 0.0)"},
      {"EXPT", {"#C(0 0)", "2"}, "error: EXPT: переполнение"},
      {"EXPT", {"#C(1E300 1)", "2.0"}, "error: EXPT: переполнение"},
  });
}

TEST_F(ExptTest, ArgumentChecks) {
  // Enters a COMPLEX atom whose parts are symbols, for the row that expects such an atom to be
  // refused as no number.
  m.objList.add(u"#C(A B)", Cls::Complex);
  expectOutcomes({
      {"EXPT", {}, "error: EXPT: Первый аргумент - Nil"},
      {"EXPT", {"(1)", "2"}, "error: EXPT: Первый аргумент - не атом"},
      {"EXPT", {"\"abc\"", "2"}, "error: EXPT: Первый аргумент - не число"},
      {"EXPT", {"NIL", "2"}, "error: EXPT: Первый аргумент - не число"},
      {"EXPT", {"#C(A B)", "2"}, "error: EXPT: Первый аргумент - не число"},
      {"EXPT", {"2"}, "error: EXPT: Опущен второй аргумент"},
      {"EXPT", {"2", "(1)"}, "error: EXPT: Второй аргумент - не атом"},
      {"EXPT", {"2", "&H1"}, "error: EXPT: Второй аргумент - не число"},
      {"EXPT", {"2", "3", "4"}, "error: EXPT: Более двух аргументов"},
  });
}

}  // namespace
}  // namespace ql
