// FORMAT's pattern engine: a double written through a number or date
// pattern, or a named format (Fixed, Currency, Short Date, ...), the way the
// Russian locale shows it ("," before the decimals, digit groups parted by a
// blank, Russian month and day names), whatever the machine's locale. Number patterns: digit places "0" and "#", ".", ","
// (grouping between digit places, scaling by 1000 after the last one), "%",
// "E+"/"E-" with the exponent's digit places after it, literal text ("..."
// and \x, any other character as itself) and up to three sections parted
// by ";" (positive; negative; zero). A section without digit places but with
// date letters (d m y h n s w q c ttttt AM/PM A/P AMPM, "/" and ":") writes
// the value as a date: days since 30 December 1899, the time of day in the
// fraction. An empty pattern gives the general text form.
#pragma once

#include "platform/text.h"

namespace ql {

// False when the value cannot be written: a date outside the years 100 to
// 9999, or a number that "%" scales beyond the double range.
bool FormatPattern(double v, TextView pattern, Text& out);

// The 12-hour marker at `i` of a date pattern and how many characters it
// takes (0: none): AM/PM and A/P give the pattern's own letters for the
// time, AMPM the Russian locale's markers, which are empty.
std::size_t hourMarker(TextView s, std::size_t i, bool afternoon, Text& text);

}  // namespace ql
