// How the design file and the generated program write numbers, always with
// "." whatever the locale, and how the design file's fields read back.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace ql::design {

// Twips as whole pixels, halves to even, within 16 bits.
int16_t pixelsOf(double twips);
Text decimal(long long v);
// The 32-bit pattern in upper-case hexadecimal without leading zeros.
Text hexDigits(int32_t v);
// Exchanges red and blue of a positive colour; 0 and system colours stay.
int32_t SwapRedBlue(int32_t color);

// Font sizes: rounded halves to even; with at most four fraction digits; as
// a single-precision number in its shortest form.
Text wholeSize(double points);
Text fractionSize(double points);
Text singleSize(double points);

// The field readers: a field's leading number ("&H", "&O", exponent; never
// a comma); whether it has one at all; that number rounded halves to even
// into 16 bits; a colour, decimal or "&H" with up to eight digits taken as
// the 32-bit pattern; a text without one pair of enclosing double quotes.
double leadingNumber(TextView field);
bool hasLeadingNumber(TextView field);
int16_t wholeNumber(TextView field);
int32_t colorField(TextView field);
Text UnquoteField(TextView field);

}  // namespace ql::design
