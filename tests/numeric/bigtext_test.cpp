/*
 * Checks integer and fraction arithmetic done on decimal texts. The functions return a BigStatus
 * and write their result through an output argument; those that divide also raise a flag for zero.
 * Most tests are tables run through expectResults and compare exact text, since leading zeros and
 * signs are part of what callers see. Division is also compared with a simple digit-by-digit model
 * on random numbers, and very long numbers are checked by undoing the operation. The last groups
 * cover shared operands, refused texts, kept values and size limits.
 */
#include "numeric/bigtext.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace ql {
namespace {

using BinaryOp = BigStatus (*)(TextView, TextView, Text&);

// Operands and the exact text expected, so "007" and "7" are different results here.
struct BinaryCase {
  const char* a;
  const char* b;
  const char* expected;
};

// Runs each case through `op` and compares the text it gives.
void expectResults(BinaryOp op, std::initializer_list<BinaryCase> cases) {
  for (const BinaryCase& c : cases) {
    // No case expects this text, so an operation that reports Ok without writing its result fails.
    Text out = u"untouched";
    EXPECT_EQ(op(ascii(c.a), ascii(c.b), out), BigStatus::Ok) << c.a << " , " << c.b;
    EXPECT_EQ(toUtf8(out), c.expected) << c.a << " , " << c.b;
  }
}

// A blank is the space character alone; a tab stays and is later refused as a digit.
TEST(BigText, NoBlanksDropsOnlyBlanks) {
  EXPECT_EQ(NoBlanks(u" 1 2\t3 "), u"12\t3");
  EXPECT_EQ(NoBlanks(u"   "), u"");
}

// Whatever the operands look like, a sum has no plus sign, no blanks, no leading zeros and no
// "-0". Blanks may stand even inside a number or after its sign: " 1 2 " plus "- 3" is 12 - 3 = 9.
// An empty text counts as zero.
TEST(BigText, AddIsCanonical) {
  expectResults(BigAdd, {
                            {"999", "1", "1000"},
                            {"-5", "3", "-2"},
                            {"-5", "5", "0"},
                            {"+007", "0", "7"},
                            {"-007", "0", "-7"},
                            {"-0", "0", "0"},
                            {"-+5", "0", "5"},  // "-" then "+" reads as positive
                            {" 1 2 ", "- 3", "9"},
                            {"", "", "0"},
                            {"999999999999999999", "999999999999999999", "1999999999999999998"},
                            {"-99999999999999999999", "1", "-99999999999999999998"},
                            {"12345678901234567890", "-12345678901234567890", "0"},
                            // long operands with blanks and leading zeros
                            {"1 0000000000 0000000000", "0 1", "100000000000000000001"},
                        });
}

// Zero depends on the values and not on the texts: "7" less "07" is "0".
TEST(BigText, SubIsCanonical) {
  expectResults(BigSub, {
                            {"3", "5", "-2"},
                            {"-3", "-5", "2"},
                            {"5", "-3", "8"},
                            {"7", "07", "0"},
                            {"-012", "0", "-12"},
                            {"100000000000000000000", "1", "99999999999999999999"},
                            {"1", "100000000000000000000", "-99999999999999999999"},
                        });
}

// Long sums and differences, worked on the digits: carries and borrows
// across runs of eight, operands of different lengths and signs, zeros.
TEST(BigText, LongSumsAndDifferencesAreCanonical) {
  // Adding 1 to 26 nines carries through the whole number and makes it one digit longer, whichever
  // operand comes first. The pair around 18446744073709551616 lies at 2^64, just past what an
  // unsigned 64-bit integer holds.
  expectResults(BigAdd, {
                            {"99999999999999999999999999", "1", "100000000000000000000000000"},
                            {"1", "99999999999999999999999999", "100000000000000000000000000"},
                            {"-123456789012345678901234567890", "123456789012345678901234567891", "1"},
                            {"123456789012345678901234567890", "-123456789012345678901234567891", "-1"},
                            {"000099999999999999999999", "-0", "99999999999999999999"},
                            {"-9999999999999999999999", "-9999999999999999999999", "-19999999999999999999998"},
                            {"18446744073709551616", "-18446744073709551617", "-1"},
                        });
  // Neighbours of 37 digits leave just "1", so the zeros left in front by the borrow must be
  // removed.
  expectResults(BigSub, {
                            {"100000000000000000000000000", "1", "99999999999999999999999999"},
                            {"1", "100000000000000000000000000", "-99999999999999999999999999"},
                            {"-55555555555555555555", "-55555555555555555555", "0"},
                            {"3000000000000000000000000000000000000", "2999999999999999999999999999999999999", "1"},
                            {"12345678901234567890123456789012", "-98765432109876543210",
                             "12345678901333333322233333332222"},
                        });
}

// The shortcut looks for exactly "1" and hands back the other text as it stands, so "007" keeps
// its zeros and "+7 " its sign and blank. "01" has the same value but is not that text, so it is
// multiplied and gives a canonical "7".
TEST(BigText, MulReturnsTheOtherOperandOfAnExactOne) {
  expectResults(BigMul, {
                            {"-12", "34", "-408"},
                            {"00 12345678901 234567890", "-1 0", "-123456789012345678900"},
                            {"1", "007", "007"},
                            {"+7 ", "1", "+7 "},
                            {"01", "007", "7"},
                            {"0", "-5", "0"},
                            {"-0", "5", "0"},
                            {"00", "-5", "0"},
                            {"-1", "-1", "1"},
                            {"123456789", "987654321", "121932631112635269"},
                            {"-10000000000", "10000000000", "-100000000000000000000"},
                        });
}

// A long operand times one of at most nine digits: carries into new digits,
// signs, leading zeros and blanks, either operand first.
TEST(BigText, LongTimesShortIsCanonical) {
  // The first product is (10^20 - 1)(10^9 - 1) = 10^29 - 10^20 - 10^9 + 1, with the largest short
  // factor and a carry at every digit. The second row swaps the operands and must give the same.
  expectResults(BigMul, {
                            {"99999999999999999999", "999999999", "99999999899999999999000000001"},
                            {"999999999", "99999999999999999999", "99999999899999999999000000001"},
                            {"-12345678901234567890123", "7", "-86419752308641975230861"},
                            {"000012345678901234567890", "-25", "-308641972530864197250"},
                            {"1 2345678 90123456789 0", "3", "37037036703703703670"},
                            {"100000000000000000000000000000001", "100000000",
                             "10000000000000000000000000000000100000000"},
                            {"271828182", "31415926535897932384626", "8539734196098692697671810329932"},
                            {"98765432109876543210987654321098765", "123456789",
                             "12193263112482853211248285321124828478765585"},
                        });
}

// Blanks and leading zeros do not count, but a minus sign does even before zero: "-0" is below
// "0". A sign with no digits equals zero.
TEST(BigText, CmpComparesTexts) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"-0", "0", -1}, {"007", "7", 0},   {"", "0", 0},     {"-5", "-3", -1},  {"-", "0", 0},
      {"+", "0", 0},   {"  ", "0", 0},    {"12", "9", 1},   {"-12", "-9", -1}, {"1 0", "10", 0},
      {"abc", "abc", 0},
      {"+5", "5", -1},  // only "-" is a sign; "+" compares below "0"
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BigCmp(ascii(c.a), ascii(c.b)), c.order) << c.a << " , " << c.b;
    // Swapping the operands must turn the order round, so each row checks both sides.
    EXPECT_EQ(BigCmp(ascii(c.b), ascii(c.a)), -c.order) << c.b << " , " << c.a;
  }
}

// The remainder is the text that long division leaves, zeros included. For 3001 by 3, the chunk
// "3" equals the divisor and leaves nothing; the digits 0, 0 and 1 then join without reaching 3,
// which gives 1000 and "001". A dividend smaller than the divisor comes back as it was written.
// Callers that need a plain number must normalise the remainder.
TEST(BigText, DivModTruncatesAndKeepsTheLongDivisionRemainder) {
  struct Case {
    const char* a;
    const char* b;
    const char* q;
    const char* r;
  } cases[] = {
      {"100", "7", "14", "2"},
      {"2", "7", "0", "2"},
      {"-2", "7", "0", "-2"},
      {"0", "-5", "0", "-0"},
      {"-0", "5", "0", "-0"},
      {"007", "-10", "0", "-007"},
      {"-3001", "3", "-1000", "-001"},
      {"3001", "3", "1000", "001"},
      {"6000", "3", "2000", "0000"},  // subtracted down to "0", then three digits
      {"3000", "3", "1000", "000"},   // an equal chunk leaves nothing
      {"-6", "3", "-2", "0"},
      {"7", "-2", "-3", "-1"},
      {"-7", "2", "-3", "-1"},
      {"-7", "-2", "3", "1"},
      {"-7", "7", "-1", "0"},
      {"0010", "3", "3", "1"},
      {"100000000000000000000", "3", "33333333333333333333", "1"},
      {"-100000000000000000002", "50000000000000000001", "-2", "0"},
  };
  for (const Case& c : cases) {
    Text q, r;
    // An ordinary division must leave this at 0.
    int flag = 0;
    EXPECT_EQ(BigDivMod(ascii(c.a), ascii(c.b), q, r, flag), BigStatus::Ok);
    EXPECT_EQ(toUtf8(q), c.q) << c.a << " / " << c.b;
    EXPECT_EQ(toUtf8(r), c.r) << c.a << " / " << c.b;
    EXPECT_EQ(flag, 0);
  }
}

// A zero divisor is not an error status: the call returns Ok with "0" results, and the flag alone
// tells. A caller that checks just the status would take the zeros for an answer.
TEST(BigText, ZeroDivisorAndZeroGcdOperandOnlySetTheFlag) {
  for (const char16_t* zero : {u"0", u"-0", u"", u" ", u"000", u"+"}) {
    Text q, r, g;
    int flag = 0;
    EXPECT_EQ(BigDivMod(u"5", zero, q, r, flag), BigStatus::Ok);
    EXPECT_EQ(q, u"0");
    EXPECT_EQ(r, u"0");
    EXPECT_EQ(flag, 1);
    // The functions raise the flag but do not clear it, so it must be reset before the next call.
    flag = 0;
    EXPECT_EQ(BigGcd(zero, u"5", g, flag), BigStatus::Ok);
    EXPECT_EQ(g, u"0");
    EXPECT_EQ(flag, 1);
  }
  Text q, r;
  // A value that no call sets, to show that a good division leaves the flag alone. Callers have to
  // clear it themselves.
  int flag = 7;
  BigDivMod(u"5", u"2", q, r, flag);
  EXPECT_EQ(flag, 7);
}

TEST(BigText, GcdReturnsEqualOperandsUnchanged) {
  // Drops the flag so that the call has the shape of a BinaryOp. It captures nothing, which is
  // what lets it convert to a plain function pointer.
  auto gcd = [](TextView a, TextView b, Text& g) {
    int flag = 0;
    return BigGcd(a, b, g, flag);
  };
  // When both values are equal, the first operand comes back with its own zeros, as "007" does.
  // Otherwise the result is canonical and positive, even for -12 and 18.
  expectResults(gcd, {
                         {"1071", "462", "21"},
                         {"462", "1071", "21"},
                         {"7", "7", "7"},
                         {"007", "7", "007"},
                         {"9", "1", "1"},
                         {"-12", "18", "6"},
                         {"123456789012345678901234567890", "987654321098765432109876543210",
                          "9000000000900000000090"},
                     });
}

// Long division digit by digit, as the chunk is carried through the dividend.
// Magnitudes only, |a| > |b|, b without leading zeros.
void schoolbook(const std::string& a, const std::string& b, std::string& q, std::string& r) {
  const long long divisor = std::stoll(b);
  // The first chunk is as long as the divisor, which has no leading zeros, so it is below ten
  // times the divisor.
  std::string chunk = a.substr(0, b.size());
  q.clear();
  // The loop runs once more at the end of the dividend, with no next digit, to divide the last
  // chunk.
  for (size_t p = b.size(); p <= a.size(); ++p) {
    const std::string next = p < a.size() ? a.substr(p, 1) : "";
    long long value = chunk.empty() ? 0 : std::stoll(chunk);
    // Equality is a case of its own because of the remainder's text. An equal chunk is replaced by
    // the next digit, while a subtraction down to zero leaves "0" before it. So 3000 by 3 leaves
    // "000", but 6000 by 3 leaves "0000".
    if (value == divisor) {
      q += '1';
      chunk = next;
    } else if (value < divisor) {
      // Zeros are written only after the first quotient digit, so the quotient never starts with
      // one.
      if (!q.empty()) q += '0';
      chunk += next;
    } else {
      int count = 0;
      // The chunk stays below ten times the divisor, so the count is one digit from 1 to 9.
      for (; value >= divisor; value -= divisor) ++count;
      q += char('0' + count);
      chunk = std::to_string(value) + next;
    }
  }
  // Nothing left over is written as "0".
  r = chunk.empty() ? "0" : chunk;
}

// Compares magnitudes: the longer number is greater, and at equal length the order of the texts is
// the order of the values. Zeros before a are cut first; b must have none. If a is all zeros,
// nothing remains of it, and it is the smaller.
bool greater(const std::string& a, const std::string& b) {
  const std::string x = a.substr(std::min(a.find_first_not_of('0'), a.size()));
  return x.size() != b.size() ? x.size() > b.size() : x > b;
}

TEST(BigText, DivModRemainderMatchesSchoolbookDivision) {
  // A fixed seed gives the same numbers in every run, so a failure can be repeated.
  std::mt19937 rng(12345);
  auto digits = [&](int maxLength, bool leadingZeros) {
    std::string s;
    const int n = 1 + int(rng() % maxLength);
    for (int i = 0; i < n; ++i) s += char('0' + rng() % 10);
    // Keeps the last digit when all are zeros, so the text becomes "0" and not empty.
    if (!leadingZeros) s.erase(0, std::min(s.find_first_not_of('0'), s.size() - 1));
    return s;
  };
  int compared = 0, bigPath = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string a = digits(30, true), b = digits(4, false);
    // The model needs a divisor other than zero and a dividend of greater magnitude; other pairs
    // are skipped.
    if (b == "0" || !greater(a, b)) continue;
    const bool negA = rng() % 2, negB = rng() % 2;
    std::string q, r;
    schoolbook(a, b, q, r);
    // The quotient and the remainder both turn negative when the signs differ. The plain "0" takes
    // no sign, but a remainder such as "00" becomes "-00".
    if (negA != negB) {
      q = "-" + q;
      if (r != "0") r = "-" + r;
    }
    // Counts dividends of more than 18 digits, leading zeros aside. The search finds a digit,
    // since the dividend is greater than zero here.
    bigPath += a.size() - a.find_first_not_of('0') > 18;
    Text gotQ, gotR;
    int flag = 0;
    ASSERT_EQ(BigDivMod(ascii((negA ? "-" : "") + a), ascii((negB ? "-" : "") + b), gotQ, gotR, flag),
              BigStatus::Ok);
    ASSERT_EQ(toUtf8(gotQ), q) << a << " / " << b;
    ASSERT_EQ(toUtf8(gotR), r) << a << " / " << b;
    ++compared;
  }
  // Pairs are skipped above, so these floors make sure that enough were really compared, long
  // dividends among them.
  EXPECT_GT(compared, 10000);
  EXPECT_GT(bigPath, 1000);
}

TEST(BigText, RationalArithmetic) {
  // Once a fraction takes part, a whole sum keeps its denominator: 1/2 and 1/2 give "1/1". A zero
  // sum is plain "0", and two integers stay an integer.
  expectResults(RatAdd, {
                            {"1/2", "1/3", "5/6"},
                            {"1/2", "1/2", "1/1"},
                            {"1/2", "-1/2", "0"},
                            {"2", "3", "5"},
                            {"", "1/2", "1/2"},
                            {"1/2", "-3/2", "-1/1"},
                            {"1/12345678901", "1/98765432109", "111111111010/1219326311336229232209"},
                        });
  expectResults(RatSub, {
                            {"1/3", "2/3", "-1/3"},
                            {"5", "7", "-2"},
                            {"1/2", "", "1/2"},
                        });
  // Products follow the same rule: 2 times 1/2 is "1/1", but -4 times -5 is "20".
  expectResults(RatMul, {
                            {"2", "1/2", "1/1"},
                            {"-2/3", "3/4", "-1/2"},
                            {"-4", "-5", "20"},
                            {"0", "-1/2", "0"},
                            {"-123456789012345678901/1000000000000000000000", "10/3",
                             "-123456789012345678901/300000000000000000000"},
                        });
  // Quotients drop a denominator of 1, unlike sums and products. Division by zero returns Ok with
  // "0/0", or "-0/0" for a negative dividend, so the caller has to look for it in the text.
  expectResults(RatDiv, {
                            {"1/2", "1/4", "2"},
                            {"1/2", "-3", "-1/6"},
                            {"-1/2", "-1/4", "2"},
                            {"2/3", "2/3", "1"},
                            {"0", "5", "0"},
                            {"5", "0", "0/0"},
                            {"-5", "0", "-0/0"},
                            {"100000000000000000000/3", "50000000000000000000", "2/3"},
                        });
}

// Fractions are compared by value, so 1/2 equals 2/4, while "-0" is still below "0". A third of
// 12345678901234567890 is exactly 4115226300411522630, and the last row adds 1 to the numerator to
// see that the small difference counts.
TEST(BigText, RationalComparison) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"-1/2", "-1/3", -1},
      {"1/2", "2/4", 0},
      {"5", "-1/2", 1},
      {"1/3", "1/2", -1},
      {"-0", "0", -1},
      {"3", "3", 0},
      {"12345678901234567890/3", "4115226300411522630", 0},
      {"-12345678901234567891/3", "-4115226300411522630", -1},
  };
  for (const Case& c : cases) {
    // Outside -1 to 1, so an order that was never written shows.
    int order = 99;
    EXPECT_EQ(RatCmp(ascii(c.a), ascii(c.b), order), BigStatus::Ok);
    EXPECT_EQ(order, c.order) << c.a << " , " << c.b;
    EXPECT_EQ(RatCmp(ascii(c.b), ascii(c.a), order), BigStatus::Ok);
    EXPECT_EQ(order, -c.order) << c.b << " , " << c.a;
  }
}

// Callers may pass a text both as operand and as output. The operands are views of that same text,
// so it must not be overwritten while it is still being read. Each function keeps this rule, even
// when both operands and the output are one text.
TEST(BigText, OutputMayBeAnOperand) {
  Text acc = u"999";
  BigAdd(acc, u"1", acc);
  EXPECT_EQ(acc, u"1000");
  Text big = u"99999999999999999999";
  BigAdd(big, big, big);
  EXPECT_EQ(big, u"199999999999999999998");
  Text seven = u"007";
  BigMul(u"1", seven, seven);
  EXPECT_EQ(seven, u"007");
  BigMul(seven, u"1", seven);
  EXPECT_EQ(seven, u"007");

  int flag = 0;
  Text a = u"-3001", b = u"3";
  // Both outputs replace both operands here, and the next division crosses them, so neither order
  // of writing may spoil what the other still needs.
  BigDivMod(a, b, a, b, flag);
  EXPECT_EQ(a, u"-1000");
  EXPECT_EQ(b, u"-001");
  a = u"-3001", b = u"3";
  BigDivMod(a, b, b, a, flag);
  EXPECT_EQ(b, u"-1000");
  EXPECT_EQ(a, u"-001");
  a = u"07", b = u"10";
  BigDivMod(a, b, a, b, flag);  // the remainder is the dividend's own text
  EXPECT_EQ(a, u"0");
  EXPECT_EQ(b, u"07");

  Text g = u"007";
  BigGcd(g, u"7", g, flag);
  EXPECT_EQ(g, u"007");
  Text x = u"1/2";
  // Here 1/2 doubled gives "1/1", which the division by 1/3 then has to accept and turn into "3".
  RatAdd(x, x, x);
  EXPECT_EQ(x, u"1/1");
  RatDiv(x, u"1/3", x);
  EXPECT_EQ(x, u"3");
}

// A tab, a full-width digit, an exponent and a fraction are no integers. "+-5" is refused, though
// "-+5" is accepted by the sums above. After a refusal the outputs and the flag hold what they
// held before.
TEST(BigText, TextsOtherThanIntegersAreRefused) {
  const char16_t* bad[] = {u"1.5", u"12a", u"\t5", u"--5", u"+-5", u"5-", u"1e5", u"0x10", u"1/2", u"\uFF15"};
  for (const char16_t* t : bad) {
    Text out = u"kept", other = u"kept";
    int flag = 0;
    EXPECT_EQ(BigAdd(t, u"1", out), BigStatus::NotDigits);
    EXPECT_EQ(BigSub(u"1", t, out), BigStatus::NotDigits);
    EXPECT_EQ(BigMul(u"1", t, out), BigStatus::NotDigits);
    // The texts are checked before the divisor is tested for zero: a bad dividend over "0" gives
    // NotDigits and leaves the flag down. The gcd below does the same.
    EXPECT_EQ(BigDivMod(t, u"0", out, other, flag), BigStatus::NotDigits);
    EXPECT_EQ(BigGcd(u"0", t, out, flag), BigStatus::NotDigits);
    EXPECT_EQ(out, u"kept");
    EXPECT_EQ(other, u"kept");
    EXPECT_EQ(flag, 0);
  }
  // For fractions the numerator and the denominator must each be an integer, with one slash at
  // most.
  for (const char16_t* t : {u"1/2/3", u"a/2", u"1/b", u"1.5"}) {
    Text out = u"kept";
    int order = 99;
    EXPECT_EQ(RatAdd(t, u"1", out), BigStatus::NotDigits);
    EXPECT_EQ(RatSub(u"1", t, out), BigStatus::NotDigits);
    EXPECT_EQ(RatMul(t, u"1", out), BigStatus::NotDigits);
    EXPECT_EQ(RatDiv(u"1", t, out), BigStatus::NotDigits);
    EXPECT_EQ(RatCmp(t, t, order), BigStatus::NotDigits);
    EXPECT_EQ(out, u"kept");
    EXPECT_EQ(order, 99);
  }
}

TEST(BigText, TenThousandDigitsRoundTrip) {
  std::mt19937 rng(777);
  auto number = [&](size_t n) {
    // The first digit is 1 to 9, so the number really has n digits.
    Text s(1, char16_t(u'1' + rng() % 9));
    while (s.size() < n) s += char16_t(u'0' + rng() % 10);
    return s;
  };
  // The remainder of 100 digits is far below the divisor of 5000, so dividing a * b + rest by b
  // must give back exactly a and rest.
  Text a = number(10000), b = number(5000), rest = number(100);
  a.back() = u'7';  // no trailing zero in the quotient: the remainder is canonical
  Text product, dividend, q, r;
  ASSERT_EQ(BigMul(a, b, product), BigStatus::Ok);
  // A product of 10000 and 5000 digits has 15000 digits, or one fewer when the leading digits
  // carry nothing.
  EXPECT_TRUE(product.size() == 14999u || product.size() == 15000u);
  ASSERT_EQ(BigAdd(product, rest, dividend), BigStatus::Ok);
  int flag = 0;
  ASSERT_EQ(BigDivMod(u"-" + dividend, b, q, r, flag), BigStatus::Ok);
  EXPECT_EQ(q, u"-" + a);
  EXPECT_EQ(r, u"-" + rest);
  Text back;
  ASSERT_EQ(BigSub(dividend, rest, back), BigStatus::Ok);
  EXPECT_EQ(back, product);
  Text g;
  // b divides the product, so their greatest common divisor is b itself.
  ASSERT_EQ(BigGcd(product, b, g, flag), BigStatus::Ok);
  EXPECT_EQ(g, b);
}

// Long results are read back from their kept values: a negative one keeps
// its sign, and one pushed out by later results is read from its digits.
TEST(BigText, ResultsReadBackKeepTheirValue) {
  Text x, y;
  ASSERT_EQ(BigMul(u"10000000000000000000", u"-3", x), BigStatus::Ok);
  EXPECT_EQ(x, u"-30000000000000000000");
  const std::pair<BinaryOp, const char*> uses[] = {
      {BigAdd, "-29999999999999999999"},  // x + 1
      {BigSub, "-30000000000000000001"},  // x - 1
      {BigMul, "-30000000000000000000"},  // x * 1, the operand itself
  };
  // The first round uses x soon after it was made. The second comes after the eight products
  // below, and must give the same answers from the digits alone.
  for (int round = 0; round < 2; ++round) {
    for (const auto& [op, expected] : uses) {
      ASSERT_EQ(op(x, u"1", y), BigStatus::Ok);
      EXPECT_EQ(toUtf8(y), expected) << round;
    }
    ASSERT_EQ(BigMul(x, x, y), BigStatus::Ok);
    EXPECT_EQ(y, u"900000000000000000000000000000000000000");
    ASSERT_EQ(BigSub(x, x, y), BigStatus::Ok);
    EXPECT_EQ(y, u"0");
    for (int i = 0; i < 8; ++i) BigMul(u"12345678901234567890", Text(1, char16_t(u'2' + i)), y);
  }
}

// Numbers over the limit are refused with Overflow, and the output keeps its text.
TEST(BigText, TooLongNumbersAreRefused) {
  Text out = u"kept";
  const Text six(6'000'000, u'9');
  // Each factor is accepted as a number, but the product would have about twelve million digits.
  // The next line is refused too, although its value is 1.
  EXPECT_EQ(BigMul(six, six, out), BigStatus::Overflow);
  EXPECT_EQ(RatMul(u"1/" + six, six, out), BigStatus::Overflow);
  // One digit over the limit is enough, even when the other operand is zero.
  Text tooLong(MaxBigDigits + 1, u'1');
  EXPECT_EQ(BigAdd(tooLong, u"0", out), BigStatus::Overflow);
  int flag = 0;
  // One text takes both results here, and neither may be written when the divisor is refused.
  EXPECT_EQ(BigDivMod(u"1", tooLong, out, out, flag), BigStatus::Overflow);
  EXPECT_EQ(out, u"kept");
  // An exact "0" operand needs no estimate.
  EXPECT_EQ(BigMul(u"0", six, out), BigStatus::Ok);
  EXPECT_EQ(out, u"0");
}

}  // namespace
}  // namespace ql
