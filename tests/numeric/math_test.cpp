/*
 * Checks the mathematical builtins by their printed results: absolute value, sign, truncation,
 * rounding, random numbers, roots, logarithms, exponentials, and hyperbolic and trigonometric
 * functions. Nearly all cases are rows for expectOutcomes, which calls a builtin by name and
 * compares the value or the error message letter for letter. The random number tests instead seed
 * the machine's sequence and check ranges and repetition. The last two tests cover COMPLEX atoms
 * with symbols for parts, and the dump lines.
 */
#include "numeric/math.h"

#include "numeric/numeric_call.h"

namespace ql {
namespace {

struct MathTest : NumericCall {};

// An integer of 300 digits: ABS must return it exactly, while SQR refuses it. Rows point into its
// characters through c_str(), so it has to outlive them and stay unchanged.
const std::string kLong = std::string(300, '7');

TEST_F(MathTest, AbsSignFix) {
  // FIX cuts towards zero, so -7/2 gives -3 where rounding down would give -4. A FLOAT argument
  // has to fit a signed 32-bit integer once cut: 2147483647.9 passes, 3.0E9 overflows. SIGN keeps
  // the kind of its argument, giving -1.0 for a FLOAT and -1 for a fraction.
  expectOutcomes({
      {"ABS", {"-5"}, "5"},
      {"ABS", {"-1/2"}, "1/2"},
      {"ABS", {"-2.5"}, "2.5"},
      {"ABS", {"#C(3 4)"}, "5.0"},
      {"ABS", {"-" + kLong}, kLong.c_str()},
      {"ABS", {"\"x\""}, "error: Aргумент ABS - не число"},
      {"ABS", {"(1)"}, "error: Aргумент ABS - не атом"},
      {"ABS", {"1", "2"}, "error: У функции ABS более одного аргумента"},
      {"ABS", {}, "error: Aргумент ABS - не число"},
      {"SIGN", {"-1/3"}, "-1"},
      {"SIGN", {"0"}, "0"},
      {"SIGN", {"1/2"}, "1"},
      {"SIGN", {"-2.5"}, "-1.0"},
      {"SIGN", {"0.0"}, "0.0"},
      {"SIGN", {"#C(1 1)"}, "error: Aргумент Sign - не число"},
      {"SIGN", {"(1)"}, "error: Aргумент Sign - не атом"},
      {"SIGN", {"1", "2"}, "error: У функции Sign более одного аргумента"},
      {"FIX", {"-2.7"}, "-2"},
      {"FIX", {"7/2"}, "3"},
      {"FIX", {"-7/2"}, "-3"},
      {"FIX", {"2147483647.9"}, "2147483647"},
      {"FIX", {"3.0E9"}, "error: FIX: переполнение"},
      {"FIX", {"#C(1 2)"}, "error: Aргумент FIX - не число"},
      {"FIX", {"(1)"}, "error: Aргумент FIX - не атом"},
      {"FIX", {"1", "2"}, "error: У функции Fix более одного аргумента"},
      {"FIX", {"1/" + kLong}, "error: FIX: недопустимое числовое значение"},
  });
  // Exact arguments that need no change come back as the same atom.
  Ref seven = MakeAtom(m, u"7");
  EXPECT_EQ(call("ABS", {"7"}), seven);
  EXPECT_EQ(call("FIX", {"7"}), seven);
}

TEST_F(MathTest, RoundHalvesToEven) {
  // The halves here are exact in binary, so they are true ties and go to the even neighbour: 0.125
  // gives 0.12 and 0.375 gives 0.38. FORMAT differs, sending 0.125 up to 0,13. Scaling 1.0E300 by
  // 20 places would pass the largest double, hence the overflow.
  expectOutcomes({
      {"ROUND", {"2.5", "0"}, "2.0"},
      {"ROUND", {"3.5", "0"}, "4.0"},
      {"ROUND", {"-2.5", "0"}, "-2.0"},
      {"ROUND", {"0.125", "2"}, "0.12"},
      {"ROUND", {"0.375", "2"}, "0.38"},
      {"ROUND", {"1234.5678", "2"}, "1234.57"},
      {"ROUND", {"2.5", "0.4"}, "2.0"},  // the count is read rounded
      {"ROUND", {"2"}, "error: У функции Round один аргумент"},
      {"ROUND", {}, "error: У функции Round один аргумент"},
      {"ROUND", {"2.5", "0", "1"}, "error: У функции Round более двух аргументов"},
      {"ROUND", {"(2.5)", "0"}, "error: Первый аргумент Round - не атом"},
      {"ROUND", {"2.5", "NIL"}, "error: Опущен второй аргумент Round"},
      {"ROUND", {"2.5", "(0)"}, "error: Второй аргумент Round - не атом"},
      {"ROUND", {"2", "0"}, "error: Первый аргумент Round должен иметь тип FLOAT"},
      {"ROUND", {"1/2", "0"}, "error: Первый аргумент Round должен иметь тип FLOAT"},
      {"ROUND", {"2.5", "-1"}, "error: Round: недопустимый аргумент"},
      {"ROUND", {"2.5", "40000"}, "error: Round: недопустимое числовое значение"},
      {"ROUND", {"1.0E300", "20"}, "error: Round: переполнение"},
  });
}

TEST_F(MathTest, RndStaysInRange) {
  // A fixed seed makes a failure repeatable.
  seedRnd(m, 7);
  for (int i = 0; i < 200; ++i) {
    // An error message in place of a number makes stod or stoi throw, which also fails the test.
    const double f = std::stod(run("RND", {"1.0"}));
    EXPECT_TRUE(f >= 0 && f < 1) << f;
    // An integer argument includes both ends, 0 to 10 here and -3 to 0 below, unlike a FLOAT one,
    // which leaves out its upper end.
    const int n = std::stoi(run("RND", {"10"}));
    EXPECT_TRUE(n >= 0 && n <= 10) << n;
    const int k = std::stoi(run("RND", {"-3"}));
    EXPECT_TRUE(k >= -3 && k <= 0) << k;
  }
  expectOutcomes({
      {"RND", {"0"}, "0"},
      {"RND", {"1/2"}, "error: Aргумент RND - не число"},
      {"RND", {"#C(1 1)"}, "error: Aргумент RND - не число"},
      {"RND", {}, "error: RND: опущены аргументы"},
      {"RND", {"1", "2"}, "error: RND: более одного аргумента"},
      {"RND", {"(1)"}, "error: Aргумент RND - не атом"},
      {"RND", {"99999999999"}, "error: RND: недопустимое числовое значение"},
  });
}

// One shared sequence: the same seed repeats it, values are single precision.
TEST_F(MathTest, RndSequenceFollowsItsSeed) {
  seedRnd(m, 42);
  const std::string first = run("RND", {"1.0"}), second = run("RND", {"1.0"});
  EXPECT_NE(first, second);
  // Two values have been drawn by now, so getting the first one again shows that seeding restarts
  // the sequence.
  seedRnd(m, 42);
  EXPECT_EQ(run("RND", {"1.0"}), first);
  for (int i = 0; i < 1000; ++i) {
    // Drawn directly, without printing in between. In single precision a value just under 1 could
    // round up to 1, so the upper bound is strict.
    const float r = drawRnd(m);
    ASSERT_TRUE(r >= 0 && r < 1);
  }
}

TEST_F(MathTest, SquareRootLogarithmExponential) {
  // The logarithm of a negative number has that of its absolute value as real part and pi as
  // imaginary part. A FLOAT as near zero as -1.0E-16 counts as zero, but the fraction -1/10^21,
  // smaller still, gets its logarithm of about -48.35. SQR drops a negligible imaginary part, so
  // #C(4 1E-16) gives a plain 2.0. EXP accepts arguments up to 300 and refuses 301, while -1000
  // gives 0.0.
  expectOutcomes({
      {"SQR", {"4"}, "2.0"},
      {"SQR", {"2"}, "1.4142135623731"},
      {"SQR", {"1/4"}, "0.5"},
      {"SQR", {"-4"}, "#C(0.0 2.0)"},
      {"SQR", {"-2.25"}, "#C(0.0 1.5)"},
      {"SQR", {"-1/4"}, "#C(0.0 0.5)"},
      {"SQR", {"#C(3 4)"}, "#C(2.0 1.0)"},
      {"SQR", {"#C(-4 0)"}, "#C(0.0 2.0)"},
      {"SQR", {"#C(4 1E-16)"}, "2.0"},
      {"SQR", {kLong}, "error: SQR: недопустимое числовое значение"},
      {"SQR", {"#C(1E200 1E200)"}, "error: SQR: переполнение"},
      {"LOG", {"1"}, "0.0"},
      {"LOG", {"10"}, "2.30258509299405"},
      {"LOG", {"-1"}, "#C(0.0 3.14159265358979)"},
      {"LOG", {"-0.5"}, "#C(-0.693147180559945 3.14159265358979)"},
      {"LOG", {"-1/1000000000000000000000"}, "#C(-48.354286952875 3.14159265358979)"},
      {"LOG", {"0"}, "error: LOG: Попытка вычислить логарифм нуля"},
      {"LOG", {"0.0"}, "error: LOG: Попытка вычислить логарифм нуля"},
      {"LOG", {"-1.0E-16"}, "error: LOG: Попытка вычислить логарифм нуля"},
      {"LOG", {"#C(1 1)"}, "#C(0.346573590279973 0.785398163397448)"},
      {"LOG", {"#C(0 1)"}, "#C(0.0 1.5707963267949)"},
      {"LOG", {"#C(0.0 0.0)"}, "error: LOG: Попытка вычислить логарифм нуля"},
      {"LOG", {}, "error: У функции LOG опущен аргумент"},
      {"LOG", {"1", "2"}, "error: У функции LOG более одного аргумента"},
      {"EXP", {"0"}, "1.0"},
      {"EXP", {"300"}, "1.94242639524126E+130"},
      {"EXP", {"301"}, "error: Переполнение при вычислении EXP"},
      {"EXP", {"-1000"}, "0.0"},
      {"EXP", {"#C(0 1)"}, "#C(0.54030230586814 0.841470984807897)"},
      {"EXP", {"#C(301 0)"}, "error: Переполнение при вычислении EXP"},
      {"EXP", {"\"1\""}, "error: Aргумент EXP - не число"},
      {"EXP", {"(1)"}, "error: Aргумент EXP - не атом"},
  });
}

TEST_F(MathTest, Hyperbolic) {
  // The limit of 300 holds for both signs, because the function grows either way; for a COMPLEX
  // argument it is the real part that trips it. The message then spells the name Ch or Sh, not CH
  // or SH. The value of CH at 300 is half that of EXP at 300.
  expectOutcomes({
      {"CH", {"0"}, "1.0"},
      {"CH", {"1"}, "1.54308063481524"},
      {"CH", {"301"}, "error: Переполнение при вычислении CH"},
      {"CH", {"-301"}, "error: Переполнение при вычислении CH"},
      {"CH", {"300"}, "9.71213197620628E+129"},
      {"CH", {"#C(0 1)"}, "#C(0.54030230586814 0)"},
      {"CH", {"#C(301 1)"}, "error: Переполнение при вычислении Ch"},
      {"SH", {"0"}, "0.0"},
      {"SH", {"1"}, "1.1752011936438"},
      {"SH", {"-301"}, "error: Переполнение при вычислении SH"},
      {"SH", {"#C(0 1)"}, "#C(0 0.841470984807897)"},
      {"SH", {"#C(-301 1)"}, "error: Переполнение при вычислении Sh"},
      {"SH", {"1", "2"}, "error: У функции SH более одного аргумента"},
  });
}

TEST_F(MathTest, Trigonometry) {
  // For complex arguments SIN and COS grow with the imaginary part, so 1000 there overflows. ATN
  // has no value at i and -i. ACS is pi/2 minus ASN: for #C(1 1) that is 1.5708 - 0.6662 = 0.9046,
  // with the imaginary part changing sign. A real argument beyond 1 in absolute value is an error
  // for ASN and ACS, not a complex result.
  expectOutcomes({
      {"SIN", {"0"}, "0.0"},
      {"SIN", {"1"}, "0.841470984807897"},
      {"SIN", {"#C(0 1)"}, "#C(0 1.1752011936438)"},
      {"SIN", {"#C(1 1)"}, "#C(1.29845758141598 0.634963914784736)"},
      {"SIN", {"#C(1 1000)"}, "error: SIN: переполнение"},
      {"COS", {"0"}, "1.0"},
      {"COS", {"#C(1 1)"}, "#C(0.833730025131149 -0.988897705762865)"},
      {"ATN", {"1"}, "0.785398163397448"},
      {"ATN", {"1/2"}, "0.463647609000806"},
      {"ATN", {"#C(1 1)"}, "#C(1.01722196789785 0.402359478108525)"},
      {"ATN", {"#C(0 1)"}, "error: ATN: недопустимый аргумент"},
      {"ATN", {"#C(0 -1)"}, "error: ATN: недопустимый аргумент"},
      {"ASN", {"1"}, "1.5707963267949"},
      {"ASN", {"-1"}, "-1.5707963267949"},
      {"ASN", {"0.5"}, "0.523598775598299"},
      {"ASN", {"0"}, "0.0"},
      {"ASN", {"2"}, "error: Модуль аргумента ASN превышает 1"},
      {"ASN", {"-1.5"}, "error: Модуль аргумента ASN превышает 1"},
      {"ASN", {"#C(0 1)"}, "#C(0.0 0.881373587019543)"},
      {"ASN", {"#C(1 1)"}, "#C(0.666239432492515 1.06127506190504)"},
      {"ACS", {"0"}, "1.5707963267949"},
      {"ACS", {"1"}, "0.0"},
      {"ACS", {"-1"}, "3.14159265358979"},
      {"ACS", {"0.5"}, "1.0471975511966"},
      {"ACS", {"-0.5"}, "2.09439510239319"},
      {"ACS", {"1.5"}, "error: Модуль аргумента ACS превышает 1"},
      {"ACS", {"#C(1 1)"}, "#C(0.904556894302381 -1.06127506190504)"},
      {"ACS", {"#C(0 1)"}, "#C(1.5707963267949 -0.881373587019543)"},
      {"ACS", {"\"x\""}, "error: Aргумент ACS - не число"},
      {"ACS", {"(1)"}, "error: Aргумент ACS - не атом"},
      {"ACS", {"1", "2"}, "error: У функции ACS более одного аргумента"},
  });
}

// A COMPLEX atom made of parts that are no numbers is not a number.
TEST_F(MathTest, ComplexOfSymbolsIsNoNumber) {
  expectOutcomes({
      {"COMPLEX", {"A", "B"}, "#C(A B)"},
      {"SIN", {"#C(A B)"}, "error: Aргумент SIN - не число"},
  });
}

TEST_F(MathTest, DumpNames) {
  // Entry and exit lines are matched letter for letter, so each spelling of a name is fixed
  // separately. The ABS row shows that a refused argument still produces both lines.
  const struct {
    const char16_t* name;
    const char* args;
    const char* lines;
  } cases[] = {
      {u"SIGN", "-2", "Sing вход: A=(-2)\nSIGN выход: Рез=-1\n"},
      {u"ROUND", "2.5 0", "Round вход: A=(2.5 0)\nRound выход: Рез=2.0\n"},
      {u"SQR", "4", "SQR вход: A=(4)\nSQR выход: Рез=2.0\n"},
      {u"ABS", "A", "ABS вход: A=(A)\nABS выход: Рез=ERRSTATE\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(dumpOf(c.name, c.args), c.lines) << toUtf8(c.name);
}

}  // namespace
}  // namespace ql
