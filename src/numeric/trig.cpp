// Sine, cosine, and the arc tangent, arc sine and arc cosine, in radians, of
// any number. The inverse functions of a complex z go through logarithms:
// atan z = ln((1 + iz) / (1 - iz)) / 2i, asin z = -i ln(iz + sqrt(1 - z^2)),
// acos z = -i ln(z + i sqrt(1 - z^2)). Pi is used as written here, to 15
// digits. SIN and COS write complex parts plain, the others as float texts.
#include <cmath>

#include "core/builtins.h"
#include "numeric/complex.h"
#include "numeric/math.h"
#include "numeric/numutil.h"

namespace ql {

namespace {

constexpr double kPi = 3.14159265358979, kHalfPi = 1.570796326794895;

Ref mathSin(Machine& m, Obj* args) {
  MathArg a;
  if (!mathArg(m, args, mathMessages(u"SIN"), a)) return m.errState;
  if (!a.complex()) return floatResult(m, u"SIN", std::sin(a.x));
  const double ey = std::exp(a.y), eny = std::exp(-a.y);
  return complexResult(m, u"SIN", std::sin(a.x) * (eny + ey) * 0.5, std::cos(a.x) * (ey - eny) * 0.5, false);
}

Ref mathCos(Machine& m, Obj* args) {
  MathArg a;
  if (!mathArg(m, args, mathMessages(u"COS"), a)) return m.errState;
  if (!a.complex()) return floatResult(m, u"COS", std::cos(a.x));
  const double ey = std::exp(a.y), eny = std::exp(-a.y);
  return complexResult(m, u"COS", std::cos(a.x) * (eny + ey) * 0.5, std::sin(a.x) * (eny - ey) * 0.5, false);
}

Ref mathAtn(Machine& m, Obj* args) {
  MathArg a;
  if (!mathArg(m, args, mathMessages(u"ATN"), a)) return m.errState;
  if (!a.complex()) return floatResult(m, u"ATN", std::atan(a.x));
  const double x = a.x, y = a.y;
  // w = (1 + iz) / (1 - iz) = u + iv; z = i and z = -i make it 0 or infinite.
  const double d = x * x + (1 + y) * (1 + y);
  const double u = ((1 - y) * (1 + y) - x * x) / d, v = ((1 - y) * x + x * (1 + y)) / d;
  if (d == 0 || (u == 0 && v == 0)) return failArgument(m, u"ATN");
  return complexResult(m, u"ATN", cxArg(u, v) * 0.5, std::log(std::sqrt(v * v + u * u)) * -0.5, true);
}

// -i ln(p + iq): the argument of p + iq, and minus the logarithm of its modulus.
Ref minusILog(Machine& m, TextView name, double p, double q) {
  return complexResult(m, name, cxArg(p, q), -std::log(std::sqrt(q * q + p * p)), true);
}

Ref mathAsn(Machine& m, Obj* args) {
  MathArg a;
  if (!mathArg(m, args, mathMessages(u"ASN"), a)) return m.errState;
  const double x = a.x, y = a.y;
  if (!a.complex()) {
    if (std::fabs(x) > 1) return m.fail(u"Модуль аргумента ASN превышает 1");
    if (std::fabs(1 - std::fabs(x)) > 1e-17)
      return floatResult(m, u"ASN", std::atan(x / std::sqrt(1 - x * x)));
    return floatResult(m, u"ASN", (x < 0 ? -1 : 1) * kPi * 0.5);
  }
  double re, im;
  complexRoot(1 - x * x + y * y, x * -2 * y, re, im);
  return minusILog(m, u"ASN", re - y, im + x);
}

Ref mathAcs(Machine& m, Obj* args) {
  MathArg a;
  if (!mathArg(m, args, mathMessages(u"ACS"), a)) return m.errState;
  const double x = a.x, y = a.y;
  if (!a.complex()) {
    if (std::fabs(x) > 1) return m.fail(u"Модуль аргумента ACS превышает 1");
    if (std::fabs(x) <= 1e-16) return floatResult(m, u"ACS", kHalfPi);
    const double angle = std::atan(std::sqrt(1 - x * x) / x);
    return floatResult(m, u"ACS", x > 0 ? angle : angle + kPi);
  }
  double re, im;
  complexRoot(y * y + (1 - x * x), x * -2 * y, re, im);
  return minusILog(m, u"ACS", x - im, y + re);
}

const Binding trigBindings[] = {
    {u"SIN", mathSin, u"SIN"}, {u"COS", mathCos, u"COS"}, {u"ATN", mathAtn, u"ATN"},
    {u"ASN", mathAsn, u"ASN"}, {u"ACS", mathAcs, u"ACS"},
};

}  // namespace

extern const std::span<const Binding> trigTable = trigBindings;

}  // namespace ql
