/*
 * Covers comparison of integers, rationals and floats, then MAX, MIN and the one-argument
 * predicates. Exact operands are compared exactly, while a FLOAT moves the work into doubles, and
 * many rows sit on the border between those two regimes. Operators given as symbols report errors
 * under internal names such as EQ_ or Lessp, so the expected messages don't repeat the name that
 * was called. Most checks are table rows; identity of a result and the three-way order of small
 * integers are tested separately.
 */
#include "numeric/numeric_call.h"

namespace ql {
namespace {

// The long values are shared by the conversion tests, which need numbers that are valid exactly
// but can't become a FLOAT.
struct CompareTest : NumericCall {
  // Names too long for a double conversion (300 characters or more).
  const std::string longFixed = "1" + std::string(300, '0');
  // Must stay declared after longFixed, because members are initialised in declaration order and
  // this one reads it. The result is a 302-digit numerator ending in 1, over 3.
  const std::string longRational = longFixed + "1/3";
};

// Evaluation stops at the first mismatch: 1, 2, X gives NIL without looking at X, while 1, 1, X
// reaches X and fails. /= and <> are the negation of =, not a test that the values are all
// distinct, so 1, 1, 2 gives T. A single argument is still checked, as the (1) row shows.
TEST_F(CompareTest, EqualityAgainstTheFirstArgument) {
  expectOutcomes({
      {"=", {"7"}, "T"},
      {"/=", {"7"}, "NIL"},
      {"=", {"1", "2", "X"}, "NIL"},
      {"=", {"1", "1", "X"}, "error: EQ_: Один из аргументов - не число"},
      {"=", {"1/2", "0.5"}, "T"},
      {"=", {"1", "1.0", "1"}, "T"},
      {"=", {"1", "1.0", "1.0"}, "T"},
      {"=", {"1/2", "1/2", "1"}, "NIL"},
      {"/=", {"1", "1.0", "1"}, "NIL"},
      {"<>", {"1", "1", "2"}, "T"},
      {"=", {"123456789012345678901234567890", "123456789012345678901234567890"}, "T"},
      {"=", {}, "error: EQ_: опущены аргументы"},
      {"/=", {"(1)"}, "error: NEQ_: Один из аргументов - не атом"},
  });
}

// Chains compare neighbours: 3/2 > 1.0 holds, then 1.0 > 1.2 fails, giving NIL. In the rows with
// 21-digit integers, both large values round to the same double, 1E+20, so after 1.0 the second
// step sees them as equal; after the exact 1 they still differ by one. Complex numbers have no
// order and are rejected as non-numbers.
TEST_F(CompareTest, Orderings) {
  expectOutcomes({
      {">", {"3", "2", "1"}, "T"},
      {"GREATERP", {"3", "3"}, "NIL"},
      {">=", {"3", "3", "2"}, "T"},
      {"<", {"1/3", "1/2", "1"}, "T"},
      {"<=", {"1", "1", "1/2"}, "NIL"},
      {">", {"3/2", "1", "0"}, "T"},
      {">", {"3/2", "1.0", "1.2"}, "NIL"},
      {"LESSP", {"-123456789012345678901234567890", "-5", "12345678901234567890123"}, "T"},
      {">", {"12345678901234567890123", "-123456789012345678901234567890", "999999999999999999"}, "NIL"},
      {">=", {"1000000000000000000", "1000000000000000000", "999999999999999999"}, "T"},
      // Once a FLOAT has taken part the next step compares in doubles too.
      {"<", {"1.0", "100000000000000000001", "100000000000000000002"}, "NIL"},
      {"<", {"1", "100000000000000000001", "100000000000000000002"}, "T"},
      {">", {"#C(1 2)", "1"}, "error: GREATERP: Один из аргументов - не число"},
      {"<", {}, "error: Lessp: опущены аргументы"},
      {">=", {"1", "(1)"}, "error: Greqp: Один из аргументов - не атом"},
      {"<=", {"1", "\"a\""}, "error: Leeqp: Один из аргументов - не число"},
  });
}

// Two short integers are compared as machine integers: each test against
// the three orders, then the neighbours of that path that keep the general
// one (a name too long to carry its value, a FLOAT, a constant).
TEST_F(CompareTest, TwoShortIntegers) {
  // The three texts are the answers for -2 against 1, 7 against 7 and 8 against 7, in that order.
  const struct {
    const char* name;
    const char *less, *equal, *greater;
  } tests[] = {{"=", "NIL", "T", "NIL"},  {"/=", "T", "NIL", "T"}, {"<", "T", "NIL", "NIL"},
               {">", "NIL", "NIL", "T"}, {"<=", "T", "T", "NIL"}, {">=", "NIL", "T", "T"}};
  for (const auto& t : tests) {
    EXPECT_EQ(run(t.name, {"-2", "1"}), t.less) << t.name;
    EXPECT_EQ(run(t.name, {"7", "7"}), t.equal) << t.name;
    EXPECT_EQ(run(t.name, {"8", "7"}), t.greater) << t.name;
  }
  // Has to run before the table below, whose last two rows need FIVE to exist as a constant
  // holding 5. The handler is called directly, and the temporary argument list lives until the
  // call ends.
  testing::handlerOf("CSETQ")(m, argList({"FIVE", "5"}).get());
  // The first two rows pair an 18-digit integer with a 19-digit one, so the operands fall on
  // different sides of the length limit and must still order correctly, with negative values too.
  expectOutcomes({
      {"<", {"999999999999999999", "1000000000000000000"}, "T"},
      {">", {"-1000000000000000000", "-999999999999999999"}, "NIL"},
      {"<", {"1", "1.5"}, "T"},
      {"=", {"2", "2.0"}, "T"},
      {"<", {"1", "A"}, "error: Lessp: Один из аргументов - не число"},
      // A constant's class word is not exactly FIXED.
      {"<", {"FIVE", "6"}, "error: Lessp: Один из аргументов - не число"},
      {"=", {"5", "FIVE"}, "error: EQ_: Один из аргументов - не число"},
  });
}

// The conversion messages name the side converted: GREATERP and LESSP
// spell the held side differently.
TEST_F(CompareTest, ConversionFailures) {
  // Both suffixes start with the colon, so a row only has to prepend the function name as that
  // message spells it.
  const std::string fixedMsg = ": переполнение при преобразование FIXED->FLOAT";
  const std::string ratMsg = ": переполнение при преобразование RATIONAL->FLOAT";
  // The c_str() pointers come from temporary strings, which live until the end of this whole
  // statement, so they stay valid during the call. Moving the rows into a named table would leave
  // them dangling. The 1.0 in each row is what forces the conversion; two exact operands would not
  // need one.
  expectOutcomes({
      {"<", {"1.0", longFixed}, ("error: Lessp" + fixedMsg).c_str()},
      {">", {longFixed, "1.0"}, ("error: GREATERP" + fixedMsg).c_str()},
      {">", {"1.0", longRational}, ("error: GREATERP" + ratMsg).c_str()},
      {">", {longRational, "1.0"}, ("error: GEATERP" + ratMsg).c_str()},
      {"<", {longRational, "1.0"}, ("error: LESSP" + ratMsg).c_str()},
      {">=", {longRational, "1.0"}, ("error: Greqp" + ratMsg).c_str()},
      {"=", {longRational, "1.0"}, ("error: EQ_" + ratMsg).c_str()},
      {"/=", {"1.0", longFixed}, ("error: NEQ_" + fixedMsg).c_str()},
      {"MAX", {longFixed, "1.0"}, "error: MAX: переполнение"},
  });
}

// A FLOAT among the arguments makes the result a FLOAT even when an exact one wins: MAX of 3 and
// 2.5 is 3.0. Arguments are checked from left to right, so #C(1 1) is reported before the list
// that follows it.
TEST_F(CompareTest, MaxAndMin) {
  expectOutcomes({
      {"MAX", {"1", "2.5"}, "2.5"},
      {"MAX", {"3", "2.5"}, "3.0"},
      {"MAX", {"1/2", "1"}, "1"},
      {"MIN", {"1/2", "1/3"}, "1/3"},
      {"MIN", {"2", "2.0"}, "2.0"},
      {"MAX", {"-5", "123456789012345678901234567890", "7"}, "123456789012345678901234567890"},
      {"MAX", {}, "error: MAX: опущены аргументы"},
      {"MIN", {"1", "(1)"}, "error: MIN: Один из аргументов - не атом"},
      {"MAX", {"#C(1 1)", "(1)"}, "error: MAX: Один из аргументов - не число"},
  });
  // An exact winner is the argument itself.
  Ref half = MakeAtom(m, u"1/2");
  // Compares addresses, not text: a newly built atom with the same name would fail here.
  EXPECT_EQ(call("MIN", {"1", "1/2", "3/4"}).get(), half.get());
}

// The signs of exact numbers are found without a double: the values with 400 zeros lie far beyond
// its range of about 1.8E+308 and still get an answer. For a FLOAT, ZEROP allows a tolerance, with
// 1E-301 counting as zero and 1E-299 not. ONEP accepts integers only, so 1.0 is an error and not
// NIL.
TEST_F(CompareTest, Predicates) {
  expectOutcomes({
      {"MINUSP", {"-1/2"}, "T"},
      {"MINUSP", {"0"}, "NIL"},
      {"MINUSP", {"-0.5"}, "T"},
      {"PLUSP", {"1/2"}, "T"},
      {"PLUSP", {"0.0"}, "NIL"},
      {"PLUSP", {"0"}, "NIL"},
      {"PLUSP", {"-1" + std::string(400, '0')}, "NIL"},
      {"PLUSP", {"1" + std::string(400, '0') + "/3"}, "T"},
      {"MINUSP", {"-1000000000000000000"}, "T"},
      {"PLUSP", {"1000000000000000000"}, "T"},
      {"ZEROP", {"-1000000000000000000"}, "NIL"},
      {"ONEP", {"1000000000000000000"}, "NIL"},
      {"ZEROP", {"0"}, "T"},
      {"ZEROP", {"0.0"}, "T"},
      {"ZEROP", {"1/2"}, "NIL"},
      {"ZEROP", {"1E-301"}, "T"},
      {"ZEROP", {"1E-299"}, "NIL"},
      {"ONEP", {"1"}, "T"},
      {"ONEP", {"-1"}, "NIL"},
      {"ZEROP", {"0", "1"}, "error: ZEROP: Более одного аргумента"},
      {"ZEROP", {"A"}, "error: ZEROP: Аргумент - не число"},
      {"MINUSP", {"#C(-1 1)"}, "error: MINUSP: Аргумент не число"},
      {"PLUSP", {"(1)"}, "error: PLUSP: Аргумент - не атом"},
      {"PLUSP", {}, "error: PLUSP: Опущен аргумент"},
      {"ONEP", {}, "error: ONEP: Опущен аргумент"},
      {"ONEP", {"1.0"}, "error: ONEP: Аргумент не число FIXED"},
  });
}

}  // namespace
}  // namespace ql
