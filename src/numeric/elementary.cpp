// Square root, natural logarithm, exponential and the hyperbolic cosine and
// sine, of any number. SQR and LOG of a negative real number give a complex
// result; EXP, CH and SH refuse a real part beyond 300 before it overflows.
// SQR and LOG write complex parts as float texts ("2.0"), the others plain.
#include <cmath>

#include "core/atoms.h"
#include "core/builtins.h"
#include "core/floattext.h"
#include "numeric/complex.h"
#include "numeric/math.h"
#include "numeric/numutil.h"

namespace ql {

namespace {

constexpr double kOverflowBound = 300;

Ref mathSqr(Machine& m, Obj* args) {
  MathArg a;
  if (!mathArg(m, args, mathMessages(u"SQR"), a)) return m.errState;
  // A negligible imaginary part makes the argument real.
  if (a.complex() && std::fabs(a.y) >= 1e-15) {
    double re, im;
    complexRoot(a.x, a.y, re, im);
    return complexResult(m, u"SQR", re, im, true);
  }
  if (a.x >= 0) return floatResult(m, u"SQR", std::sqrt(a.x));
  return complexResult(m, u"SQR", 0, std::sqrt(-a.x), true);
}

Ref mathLog(Machine& m, Obj* args) {
  MathMessages msg = mathMessages(u"LOG");
  msg.missing = u"У функции LOG опущен аргумент";
  MathArg a;
  if (!mathArg(m, args, msg, a)) return m.errState;
  const Text zero = u"LOG: Попытка вычислить логарифм нуля";
  if (a.complex()) {
    if (a.x == 0 && a.y == 0) return m.fail(zero);
    return complexResult(m, u"LOG", std::log(std::sqrt(a.y * a.y + a.x * a.x)), cxArg(a.x, a.y), true);
  }
  if (a.x > 0) return floatResult(m, u"LOG", std::log(a.x));
  // A rational is never zero, however small.
  if (a.kind != Cls::Rational && std::fabs(a.x) < 1e-15) return m.fail(zero);
  // The imaginary part is pi as written here, to 15 digits.
  return MakeAtom(m, u"#C(" + floatResultText(std::log(-a.x)) + u" 3.14159265358979)");
}

Ref mathExp(Machine& m, Obj* args) {
  MathArg a;
  if (!mathArg(m, args, mathMessages(u"EXP"), a)) return m.errState;
  if (a.x > kOverflowBound) return m.fail(u"Переполнение при вычислении EXP");
  const double e = std::exp(a.x);
  if (!a.complex()) return floatResult(m, u"EXP", e);
  return complexResult(m, u"EXP", std::cos(a.y) * e, std::sin(a.y) * e, false);
}

// CH and SH; `complexName` spells the overflow message of a complex argument.
Ref hyperbolic(Machine& m, Obj* args, const char16_t* name, const char16_t* complexName, bool sine) {
  MathArg a;
  if (!mathArg(m, args, mathMessages(name), a)) return m.errState;
  if (std::fabs(a.x) > kOverflowBound)
    return m.fail(u"Переполнение при вычислении " + Text(a.complex() ? complexName : name));
  const double cosh = (std::exp(a.x) + std::exp(-a.x)) * 0.5, sinh = (std::exp(a.x) - std::exp(-a.x)) * 0.5;
  if (!a.complex()) return floatResult(m, name, sine ? sinh : cosh);
  return complexResult(m, name, (sine ? sinh : cosh) * std::cos(a.y), (sine ? cosh : sinh) * std::sin(a.y),
                       false);
}

Ref mathCh(Machine& m, Obj* args) { return hyperbolic(m, args, u"CH", u"Ch", false); }
Ref mathSh(Machine& m, Obj* args) { return hyperbolic(m, args, u"SH", u"Sh", true); }

const Binding elementaryBindings[] = {
    {u"SQR", mathSqr, u"SQR"}, {u"LOG", mathLog, u"LOG"}, {u"EXP", mathExp, u"EXP"},
    {u"CH", mathCh, u"CH"},    {u"SH", mathSh, u"SH"},
};

}  // namespace

extern const std::span<const Binding> elementaryTable = elementaryBindings;

}  // namespace ql
