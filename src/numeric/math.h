// The mathematical builtins of one argument share their checks, the reading
// of that argument as doubles and the texts of their results: math.cpp
// (ABS SIGN ROUND FIX RND), elementary.cpp (SQR LOG EXP CH SH) and trig.cpp
// (SIN COS ATN ASN ACS). RND draws from the machine's generator, which the
// interpreter initialisation seeds with seedRnd.
#pragma once

#include "core/machine.h"

namespace ql {

// Seeds RND's sequence; initialisation passes the current second (0 to 59).
void seedRnd(Machine& m, int seed);
// The next value of RND's sequence: single precision, 0 <= r < 1.
float drawRnd(Machine& m);

// The messages of the argument checks. `name` starts the refusals that have
// no message of their own ("SQR: переполнение").
struct MathMessages {
  Text name;
  Text missing;  // empty: an empty argument list is the argument NIL
  Text tooMany;
  Text notAtom;
  Text notNumber;
};
// "У функции NAME более одного аргумента", "Aргумент NAME - не атом" and
// "Aргумент NAME - не число" (a Latin A in "Aргумент").
MathMessages mathMessages(TextView name);

// The argument after the checks, read as doubles: x is the value of a real
// one, or the real part of a COMPLEX one with y its imaginary part.
struct MathArg {
  Atom* atom = nullptr;
  uint32_t kind = 0;  // Cls::Fixed, Rational, Float or Complex
  double x = 0, y = 0;
  bool complex() const { return kind == Cls::Complex; }
};

// The checks in their order — missing argument, more than one, not an atom,
// not of an `accepted` class (a COMPLEX atom whose parts are not numbers is
// not a number) — then the atom and its kind. False after failing.
bool checkMathArg(Machine& m, Obj* args, const MathMessages& msg, uint32_t accepted, MathArg& arg);
// The doubles of a checked argument; false after failing with "NAME:
// недопустимое числовое значение" for a name the number reader refuses.
bool readMathValues(Machine& m, TextView name, MathArg& arg);
// Both steps, for the functions of any number.
bool mathArg(Machine& m, Obj* args, const MathMessages& msg, MathArg& arg);

// The principal square root re + i*im of a + i*b, through the argument.
void complexRoot(double a, double b, double& re, double& im);

// A real result is floatResult (numutil.h). A COMPLEX result: parts written as float result texts ("2.0")
// when `formatted`, else plain as the general text form writes them ("2").
Ref complexResult(Machine& m, TextView name, double re, double im, bool formatted);

}  // namespace ql
