// MakeAtom: the one way from a text to its unique atom. Numbers and strings
// are keyed by canonical text, so equal values are one atom and compare by
// identity; number atoms cache their value beside the name.
#pragma once

#include "core/bignum.h"
#include "core/machine.h"

namespace ql {

// The atom for a lexeme or a computed number text; nullptr (with the error
// flag set) for a rational with a zero denominator, and for any rational
// text while the error flag is already set.
Atom* MakeAtom(Machine& m, TextView text);

// The FLOAT atom of a finite computed double: MakeAtom's atom for its
// text (floatResultText), read without the text where its value allows.
Atom* makeFloatResult(Machine& m, double v);

// The FIXED atom of a value. Inline for the small values of the table,
// which most arithmetic makes.
Atom* makeFixedAtom(Machine& m, int64_t v);
inline Atom* MakeFixed(Machine& m, int64_t v) {
  if (v >= Machine::SmallFixedMin && v <= Machine::SmallFixedMax)
    if (Atom* a = m.smallFixed[std::size_t(v - Machine::SmallFixedMin)]) return a;
  return makeFixedAtom(m, v);
}

// The FIXED atom of a computed value, for a caller that holds it at once:
// a value beyond the small table may enter the object list loose, leaving
// it as soon as nothing refers to it (objlist.h), so that a sum running
// through millions of values does not pile them up until a trim.
Ref makeFixedResult(Machine& m, int64_t v);
inline Ref FixedResult(Machine& m, int64_t v) {
  if (v >= Machine::SmallFixedMin && v <= Machine::SmallFixedMax)
    if (Atom* a = m.smallFixed[std::size_t(v - Machine::SmallFixedMin)]) return a;
  return makeFixedResult(m, v);
}

// The same for a value of any size: one of 19 digits or more enters loose
// too, its digits written only when its name is read (bignum.h). The value
// may be taken out of `v`.
Ref BigResult(Machine& m, mpz_ptr v);

// The FIXED atom of a canonical integer text ("-" and digits without leading
// zeros, as the integer routines make): MakeAtom's atom without its reading.
Atom* MakeFixedText(Machine& m, TextView canonical);

// A string atom for a text without its quotes.
Atom* MakeString(Machine& m, TextView text);

}  // namespace ql
