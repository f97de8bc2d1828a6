// What the numeric builtins share: reading number arguments (short FIXED
// atoms carry their int64 value, FLOAT atoms their double, so the common
// cases need neither text nor GMP) and making result atoms. Every result
// goes through MakeAtom, so equal values stay one atom.
#pragma once

#include <cstdint>

#include "core/atoms.h"
#include "core/machine.h"
#include "numeric/bigtext.h"

namespace ql {

// An absent element counts as NIL: an atom without a class.
inline bool isAtomArg(const Obj* o) { return !o || o->isAtom(); }
inline uint32_t classOf(const Obj* o) { return o && o->isAtom() ? static_cast<const Atom*>(o)->cls : 0; }

// The first of FIXED, RATIONAL, FLOAT and COMPLEX that the atom's class has
// among `accepted`; 0 when none.
inline uint32_t numberKind(const Obj* o, uint32_t accepted) {
  const uint32_t cls = classOf(o) & accepted;
  for (uint32_t kind : {Cls::Fixed, Cls::Rational, Cls::Float, Cls::Complex})
    if (cls & kind) return kind;
  return 0;
}

// The one argument of a builtin that checks, in this order, that it is an
// atom ("NAME: Аргумент - не атом"), that its class has one of `cls`
// ("NAME: " and `notClass`) and that no other follows ("NAME: Более одного
// аргумента"); nullptr after failing.
Atom* soleArg(Machine& m, Obj* args, TextView name, uint32_t cls, TextView notClass);

// The value of a FIXED atom short enough to be cached.
inline bool smallValue(const Atom* a, int64_t& v) {
  if (a->numCache != NumCache::Int) return false;
  v = a->num.i;
  return true;
}
// The value a FIXED atom carries, as GMP reads it: a long one's own, a short
// one's set into `room`; nullptr for an atom carrying none (a constant
// standing for a number), whose name the text routines read.
inline mpz_srcptr integerValue(const Atom* a, mpz_ptr room) {
  if (a->numCache == NumCache::Big) return a->num.big->v;
  if (a->numCache != NumCache::Int) return nullptr;
  mpz_set_si(room, long(a->num.i));
  return room;
}
// A long FIXED atom carries a value of 10^18 or more in magnitude: never 0 or 1.
inline bool isLongInteger(const Atom* a) { return a->numCache == NumCache::Big; }
// A short FIXED atom whose class word is FIXED alone (no constant standing
// for a number), and its value; an argument list of exactly two of them is
// the usual call of the arithmetic and comparison builtins, answered before
// their general checks. False for anything else: the general path.
inline bool plainSmall(const Obj* x, int64_t& v) {
  return x && x->isAtom() && static_cast<const Atom*>(x)->cls == Cls::Fixed &&
         smallValue(static_cast<const Atom*>(x), v);
}
// A FIXED atom whose class word is FIXED alone and which carries its value,
// short or long.
inline bool plainInteger(const Obj* x) {
  if (!x || !x->isAtom() || static_cast<const Atom*>(x)->cls != Cls::Fixed) return false;
  const NumCache cache = static_cast<const Atom*>(x)->numCache;
  return cache == NumCache::Int || cache == NumCache::Big;
}
inline bool smallPairArgs(const Machine& m, const Obj* args, int64_t& a, int64_t& b) {
  if (!args || !args->isPair()) return false;
  const Pair* head = static_cast<const Pair*>(args);
  const Obj* tail = head->cdr;
  if (!tail || !tail->isPair() || !m.isNil(static_cast<const Pair*>(tail)->cdr)) return false;
  return plainSmall(head->car, a) && plainSmall(static_cast<const Pair*>(tail)->car, b);
}
// A FLOAT atom's value.
double floatValue(const Atom* a);
// The double of a FIXED (`StrToDbl`) or RATIONAL (`RatStrToDbl`) atom; a
// name of 300 characters or more sets the error flag and gives 0.
double exactDouble(Machine& m, const Atom* a, uint32_t kind);

// The builtin's refusal of a failed exact or complex computation:
// "NAME: переполнение" for a result too long or beyond the double range.
Atom* failStatus(Machine& m, TextView name, BigStatus status);
// The refusals the numeric builtins share beyond failStatus: a number name
// its reader refuses (300 characters or more, out of the reader's range) is
// "NAME: недопустимое числовое значение"; an argument outside the function's
// domain is "NAME: недопустимый аргумент".
Atom* failNumberText(Machine& m, TextView name);
Atom* failArgument(Machine& m, TextView name);
// The atom of an exact or complex number text, or the failure.
Ref textResult(Machine& m, TextView name, BigStatus status, TextView text);

inline Ref smallResult(Machine& m, int64_t v) { return FixedResult(m, v); }
// The pattern of a BITS name: its first eight hexadecimal digits, read
// unsigned, so a four-digit &HFFFF is 65535 as BIT2FIX gives it.
uint32_t bitsPattern(TextView name);
// The BITS atom of a pattern: upper case, no leading zeros ("&H0" for 0).
Ref bitsResult(Machine& m, uint32_t v);
// The FLOAT atom of the float result text; a value beyond the double range
// is refused with "NAME: переполнение".
Ref floatResult(Machine& m, TextView name, double v);

// Runs a builtin whose dump lines spell its name differently on entry and on
// exit (its binding has no dump name of its own).
Ref withDumpNames(Machine& m, Obj* args, TextView entry, TextView exit, Handler work);



}  // namespace ql
