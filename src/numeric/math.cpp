// What the mathematical builtins share, and the five that keep exact values
// exact where they can: ABS, SIGN, ROUND, FIX and RND.
#include "numeric/math.h"

#include <cmath>

#include "core/atoms.h"
#include "core/builtins.h"
#include "core/convert.h"
#include "core/floattext.h"
#include "numeric/complex.h"
#include "numeric/numutil.h"

namespace ql {

void seedRnd(Machine& m, int seed) { m.rnd.seed(unsigned(seed)); }

// Shifting out the low eight bits leaves 24 of a 32-bit draw, as many as a float holds exactly.
// Nothing can round up to 1: the largest value, 16777215, gives 16777215/16777216.
float drawRnd(Machine& m) { return float(m.rnd() >> 8) * (1.0f / 16777216.0f); }

// `missing` stays empty here, which switches off the first check of checkMathArg; a caller wanting
// its own wording changes the returned copy, as mathFix does.
MathMessages mathMessages(TextView name) {
  const Text n(name);
  return {n, Text(), u"У функции " + n + u" более одного аргумента", u"Aргумент " + n + u" - не атом",
          u"Aргумент " + n + u" - не число"};
}

bool checkMathArg(Machine& m, Obj* args, const MathMessages& msg, uint32_t accepted, MathArg& arg) {
  if (!msg.missing.empty() && m.isNil(args)) return m.fail(msg.missing), false;
  if (!m.isNil(rest(args))) return m.fail(msg.tooMany), false;
  Obj* x = first(args);
  if (!isAtomArg(x)) return m.fail(msg.notAtom), false;
  // The class alone does not prove a COMPLEX atom usable, so its text is tested too. `arg.atom` is
  // set only once all checks have passed.
  arg.kind = numberKind(x, accepted);
  if (!arg.kind || (arg.kind == Cls::Complex && !cxIsNumber(m, atomText(asAtom(x)))))
    return m.fail(msg.notNumber), false;
  arg.atom = asAtom(x);
  return true;
}

// A real argument leaves y at its default of 0.
bool readMathValues(Machine& m, TextView name, MathArg& arg) {
  if (arg.complex())
    cxValues(m, atomText(arg.atom), arg.x, arg.y);
  else if (arg.kind == Cls::Float)
    arg.x = floatValue(arg.atom);
  else
    arg.x = exactDouble(m, arg.atom, arg.kind);
  // The readers report a refused text through the error flag, so it has to be tested before x and
  // y are used.
  if (m.errFlag) return failNumberText(m, name), false;
  return true;
}

// The && matters: after a failed check `arg.atom` is still null and must not be read.
bool mathArg(Machine& m, Obj* args, const MathMessages& msg, MathArg& arg) {
  constexpr uint32_t numbers = Cls::Fixed | Cls::Rational | Cls::Float | Cls::Complex;
  return checkMathArg(m, args, msg, numbers, arg) && readMathValues(m, msg.name, arg);
}

void complexRoot(double a, double b, double& re, double& im) {
  // Half the angle and the root of the modulus: for 3 + 4i the modulus 5 gives 2.236 and the angle
  // 0.927 gives 0.464, so the root is 2 + 1i.
  const double theta = cxArg(a, b) * 0.5, modulus = std::sqrt(std::sqrt(b * b + a * a));
  re = modulus * std::cos(theta);
  im = modulus * std::sin(theta);
}

Ref complexResult(Machine& m, TextView name, double re, double im, bool formatted) {
  if (!std::isfinite(re) || !std::isfinite(im)) return failStatus(m, name, BigStatus::Overflow);
  // Adding 0.0 writes a negative zero as 0.
  auto part = [formatted](double v) { return formatted ? floatResultText(v + 0.0) : DblText(v + 0.0); };
  return MakeAtom(m, u"#C(" + part(re) + u" " + part(im) + u")");
}

namespace {

constexpr uint32_t kReals = Cls::Fixed | Cls::Rational | Cls::Float;

// An exact magnitude is the name without its sign: a positive argument
// comes back as the same atom.
Ref mathAbs(Machine& m, Obj* args) {
  MathArg a;
  if (!checkMathArg(m, args, mathMessages(u"ABS"), kReals | Cls::Complex, a)) return m.errState;
  const Text& name = atomText(a.atom);
  if (a.kind == Cls::Fixed || a.kind == Cls::Rational)
    return name.starts_with(u'-') ? Ref(MakeAtom(m, TextView(name).substr(1))) : Ref(a.atom);
  // Only FLOAT and COMPLEX get this far; exact numbers were answered from their names, so their
  // length costs no precision.
  if (!readMathValues(m, u"ABS", a)) return m.errState;
  if (!a.complex()) return floatResult(m, u"ABS", std::fabs(a.x));
  return floatResult(m, u"ABS", std::sqrt(std::pow(a.x, 2) + std::pow(a.y, 2)));
}

Ref signOf(Machine& m, Obj* args) {
  MathArg a;
  if (!checkMathArg(m, args, mathMessages(u"Sign"), kReals, a)) return m.errState;
  if (a.kind == Cls::Float) {
    const double v = floatValue(a.atom);
    return MakeAtom(m, v < 0 ? u"-1.0" : v > 0 ? u"1.0" : u"0.0");
  }
  // A leading minus settles the sign at once, so BigCmp only has to tell zero from a positive
  // name. The answer is a whole number here, but a float text for a FLOAT argument.
  const Text& name = atomText(a.atom);
  return smallResult(m, name.starts_with(u'-') ? -1 : BigCmp(name, u"0") == 0 ? 0 : 1);
}

Ref mathSign(Machine& m, Obj* args) { return withDumpNames(m, args, u"Sing", u"SIGN", signOf); }

// Ties go to the even neighbour: (ROUND 2.5 0) is 2.0, (ROUND 0.125 2) 0.12.
Ref mathRound(Machine& m, Obj* args) {
  Obj* tail = rest(args);
  if (m.isNil(tail)) return m.fail(u"У функции Round один аргумент");
  if (!m.isNil(rest(tail))) return m.fail(u"У функции Round более двух аргументов");
  Obj* x = first(args);
  if (!isAtomArg(x)) return m.fail(u"Первый аргумент Round - не атом");
  Obj* n = first(tail);
  // isAtomArg lets NIL through, so an omitted count must be caught before that test.
  if (m.isNil(n)) return m.fail(u"Опущен второй аргумент Round");
  if (!isAtomArg(n)) return m.fail(u"Второй аргумент Round - не атом");
  // The count is read before the class of x is checked, so when both are bad the count's refusal
  // is the one reported.
  const int decimals = StrToInt(m, atomText(asAtom(n)));
  if (m.errFlag) return failNumberText(m, u"Round");
  if (!(classOf(x) & Cls::Float)) return m.fail(u"Первый аргумент Round должен иметь тип FLOAT");
  if (decimals < 0) return failArgument(m, u"Round");
  // For (ROUND 0.125 2) the scale is 100: 12.5 goes to 12, then 0.12. nearbyint follows the
  // current rounding mode, and ties go to even only under the default one.
  const double scale = std::pow(10.0, decimals);
  // A scaled value beyond the double range is refused as an overflow.
  return floatResult(m, u"Round", std::nearbyint(floatValue(asAtom(x)) * scale) / scale);
}

Ref mathFix(Machine& m, Obj* args) {
  MathMessages msg = mathMessages(u"FIX");
  msg.tooMany = u"У функции Fix более одного аргумента";
  MathArg a;
  if (!checkMathArg(m, args, msg, kReals, a)) return m.errState;
  // A whole number comes back as the same atom, so a long one neither loses digits nor meets the
  // 32-bit limit below.
  if (a.kind == Cls::Fixed) return a.atom;
  if (!readMathValues(m, u"FIX", a)) return m.errState;
  const double whole = std::trunc(a.x);
  // The limit applies after truncation toward zero: 2147483647.9 passes as 2147483647. It must
  // precede the cast, which is undefined for a double outside int64_t.
  if (whole < INT32_MIN || whole > INT32_MAX) return failStatus(m, u"FIX", BigStatus::Overflow);
  return smallResult(m, int64_t(whole));
}

// A FLOAT x gives x*r, a FIXED n gives n*r rounded to a whole number (ties to
// even), for the next r of the sequence.
Ref mathRnd(Machine& m, Obj* args) {
  const MathMessages msg{u"RND", u"RND: опущены аргументы", u"RND: более одного аргумента",
                         u"Aргумент RND - не атом", u"Aргумент RND - не число"};
  MathArg a;
  if (!checkMathArg(m, args, msg, Cls::Fixed | Cls::Float, a)) return m.errState;
  // The draw comes after the argument checks but before the FIXED text is converted: a wrong
  // argument leaves the sequence alone, a number StrToLng refuses still uses up a value.
  const double r = drawRnd(m);
  if (a.kind == Cls::Float) return floatResult(m, u"RND", floatValue(a.atom) * r);
  const int32_t n = StrToLng(m, atomText(a.atom));
  if (m.errFlag) return failNumberText(m, u"RND");
  // With n = 10, r = 0.25 gives 2.5 and so 2, while r = 0.96 gives 10: both 0 and n itself can
  // come out.
  return smallResult(m, int64_t(std::nearbyint(n * r)));
}

const Binding mathBindings[] = {
    {u"ABS", mathAbs, u"ABS"}, {u"SIGN", mathSign},       {u"ROUND", mathRound, u"Round"},
    {u"FIX", mathFix, u"FIX"}, {u"RND", mathRnd, u"RND"},
};

}  // namespace

// A const object at namespace scope is local to its file by default; `extern` makes the table
// visible to other files.
extern const std::span<const Binding> mathTable = mathBindings;

}  // namespace ql
