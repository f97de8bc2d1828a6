// Integers and rationals held as decimal text.
// The name of a FIXED atom is its value in digits and a RATIONAL's is
// "numerator/denominator"; these routines compute on such texts exactly (GMP
// underneath, machine integers when the operands are short). An operand may
// have blanks anywhere, a sign prefix ("-", then "+") and leading zeros; any
// other character is refused. Results are canonical ("-" and digits without
// leading zeros, zero as "0") except where a routine says otherwise. An
// output may be the same string as an operand. The values of the last long
// sums and products are kept beside their texts, so that such a result read
// back as an operand is not converted again; nothing else is kept from call
// to call.
#pragma once

#include <cstddef>

#include "platform/text.h"

namespace ql {

enum class BigStatus { Ok, NotDigits, Overflow };

// No operand or result may have more digits than this.
constexpr std::size_t MaxBigDigits = 10'000'000;

// The text without its blanks.
Text NoBlanks(TextView text);

BigStatus BigAdd(TextView a, TextView b, Text& sum);
BigStatus BigSub(TextView a, TextView b, Text& diff);
// An operand that is exactly "1" gives the other operand unchanged.
BigStatus BigMul(TextView a, TextView b, Text& product);

// -1, 0 or 1. Compares texts rather than values: identical texts are equal,
// only a leading "-" is a sign, so "-0" is below "0", and characters other
// than digits compare by their codes.
int BigCmp(TextView a, TextView b);

// Quotient truncated toward zero; the remainder is |a| mod |b|, negative when
// the signs differ. The remainder is the text long division leaves: it may keep
// leading zeros ("-3001" by "3" leaves "-001") and may read "-0". A divisor
// that is zero gives "0" and "0" and sets `flag` to 1; otherwise `flag` is
// left alone.
BigStatus BigDivMod(TextView a, TextView b, Text& q, Text& r, int& flag);

// Greatest common divisor of the magnitudes; equal operands give `a`
// unchanged. An operand that is zero gives "0" and sets `flag` to 1.
BigStatus BigGcd(TextView a, TextView b, Text& g, int& flag);

// Rationals: an operand without "/" has the denominator 1. Results are
// reduced, with the sign on the numerator. RatAdd, RatSub and RatMul keep a
// reduced denominator of 1 written out ("1/2" plus "1/2" is "1/1") unless both
// operands were integers; RatDiv never does. A zero denominator gives "0/0"
// (with the sign).
BigStatus RatAdd(TextView a, TextView b, Text& sum);
BigStatus RatSub(TextView a, TextView b, Text& diff);
BigStatus RatMul(TextView a, TextView b, Text& product);
BigStatus RatDiv(TextView a, TextView b, Text& quotient);
// `order` is -1, 0 or 1. Identical texts are equal, and a leading "-" on one
// operand alone decides ("-0" is below "0").
BigStatus RatCmp(TextView a, TextView b, int& order);

}  // namespace ql
