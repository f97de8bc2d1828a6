/*
 * Tables pin down the functions on 32-bit &H values: logical folds, shifts in both directions, and
 * conversion to and from integers. A row gives a function name, its argument texts and the exact
 * text expected back, either a printed value or "error: " followed by a message. Because messages
 * are matched as text, even small differences in wording between functions are part of the
 * contract. The rows build on one number model: results print in upper case without leading zeros,
 * and the top bit acts as a sign in right shifts and in BIT2FIX.
 */
#include "numeric/numeric_call.h"

namespace ql {
namespace {

struct BitsTest : NumericCall {};

// A fold runs over however many arguments are given: &H80000000, &H1 and &H10 combine to
// &H80000011, and a lone &HFFFFFFFF comes back unchanged. An empty call yields no neutral element
// such as &H0; it reports the same error as a wrong operand. LOGOR and LOGAND word that error
// differently, by one dash.
TEST_F(BitsTest, LogicalFolds) {
  expectOutcomes({
      {"LOGOR", {"&H0F", "&HF0"}, "&HFF"},
      {"LOGOR", {"&H00ff"}, "&HFF"},
      {"LOGAND", {"&HFF", "&H0F"}, "&HF"},
      {"LOGXOR", {"&HFF", "&HFF"}, "&H0"},
      {"LOGAND", {"&HFFFFFFFF"}, "&HFFFFFFFF"},
      {"LOGOR", {"&H80000000", "&H1", "&H10"}, "&H80000011"},
      {"LOGXOR", {"&HFFFFFFFF", "&H1"}, "&HFFFFFFFE"},
      // Four digits read unsigned: only the low half is set.
      {"LOGAND", {"&HFFFF", "&HFFFFFFFF"}, "&HFFFF"},
      {"LOGOR", {"&H1", "5"}, "error: LOGOR: Один из аргументов - не битовое выражение"},
      {"LOGAND", {"&H1", "A"}, "error: LOGAND: Один из аргументов не битовое выражение"},
      {"LOGXOR", {"(&H1)"}, "error: LOGXOR: Один из аргументов - не атом"},
      {"LOGOR", {}, "error: LOGOR: Один из аргументов - не битовое выражение"},
  });
}

// A negative count reverses the direction, so LEFTSHIFT by -4 must equal RIGHTSHIFT by 4. Right
// shifts copy the sign bit: &H80000000 by 4 gives &HF8000000, while &H10 by 4 gives &H1. Counts of
// 32 and above need their own handling because C++ leaves such shifts of a 32-bit value undefined;
// here they leave &H0, or &HFFFFFFFF when a negative value goes right. A third argument is
// ignored.
TEST_F(BitsTest, Shifts) {
  expectOutcomes({
      {"LEFTSHIFT", {"&H1", "4"}, "&H10"},
      {"LEFTSHIFT", {"&H80000000", "1"}, "&H0"},
      {"LEFTSHIFT", {"&H1", "32"}, "&H0"},
      {"LEFTSHIFT", {"&H1", "31"}, "&H80000000"},
      {"LEFTSHIFT", {"&HF0", "-4"}, "&HF"},
      {"LEFTSHIFT", {"&H80000000", "-4"}, "&HF8000000"},
      {"LEFTSHIFT", {"&H12", "0"}, "&H12"},
      {"LEFTSHIFT", {"&H1", "1", "99"}, "&H2"},
      {"RIGHTSHIFT", {"&H80000000", "4"}, "&HF8000000"},
      {"RIGHTSHIFT", {"&H10", "4"}, "&H1"},
      {"RIGHTSHIFT", {"&H1", "-4"}, "&H10"},
      {"RIGHTSHIFT", {"&HFFFFFFFF", "40"}, "&HFFFFFFFF"},
      {"RIGHTSHIFT", {"&H7FFFFFFF", "40"}, "&H0"},
      // Counts of any length act as 32.
      {"RIGHTSHIFT", {"&H80000000", "99999999999999999999"}, "&HFFFFFFFF"},
      {"LEFTSHIFT", {"&H1", "-99999999999999999999"}, "&H0"},
  });
}

// The first argument is tested for being an atom and then a bit value; after that the second is
// tested for presence, for being an atom and for being an integer. An empty call therefore fails
// on the first argument, with the bit-value message and not one about a missing argument.
TEST_F(BitsTest, ShiftChecksInOrder) {
  expectOutcomes({
      {"LEFTSHIFT", {"(&H1)", "1"}, "error: LEFTSHIFT: Первый аргумент - не атом"},
      {"LEFTSHIFT", {"1", "1"}, "error: LEFTSHIFT: Первый аргумент - не битовое выражение"},
      {"LEFTSHIFT", {"&H1"}, "error: LEFTSHIFT: Опущен второй аргумент"},
      {"LEFTSHIFT", {"&H1", "(1)"}, "error: LEFTSHIFT: Второй аргумент - не атом"},
      {"LEFTSHIFT", {"&H1", "1.0"}, "error: LEFTSHIFT: Второй аргумент - не целое число"},
      {"RIGHTSHIFT", {"A", "1"}, "error: RIGHTSHIFT: Первый аргумент - не битовое выражение"},
      {"RIGHTSHIFT", {"&H1", "&H1"}, "error: RIGHTSHIFT: Второй аргумент - не целое число"},
      {"RIGHTSHIFT", {}, "error: RIGHTSHIFT: Первый аргумент - не битовое выражение"},
  });
}

// Negative integers map to two's complement, so -1 becomes &HFFFFFFFF and back. The ranges differ
// at the low end: FIX2BIT stops at -2147483647, while BIT2FIX turns &H80000000 into -2147483648. A
// 20-digit integer is out of range, but one of 300 digits gets a different message. The space that
// ends the BITS message is part of the expected text.
TEST_F(BitsTest, Conversions) {
  expectOutcomes({
      {"FIX2BIT", {"-1"}, "&HFFFFFFFF"},
      {"FIX2BIT", {"2147483647"}, "&H7FFFFFFF"},
      {"FIX2BIT", {"-2147483647"}, "&H80000001"},
      {"FIX2BIT", {"0"}, "&H0"},
      {"FIX2BIT", {"255"}, "&HFF"},
      {"FIX2BIT", {"-2147483648"}, "error: FIX2BIT: Значение аргумента за пределами допустимого диапазона"},
      {"FIX2BIT",
       {"99999999999999999999"},
       "error: FIX2BIT: Значение аргумента за пределами допустимого диапазона"},
      {"FIX2BIT", {std::string(300, '1')}, "error: FIX2BIT: недопустимое числовое значение"},
      {"FIX2BIT", {"(1)"}, "error: FIX2BIT: Аргумент - не атом"},
      {"FIX2BIT", {"1.0"}, "error: FIX2BIT: Аргумент - не имеет тип FIXED"},
      {"FIX2BIT", {"1", "2"}, "error: FIX2BIT: Более одного аргумента"},
      {"BIT2FIX", {"&HFFFFFFFF"}, "-1"},
      {"BIT2FIX", {"&H80000000"}, "-2147483648"},
      {"BIT2FIX", {"&H7FFFFFFF"}, "2147483647"},
      {"BIT2FIX", {"&Hff"}, "255"},
      {"BIT2FIX", {"&HFFFF"}, "65535"},
      {"BIT2FIX", {"(&H1)"}, "error: BIT2FIX: Аргумент - не атом"},
      {"BIT2FIX", {"1"}, "error: BIT2FIX: Аргумент должен иметь тип BITS "},
      {"BIT2FIX", {"&H1", "&H2"}, "error: BIT2FIX: Более одного аргумента"},
  });
}

}  // namespace
}  // namespace ql
