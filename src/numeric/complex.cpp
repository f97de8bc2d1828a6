/*
 * Complex arithmetic on number texts: "#C(re im)" is split into its two parts, and a text of
 * another form counts as a real number with the imaginary part "0". Each operation reads both
 * operands in full, then lets the highest kind among the four parts choose between exact text
 * arithmetic and doubles. The outcome is written as text again. The same reading step serves the
 * number test and the conversion to doubles, so they accept the same texts as the operations.
 */
#include "numeric/complex.h"

#include <algorithm>
#include <cmath>

#include "core/convert.h"
#include "core/machine.h"
#include "core/numtext.h"

namespace ql {

namespace {

// The kinds of the parts that take part decide how an operation computes;
// a later kind wins.
enum class Precision { Fixed, Rational, Float };

// Both forms are filled whatever the kind: `text` feeds the exact path, `value` the path in
// doubles, so an integer next to a float needs no later conversion.
struct Part {
  Text text;
  Precision kind = Precision::Fixed;
  double value = 0;
};

struct Operand {
  Part re, im;
};

// False when the part is not an integer, rational or float text.
bool readPart(Machine& m, TextView t, Part& p) {
  const uint32_t kind = NumKind(t, m.decimalSep);
  if (kind == Cls::Fixed || kind == Cls::Float) {
    p = {Text(t), kind == Cls::Fixed ? Precision::Fixed : Precision::Float, ValText(t)};
    return true;
  }
  Text canonical;
  double value = 0;
  // A conversion that raises the machine's error flag refuses the part as well, even if the text
  // parsed.
  if (!ParseRational(m, t, canonical, value) || m.errFlag) return false;
  p = {Text(t), Precision::Rational, value};
  return true;
}

bool readOperand(Machine& m, TextView x, Operand& o) {
  Text re, im;
  cxSplit(x, re, im);
  return readPart(m, re, o.re) && readPart(m, im, o.im);
}

enum class Op { Add, Sub, Mul, Div };

using Routine = BigStatus (*)(TextView, TextView, Text&);

// Exact arithmetic on part texts, by integer or rational routines; the
// first failure sticks.
class Exact {
 public:
  explicit Exact(bool rational) : rational_(rational) {}
  Text add(TextView a, TextView b) { return run(rational_ ? RatAdd : BigAdd, a, b); }
  Text sub(TextView a, TextView b) { return run(rational_ ? RatSub : BigSub, a, b); }
  Text mul(TextView a, TextView b) { return run(rational_ ? RatMul : BigMul, a, b); }
  Text div(TextView a, TextView b) { return run(RatDiv, a, b); }
  BigStatus status() const { return status_; }

 private:
  Text run(Routine f, TextView a, TextView b) {
    Text r;
    // After a failure the remaining steps are skipped and hand on empty texts, so nested calls
    // need no checks, but the status must be read before a result is used.
    if (status_ == BigStatus::Ok) status_ = f(a, b, r);
    return r;
  }
  bool rational_;
  BigStatus status_ = BigStatus::Ok;
};

BigStatus exactly(Op op, bool rational, const Operand& x, const Operand& y, Text& out) {
  const Text &a = x.re.text, &b = x.im.text, &c = y.re.text, &d = y.im.text;
  // Division needs fractions even for integers: 1 by #C(0 2) has the denominator 4 and the
  // imaginary part -2/4, giving "#C(0 -1/2)".
  Exact e(rational || op == Op::Div);
  Text re, im;
  switch (op) {
    case Op::Add:
      re = e.add(a, c);
      im = e.add(b, d);
      break;
    case Op::Sub:
      re = e.sub(a, c);
      im = e.sub(b, d);
      break;
    case Op::Mul:
      re = e.sub(e.mul(a, c), e.mul(b, d));
      im = e.add(e.mul(a, d), e.mul(b, c));
      break;
    case Op::Div: {
      const Text den = e.add(e.mul(c, c), e.mul(d, d));
      re = e.div(e.add(e.mul(a, c), e.mul(b, d)), den);
      im = e.div(e.sub(e.mul(b, c), e.mul(a, d)), den);
      break;
    }
  }
  if (e.status() != BigStatus::Ok) return e.status();
  // An exact result without an imaginary part becomes a plain real: #C(1 2) times #C(1 -2) gives
  // "5". The value is tested, not the text, since rational sums may write zero as "0/1".
  out = ValText(im) == 0 ? re : u"#C(" + re + u" " + im + u")";
  return BigStatus::Ok;
}

// Adding 0.0 writes a negative zero as 0.
Text partText(double v) { return DblText(v + 0.0, u'.'); }

BigStatus inDoubles(Op op, const Operand& x, const Operand& y, Text& out) {
  const double A = x.re.value, B = x.im.value, C = y.re.value, D = y.im.value;
  double re = 0, im = 0;
  switch (op) {
    case Op::Add:
      re = A + C;
      im = B + D;
      break;
    case Op::Sub:
      re = A - C;
      im = B - D;
      break;
    case Op::Mul:
      re = C * A - D * B;
      im = A * D + C * B;
      break;
    case Op::Div: {
      const double den = C * C + D * D;
      re = (A * C + B * D) / den;
      im = (B * C - A * D) / den;
      break;
    }
  }
  // A zero divisor is caught here too, because dividing by a zero `den` yields an infinity or NaN.
  // Unlike the exact path, a zero imaginary part stays written out.
  if (!std::isfinite(re) || !std::isfinite(im)) return BigStatus::Overflow;
  out = u"#C(" + partText(re) + u" " + partText(im) + u")";
  return BigStatus::Ok;
}

// `out` may be the string behind `x` or `y`: the parts are copied first, and `out` is written only
// on success.
BigStatus operate(Machine& m, Op op, TextView x, TextView y, Text& out) {
  Operand p, q;
  if (!readOperand(m, x, p) || !readOperand(m, y, q)) return BigStatus::NotDigits;
  const Precision precision = std::max({p.re.kind, p.im.kind, q.re.kind, q.im.kind});
  if (precision == Precision::Float) return inDoubles(op, p, q, out);
  return exactly(op, precision == Precision::Rational, p, q, out);
}

bool isComplexForm(TextView t) {
  // The minimum length also keeps the subtraction in cxSplit from wrapping round.
  return t.size() >= 4 && t[0] == u'#' && (t[1] == u'C' || t[1] == u'c') && t[2] == u'(';
}

}  // namespace

// `text` must not view the string `re`, which is overwritten before the imaginary part is taken.
void cxSplit(TextView text, Text& re, Text& im) {
  if (!isComplexForm(text)) {
    re = text;
    im = u"0";
    return;
  }
  const TextView inner = text.substr(3, text.size() - 4);
  const std::size_t blank = inner.find(u' ');
  re = inner.substr(0, blank);
  im = blank == TextView::npos ? TextView() : inner.substr(blank + 1);
}

bool cxIsNumber(Machine& m, TextView text) {
  Operand o;
  return readOperand(m, text, o);
}

// On failure `re` and `im` keep their old values.
bool cxValues(Machine& m, TextView text, double& re, double& im) {
  Operand o;
  if (!readOperand(m, text, o)) return false;
  re = o.re.value;
  im = o.im.value;
  return true;
}

BigStatus cxAdd(Machine& m, TextView x, TextView y, Text& out) { return operate(m, Op::Add, x, y, out); }
BigStatus cxSub(Machine& m, TextView x, TextView y, Text& out) { return operate(m, Op::Sub, x, y, out); }
BigStatus cxMul(Machine& m, TextView x, TextView y, Text& out) { return operate(m, Op::Mul, x, y, out); }
BigStatus cxDiv(Machine& m, TextView x, TextView y, Text& out) { return operate(m, Op::Div, x, y, out); }

// The angle in radians, from -pi to pi; zero for 0 and 0. A real part within 1e-15 of zero counts
// as lying on the imaginary axis if `im` is not zero, which avoids a division by it.
double cxArg(double re, double im) {
  constexpr double pi = 3.14159265358979, twoPi = 6.28318530717958;
  double arg = 0;
  if (std::fabs(re) < 1e-15 && im > 0)
    arg = 1.570796326794895;
  else if (std::fabs(re) < 1e-15 && im < 0)
    arg = 4.712388980384685;
  else if (re > 0 && im >= 0)
    arg = std::atan(im / re);
  else if (re < 0 && im >= 0)
    arg = pi - std::atan(std::fabs(im / re));
  else if (re < 0 && im < 0)
    arg = std::atan(std::fabs(im / re)) - pi;
  else if (re > 0 && im < 0)
    arg = twoPi - std::atan(std::fabs(im / re));
  // The fourth quadrant arrives here as an angle above pi: for 1 and -1, about 5.498 becomes
  // -0.785. A negative real gives exactly the constant `pi` and so stays positive.
  if (arg > pi) arg -= twoPi;
  if (arg < -pi) arg += twoPi;
  return arg;
}

}  // namespace ql
