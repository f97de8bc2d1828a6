// Number texts: which class a text reads as, the canonical keys of number
// atoms, and the two primitives every number routine reads through,
// `ValText` (the leading number of a text) and `IsNumericText`.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace ql {

class Machine;

// 0 (no number), 32 (FIXED), 64 (BITS) or 256 (FLOAT).
uint32_t NumKind(TextView text, char16_t decimalSep);
// Where the run of decimal digits starting at i ends: long number names are
// scanned eight characters a pass.
std::size_t digitRunEnd(TextView text, std::size_t i);
// Whether a name is decimal digits after an optional "-".
inline bool isDigitsName(TextView name) {
  const std::size_t i = !name.empty() && name[0] == u'-' ? 1 : 0;
  return name.size() > i && isDigit(name[i]) && digitRunEnd(name, i) == name.size();
}
// The magnitude of a name of digits after an optional "-", 18 digits at most
// (a canonical FIXED name that fits in int64). Inline: every number atom
// made or looked up by name reads it.
inline uint64_t shortDigitsMagnitude(TextView name) {
  uint64_t v = 0;
  for (std::size_t i = !name.empty() && name[0] == u'-' ? 1 : 0; i < name.size(); ++i)
    v = v * 10 + uint64_t(name[i] - u'0');
  return v;
}
// The leading number of a text; `overflow` is set when it lies beyond a double.
double ValText(TextView text, bool* overflow = nullptr);
bool IsNumericText(TextView text, char16_t decimalSep);
// A rational text reduced: "6/4" gives "3/2", "4/2" gives "2". A zero
// denominator sets the machine's error flag and leaves `canonical` empty.
bool ParseRational(Machine& m, TextView text, Text& canonical, double& value);
bool IsComplexText(Machine& m, TextView text);

// The FLOAT atom key: 15 significant digits as d.dddddddddddddddd E±x.
Text FloatKey(double v);
// The key and the value of the FLOAT atom that the text of a computed
// double reads as (its 15 significant digits), without the texts between:
// false, with nothing set, for zero and outside the normal range, where
// the texts may round otherwise.
bool RoundedFloat(double v, Text& key, double& value);
// FIXED canonical text of [+-]digits: no "+", no leading zeros, "0" unsigned.
Text FixedKey(TextView text);

// Byte packers: each character carries one byte (its code 0..255).
Text IntToBytes(int16_t v);
int16_t BytesToInt(TextView text);
Text LongToBytes(int32_t v);
Text DblToBytes(int32_t first, int32_t second);

}  // namespace ql
