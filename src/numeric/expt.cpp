// EXPT (^): an integer power of a FIXED or RATIONAL base is computed exactly
// by repeated squaring; a COMPLEX base or exponent goes through the complex
// exponential; every other pair is computed in doubles.
#include <algorithm>
#include <cmath>

#include "core/atoms.h"
#include "core/builtins.h"
#include "core/convert.h"
#include "core/floattext.h"
#include "core/numtext.h"
#include "numeric/complex.h"
#include "numeric/numutil.h"

namespace ql {

namespace {

constexpr const char16_t* kName = u"EXPT";
constexpr uint32_t kNumberClasses = Cls::Fixed | Cls::Rational | Cls::Float | Cls::Complex;

Ref overflow(Machine& m) { return failStatus(m, kName, BigStatus::Overflow); }

// The class of an operand, or 0 after failing; `which` is "Первый" or "Второй".
uint32_t operandKind(Machine& m, Obj* x, const char16_t* which) {
  const Text prefix = u"EXPT: " + Text(which) + u" аргумент - ";
  if (!isAtomArg(x)) {
    m.fail(prefix + u"не атом");
    return 0;
  }
  const uint32_t kind = numberKind(x, kNumberClasses);
  if (!kind || (kind == Cls::Complex && !cxIsNumber(m, atomText(asAtom(x))))) {
    m.fail(prefix + u"не число");
    return 0;
  }
  return kind;
}

bool isOdd(TextView digits) { return (digits.back() - u'0') % 2 == 1; }

// log10 of a magnitude written in digits.
double log10Digits(TextView digits) {
  const std::size_t lead = std::min<std::size_t>(digits.size(), 17);
  return std::log10(ValText(digits.substr(0, lead))) + double(digits.size() - lead);
}

// log10 of the larger part of an integer or rational text's magnitude.
double log10Magnitude(TextView base) {
  if (base.starts_with(u'-')) base.remove_prefix(1);
  const std::size_t slash = base.find(u'/');
  if (slash == TextView::npos) return log10Digits(base);
  return std::max(log10Digits(base.substr(0, slash)), log10Digits(base.substr(slash + 1)));
}

// base^exponent for an integer or rational base and a positive exponent.
Ref exactPower(Machine& m, const Text& base, TextView exponent) {
  if (base == u"0" || base == u"1") return MakeAtom(m, base);
  if (base == u"-1") return smallResult(m, isOdd(exponent) ? -1 : 1);
  // Every other base grows the result by at least log10(2) digits per unit
  // of the exponent: a power beyond the digit cap is refused unseen.
  const double digits = ValText(exponent) * log10Magnitude(base);
  if (!(digits <= double(MaxBigDigits) + 1)) return overflow(m);
  auto e = static_cast<uint64_t>(ValText(exponent));
  const bool rational = base.find(u'/') != Text::npos;
  auto multiply = rational ? RatMul : BigMul;
  Text result = u"1", square = base;
  BigStatus status = BigStatus::Ok;
  for (;;) {
    if (e & 1) status = multiply(result, square, result);
    e >>= 1;
    if (e == 0 || status != BigStatus::Ok) break;
    if (m.interrupted()) return m.brkState;
    status = multiply(square, square, square);
    if (status != BigStatus::Ok) break;
  }
  return textResult(m, kName, status, result);
}

// Whether |v| has more than MaxBigDigits digits.
bool tooManyDigits(mpz_srcptr v) {
  const std::size_t digits = mpz_sizeinbase(v, 10);  // exact or one too many
  if (digits <= MaxBigDigits) return false;
  if (digits > MaxBigDigits + 1) return true;
  BigTemp limit;
  mpz_ui_pow_ui(limit.get(), 10, MaxBigDigits);
  return mpz_cmpabs(v, limit.get()) >= 0;
}

// base^e for a base that carries its value and a short positive exponent,
// made on the value: the same number, and the same refusal of a result
// beyond the digit cap, as the repeated squaring of the digits gives.
Ref valuePower(Machine& m, const Atom* x, unsigned long e) {
  BigTemp room;
  mpz_srcptr base = integerValue(x, room.get());
  if (mpz_cmpabs_ui(base, 1) > 0) {
    long exponent2;
    const double mantissa = std::fabs(mpz_get_d_2exp(&exponent2, base));
    const double digits = double(e) * (std::log10(mantissa) + double(exponent2) * std::log10(2.0));
    if (!(digits <= double(MaxBigDigits) + 1)) return overflow(m);
  }
  BigTemp power;
  mpz_pow_ui(power.get(), base, e);
  if (tooManyDigits(power.get())) return overflow(m);
  return BigResult(m, power.get());
}

Ref integerPower(Machine& m, const Atom* x, const Atom* y) {
  if (int64_t e; plainInteger(x) && plainSmall(y, e) && e > 0) return valuePower(m, x, static_cast<unsigned long>(e));
  const int sx = BigCmp(atomText(x), u"0"), sy = BigCmp(atomText(y), u"0");
  if (sy < 0) return m.fail(u"EXPT: Попытка возведения числа FIXED в отрицательную степень");
  if (sx == 0 && sy == 0) return m.fail(u"EXPT: Попытка возведения нуля в нулевую степень");
  if (sy == 0) return smallResult(m, 1);
  return exactPower(m, atomText(x), atomText(y));
}

// A negative exponent takes the reciprocal: -2/3 becomes -3/2.
Ref rationalPower(Machine& m, const Atom* x, const Atom* y) {
  const int sy = BigCmp(atomText(y), u"0");
  if (sy == 0) return smallResult(m, 1);
  if (sy > 0) return exactPower(m, atomText(x), atomText(y));
  const TextView name = atomText(x);
  const bool negative = name.starts_with(u'-');
  const std::size_t slash = name.find(u'/');
  const Text reciprocal = (negative ? u"-" : u"") + Text(name.substr(slash + 1)) + u"/" +
                          Text(name.substr(negative, slash - negative));
  return exactPower(m, reciprocal, TextView(atomText(y)).substr(1));
}

// The double of a real operand; a rational enters with 15 significant digits.
double realDouble(Machine& m, const Atom* a, uint32_t kind) {
  if (kind == Cls::Float) return floatValue(a);
  if (kind == Cls::Rational) return StrToDbl(m, Num2FloStr(m, atomText(a)));
  return exactDouble(m, a, kind);
}

bool complexParts(Machine& m, const Atom* a, uint32_t kind, double& re, double& im) {
  if (kind == Cls::Complex) return cxValues(m, atomText(a), re, im);
  re = realDouble(m, a, kind);
  im = 0;
  return !m.errFlag;
}

// exp(y * log x); the logarithm of 0 is refused like an overflow.
Ref complexPower(Machine& m, const Atom* x, uint32_t kx, const Atom* y, uint32_t ky) {
  double a, b, c, d;
  if (!complexParts(m, x, kx, a, b) || !complexParts(m, y, ky, c, d)) return overflow(m);
  if (a == 0 && b == 0) return overflow(m);
  const double theta = cxArg(a, b), logModulus = std::log(std::hypot(a, b));
  const double e = c * logModulus - d * theta, h = d * logModulus + c * theta;
  const double re = std::exp(e) * std::cos(h), im = std::exp(e) * std::sin(h);
  if (!std::isfinite(re) || !std::isfinite(im)) return overflow(m);
  return MakeAtom(m, u"#C(" + floatResultText(re + 0.0) + u" " + floatResultText(im + 0.0) + u")");
}

Ref doublePower(Machine& m, const Atom* x, uint32_t kx, const Atom* y, uint32_t ky) {
  const double base = realDouble(m, x, kx), exponent = realDouble(m, y, ky);
  if (m.errFlag) return overflow(m);
  const bool zeroBase = std::fabs(base) <= 1e-300;
  if (zeroBase && std::fabs(exponent) <= 1e-300)
    return m.fail(u"EXPT: Попытка возведения нуля в нулевую степень");
  if (zeroBase && exponent > 0) return MakeAtom(m, u"0.0");
  if (zeroBase) return m.fail(u"EXPT: Попытка возведения нуля в отрицательную степень");
  if (base >= 0) return floatResult(m, kName, std::pow(base, exponent));
  if (ky != Cls::Fixed)
    return m.fail(u"EXPT: Попытка возведения отрицательного числа в вещественную степень");
  // A FLOAT base below 0 and a FIXED exponent: the sign follows its parity.
  const Text& digits = atomText(y);
  if (digits == u"0") return MakeAtom(m, u"1.0");
  double p = std::pow(-base, std::fabs(exponent));
  if (isOdd(digits)) p = -p;
  if (digits.starts_with(u'-')) p = 1 / p;
  return floatResult(m, kName, p);
}

Ref lspExpt(Machine& m, Obj* args) {
  Obj* x = first(args);
  if (!x) return m.fail(u"EXPT: Первый аргумент - Nil");
  const uint32_t kx = operandKind(m, x, u"Первый");
  if (!kx) return m.errState;
  Obj* tail = rest(args);
  if (m.isNil(tail)) return m.fail(u"EXPT: Опущен второй аргумент");
  Obj* y = first(tail);
  const uint32_t ky = operandKind(m, y, u"Второй");
  if (!ky) return m.errState;
  if (!m.isNil(rest(tail))) return m.fail(u"EXPT: Более двух аргументов");
  const Atom *a = asAtom(x), *b = asAtom(y);
  if (kx == Cls::Fixed && ky == Cls::Fixed) return integerPower(m, a, b);
  if (kx == Cls::Rational && ky == Cls::Fixed) return rationalPower(m, a, b);
  if (kx == Cls::Complex || ky == Cls::Complex) return complexPower(m, a, kx, b, ky);
  return doublePower(m, a, kx, b, ky);
}

const Binding exptBindings[] = {
    {u"EXPT", lspExpt, u"EXPT"},
    {u"^", lspExpt, u"EXPT"},
};

}  // namespace

extern const std::span<const Binding> exptTable = exptBindings;

}  // namespace ql
