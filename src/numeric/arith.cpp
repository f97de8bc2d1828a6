// The arithmetic builtins: the folds PLUS, DIFFERENCE, TIMES and DIVIDE over
// any mix of number classes, ADD1, SUB1 and MINUS on one real number, and
// QUOTIENT and REMAINDER on two integers. A fold carries one running class
// and promotes it as arguments of higher classes arrive; short integers
// stay machine integers until an operation overflows.
#include <cmath>
#include <cstdlib>

#include "core/builtins.h"
#include "core/convert.h"
#include "core/floattext.h"
#include "core/memguard.h"
#include "core/printer.h"
#include "numeric/complex.h"
#include "numeric/numutil.h"

namespace ql {

namespace {

constexpr uint32_t kFoldClasses = Cls::Fixed | Cls::Rational | Cls::Float | Cls::Complex;
constexpr uint32_t kRealClasses = Cls::Fixed | Cls::Rational | Cls::Float;

enum class Op { Add, Sub, Mul, Div };

// False, with `acc` unchanged, when the result would overflow.
bool smallOp(Op op, int64_t& acc, int64_t v) {
  int64_t r = 0;
  bool overflow = true;
  switch (op) {
    case Op::Add: overflow = __builtin_add_overflow(acc, v, &r); break;
    case Op::Sub: overflow = __builtin_sub_overflow(acc, v, &r); break;
    case Op::Mul: overflow = __builtin_mul_overflow(acc, v, &r); break;
    case Op::Div: break;
  }
  if (!overflow) acc = r;
  return !overflow;
}

BigStatus exactOp(Op op, bool rational, TextView a, TextView b, Text& out) {
  switch (op) {
    case Op::Add: return rational ? RatAdd(a, b, out) : BigAdd(a, b, out);
    case Op::Sub: return rational ? RatSub(a, b, out) : BigSub(a, b, out);
    case Op::Mul: return rational ? RatMul(a, b, out) : BigMul(a, b, out);
    case Op::Div: return RatDiv(a, b, out);
  }
  return BigStatus::Ok;
}

double doubleOp(Op op, double a, double b) {
  switch (op) {
    case Op::Add: return a + b;
    case Op::Sub: return a - b;
    case Op::Mul: return a * b;
    case Op::Div: return a / b;
  }
  return 0;
}

BigStatus complexOp(Machine& m, Op op, TextView a, TextView b, Text& out) {
  switch (op) {
    case Op::Add: return cxAdd(m, a, b, out);
    case Op::Sub: return cxSub(m, a, b, out);
    case Op::Mul: return cxMul(m, a, b, out);
    case Op::Div: return cxDiv(m, a, b, out);
  }
  return BigStatus::Ok;
}

// "0" becomes "-0", "-5" becomes "5".
Text flipSign(const Text& part) { return part.starts_with(u'-') ? part.substr(1) : u"-" + part; }

// The result so far of a fold. A FIXED value is held in `small` while it
// fits, then in `big` while the operands carry their values as well (a
// product of 19 digits or more, bignum.h), else in `text`, which also holds
// RATIONAL and COMPLEX values; a FLOAT value is held in `d`.
struct Accumulator {
  uint32_t cls = 0;
  bool isSmall = false;
  bool isBig = false;
  int64_t small = 0;
  BigTemp big;
  Text text;
  double d = 0;

  void start(const Atom* a, uint32_t kind) {
    cls = kind;
    isSmall = kind == Cls::Fixed && smallValue(a, small);
    isBig = kind == Cls::Fixed && !isSmall && isLongInteger(a);
    if (kind == Cls::Float)
      d = floatValue(a);
    else if (isBig)
      mpz_set(big.get(), a->num.big->v);
    else if (!isSmall)
      text = atomText(a);
  }

  const Text& exact() {
    if (isSmall) {
      text = decimalText(small);
      isSmall = false;
    } else if (isBig) {
      text = bigText(big.get());
      isBig = false;
    }
    return text;
  }

  // A sum, difference or product of integers that both carry their values,
  // made on the values; false, with nothing changed, for the text routines.
  // Near the digit limit those give the verdict.
  bool valueStep(Op op, const Atom* a) {
    if (op == Op::Div || !(isSmall || isBig)) return false;
    int64_t v = 0;
    const bool operandSmall = smallValue(a, v);  // |v| < 10^18
    if (!operandSmall && !isLongInteger(a)) return false;
    mpz_srcptr b = operandSmall ? nullptr : a->num.big->v;
    if (!underDigitLimit(isBig ? big.get() : nullptr, b)) return false;
    mpz_ptr r = big.get();
    if (isBig && b) {
      combineLong(op, r, r, b);
    } else if (!isBig && b) {  // a short running value and a long operand, not copied first
      combineShort(op, r, b, small);
      if (op == Op::Sub) mpz_neg(r, r);  // small - b = -(b - small)
    } else {
      if (!isBig) mpz_set_si(r, small);  // two short values whose result overflowed
      combineShort(op, r, r, v);
    }
    isSmall = false;
    isBig = true;
    return true;
  }
  // Whether the digits of two operands (nullptr for a short one, taken as
  // 19) stay under the digit limit. A limb holds under 20 digits: while
  // that bound does, the values' digits need not be counted.
  static bool underDigitLimit(mpz_srcptr x, mpz_srcptr y) {
    auto bound = [](mpz_srcptr v) { return v ? 20 * mpz_size(v) : 19; };
    if (bound(x) + bound(y) < MaxBigDigits) return true;
    auto digits = [](mpz_srcptr v) { return v ? mpz_sizeinbase(v, 10) : 19; };
    return digits(x) + digits(y) < MaxBigDigits;
  }
  static void combineLong(Op op, mpz_ptr r, mpz_srcptr x, mpz_srcptr y) {
    if (op == Op::Add) mpz_add(r, x, y);
    else if (op == Op::Sub) mpz_sub(r, x, y);
    else mpz_mul(r, x, y);
  }
  // r = x op v, for a short v (|v| < 10^18).
  static void combineShort(Op op, mpz_ptr r, mpz_srcptr x, int64_t v) {
    const auto magnitude = static_cast<unsigned long>(v >= 0 ? v : -v);
    if (op == Op::Mul) mpz_mul_si(r, x, long(v));
    else if ((v >= 0) == (op == Op::Add)) mpz_add_ui(r, x, magnitude);
    else mpz_sub_ui(r, x, magnitude);
  }

  BigStatus combine(Machine& m, Op op, const Atom* a, uint32_t kind) {
    if (cls == Cls::Complex || kind == Cls::Complex) return complexStep(m, op, a);
    if (cls == Cls::Float || kind == Cls::Float) return floatStep(m, op, a, kind);
    if (cls == Cls::Fixed && kind == Cls::Fixed) {
      int64_t v;
      if (isSmall && smallValue(a, v) && smallOp(op, small, v)) return BigStatus::Ok;
      if (valueStep(op, a)) return BigStatus::Ok;
      if (op != Op::Div) return exactOp(op, false, exact(), atomText(a), text);
      text = exact() + u"/" + atomText(a);
      cls = Cls::Rational;
      return BigStatus::Ok;
    }
    cls = Cls::Rational;
    return exactOp(op, true, exact(), atomText(a), text);
  }

  // A conversion of a name of 300 characters or more sets the error flag.
  BigStatus floatStep(Machine& m, Op op, const Atom* a, uint32_t kind) {
    if (cls != Cls::Float) {
      d = isSmall ? double(small) : RatStrToDbl(m, exact());
      cls = Cls::Float;
    }
    const double v = kind == Cls::Float ? floatValue(a) : exactDouble(m, a, kind);
    d = doubleOp(op, d, v);
    return m.errFlag || !std::isfinite(d) ? BigStatus::Overflow : BigStatus::Ok;
  }

  BigStatus complexStep(Machine& m, Op op, const Atom* a) {
    const Text held = cls == Cls::Float ? floatResultText(d) : exact();
    cls = Cls::Complex;
    return complexOp(m, op, held, atomText(a), text);
  }

  // The result after the last of `count` arguments.
  Ref finish(Machine& m, TextView name, Op op, int count) {
    const bool single = count == 1;
    BigStatus status = BigStatus::Ok;
    switch (cls) {
      case Cls::Float:
        if (single && op == Op::Sub) d = -d;
        if (single && op == Op::Div) d = 1 / d;
        return floatResult(m, name, d);
      case Cls::Complex:
        if (op == Op::Add || op == Op::Sub) {
          Text re, im;
          cxSplit(text, re, im);
          if (re == u"0" && im == u"0") return smallResult(m, 0);
          if (single && op == Op::Sub) text = u"#C(" + flipSign(re) + u" " + flipSign(im) + u")";
        }
        if (single && op == Op::Div) status = cxDiv(m, u"#C(1 0)", text, text);
        return textResult(m, name, status, text);
      default:
        if (single && op == Op::Sub) {
          if (isSmall) return smallResult(m, -small);
          if (isBig) mpz_neg(big.get(), big.get());
          else status = exactOp(op, cls == Cls::Rational, u"0", text, text);
        }
        if (single && op == Op::Div) status = RatDiv(u"1", exact(), text);
        if (isSmall) return smallResult(m, small);
        if (isBig) return BigResult(m, big.get());
        // A sum, difference or product of integers is canonical already.
        if (cls == Cls::Fixed && op != Op::Div && status == BigStatus::Ok) return MakeFixedText(m, text);
        return textResult(m, name, status, text);
    }
  }
};

// The value of a later DIVIDE argument, its name's leading number, is 0.
bool divisorIsZero(const Atom* a, uint32_t kind) {
  if (kind == Cls::Fixed) return !isLongInteger(a) && atomText(a) == u"0";
  return kind == Cls::Float && floatValue(a) == 0;  // a rational is never 0
}

// The fold over any arguments.
Ref foldAll(Machine& m, Obj* args, const char16_t* name, Op op) {
  if (m.isNil(args)) {
    if (op == Op::Div) return m.fail(u"DIVIDE: нет аргументов");
    return smallResult(m, op == Op::Mul ? 1 : 0);
  }
  Accumulator acc;
  int count = 0;
  for (Obj* list = args; list && list->isPair(); list = asPair(list)->cdr) {
    Obj* x = asPair(list)->car;
    if (!isAtomArg(x)) return m.fail(Text(name) + u": Один из аргументов - не атом");
    const uint32_t kind = numberKind(x, kFoldClasses);
    if (!kind || (kind == Cls::Complex && !cxIsNumber(m, atomText(asAtom(x)))))
      return m.fail(Text(name) + u": Один из аргументов (" + printDiag(m, x) + u") имеет нечисловой тип");
    const Atom* a = asAtom(x);
    if (++count == 1) {
      acc.start(a, kind);
      if (op == Op::Mul && kind == Cls::Float && std::fabs(acc.d) < 1e-15) return smallResult(m, 0);
      continue;
    }
    if (op == Op::Div && divisorIsZero(a, kind)) return m.fail(u"Divide: деление на нуль");
    if (BigStatus s = acc.combine(m, op, a, kind); s != BigStatus::Ok) return failStatus(m, name, s);
  }
  return acc.finish(m, name, op, count);
}

// Two short FIXED arguments whose result fits, the usual case, are taken
// without the accumulator.
inline Ref fold(Machine& m, Obj* args, const char16_t* name, Op op) {
  if (int64_t a, b; op != Op::Div && smallPairArgs(m, args, a, b) && smallOp(op, a, b))
    return smallResult(m, a);
  return foldAll(m, args, name, op);
}

// The sum, difference or product of two integers that carry their values,
// when one is long or the result is: the accumulator's value step, false
// for other arguments and where that step leaves it to the text routines.
// Its memory is guarded as a handler's is, so that running out of it stays
// an ordinary error.
[[gnu::noinline]] bool longFold(Machine& m, Op op, Obj* const* args, Ref& result) {
  if (!plainInteger(args[0]) || !plainInteger(args[1])) return false;
  bool declined = false;
  result = guardedCall(m, [&]() -> Ref {
    Accumulator acc;
    acc.start(asAtom(args[0]), Cls::Fixed);
    declined = !acc.valueStep(op, asAtom(args[1]));
    return declined ? nullptr : BigResult(m, acc.big.get());
  });
  return !declined;
}

// The direct forms: two FIXED arguments that carry their values, and ADD1
// and SUB1 of a short one.
template <Op op>
bool integerFold(Machine& m, Obj* const* args, Ref& result) {
  int64_t a, b;
  if (!plainSmall(args[0], a) || !plainSmall(args[1], b) || !smallOp(op, a, b))
    return longFold(m, op, args, result);
  result = smallResult(m, a);
  return true;
}

template <int delta>
bool smallStep(Machine& m, Obj* const* args, Ref& result) {
  int64_t v;
  if (!plainSmall(args[0], v)) return false;
  result = smallResult(m, v + delta);  // |v| < 10^18
  return true;
}

Ref lspPlus(Machine& m, Obj* args) { return fold(m, args, u"PLUS", Op::Add); }
Ref lspDifference(Machine& m, Obj* args) { return fold(m, args, u"DIFFERENCE", Op::Sub); }
Ref lspTimes(Machine& m, Obj* args) { return fold(m, args, u"TIMES", Op::Mul); }
Ref lspDivide(Machine& m, Obj* args) { return fold(m, args, u"DIVIDE", Op::Div); }

// ADD1, SUB1 and MINUS: x + delta, or -x when `negate`.
Ref realStep(Machine& m, const Atom* a, uint32_t kind, TextView name, int delta, bool negate) {
  if (kind == Cls::Float) return floatResult(m, name, negate ? -floatValue(a) : floatValue(a) + delta);
  int64_t v;
  if (smallValue(a, v)) return smallResult(m, negate ? -v : v + delta);  // |v| < 10^18
  if (kind == Cls::Fixed && isLongInteger(a)) {
    BigTemp r;
    if (negate) mpz_neg(r.get(), a->num.big->v);
    else if (delta > 0) mpz_add_ui(r.get(), a->num.big->v, 1);
    else mpz_sub_ui(r.get(), a->num.big->v, 1);
    return BigResult(m, r.get());
  }
  Text out;
  const bool rational = kind == Cls::Rational;
  BigStatus status = negate ? exactOp(Op::Sub, rational, u"0", atomText(a), out)
                            : exactOp(delta > 0 ? Op::Add : Op::Sub, rational, atomText(a), u"1", out);
  return textResult(m, name, status, out);
}

Ref addOne(Machine& m, Obj* args, const char16_t* name, int delta) {
  const TextView n(name);
  auto refuse = [&](const char16_t* what) { return Ref(m.fail(Text(n) + what)); };
  if (m.isNil(args)) return refuse(u": Опущен аргумент");
  Obj* x = first(args);
  if (!isAtomArg(x)) return refuse(u": Аргумент - не атом");
  const uint32_t kind = numberKind(x, kRealClasses);
  if (!kind) return refuse(u": Аргумент - не число");
  if (!m.isNil(rest(args))) return refuse(u": Более одного аргумента");
  return realStep(m, asAtom(x), kind, n, delta, false);
}

Ref lspAdd1(Machine& m, Obj* args) { return addOne(m, args, u"ADD1", 1); }
Ref lspSub1(Machine& m, Obj* args) { return addOne(m, args, u"SUB1", -1); }

// The two MINUS messages spell "Aргумент" with a Latin A.
Ref lspMinus(Machine& m, Obj* args) {
  if (!m.isNil(rest(args))) return m.fail(u"MINUS: У функции более одного аргумента");
  if (m.isNil(args)) return m.fail(u"MINUS: Опущен аргумент");
  Obj* x = first(args);
  if (!isAtomArg(x)) return m.fail(u"MINUS: Aргумент - не атом");
  const uint32_t kind = numberKind(x, kRealClasses);
  if (!kind) return m.fail(u"MINUS: Aргумент - не число");
  return realStep(m, asAtom(x), kind, u"MINUS", 0, true);
}

// QUOTIENT and REMAINDER: truncated quotient; the remainder is negative
// exactly when the operand signs differ.
Ref integerDivide(Machine& m, Obj* args, const char16_t* name, bool remainder) {
  const TextView n(name);
  auto refuse = [&](const char16_t* what) { return Ref(m.fail(Text(n) + what)); };
  if (m.isNil(args)) return refuse(u": нет аргументов");
  Obj* x = first(args);
  if (!isAtomArg(x)) return refuse(u": Первый аргумент - не атом");
  if (!(classOf(x) & Cls::Fixed)) return refuse(u": Первый аргумент - не число FIXED");
  Obj* tail = rest(args);
  if (m.isNil(tail)) return refuse(u": Опущен второй аргумент");
  Obj* y = first(tail);
  if (!isAtomArg(y)) return refuse(u": Второй аргумент - не атом");
  if (!(classOf(y) & Cls::Fixed)) return refuse(u": Второй аргумент - не число FIXED");
  if (!m.isNil(rest(tail))) return refuse(u": Более 2-х аргументов");
  const Atom *a = asAtom(x), *b = asAtom(y);
  int64_t u, v;
  if (smallValue(a, u) && smallValue(b, v)) {  // |u|, |v| < 10^18
    if (v == 0) return refuse(u": Попытка деления на нуль");
    if (!remainder) return smallResult(m, u / v);
    const int64_t r = std::llabs(u) % std::llabs(v);
    return smallResult(m, (u < 0) != (v < 0) ? -r : r);
  }
  BigTemp roomA, roomB, result;
  mpz_srcptr p = integerValue(a, roomA.get()), q = integerValue(b, roomB.get());
  if (p && q) {
    if (mpz_sgn(q) == 0) return refuse(u": Попытка деления на нуль");
    if (!remainder) {
      mpz_tdiv_q(result.get(), p, q);
    } else {
      mpz_tdiv_r(result.get(), p, q);
      mpz_abs(result.get(), result.get());
      if ((mpz_sgn(p) < 0) != (mpz_sgn(q) < 0)) mpz_neg(result.get(), result.get());
    }
    return BigResult(m, result.get());
  }
  if (BigCmp(atomText(b), u"0") == 0) return refuse(u": Попытка деления на нуль");
  Text quotient, rest;
  int zero = 0;
  const BigStatus status = BigDivMod(atomText(a), atomText(b), quotient, rest, zero);
  return textResult(m, n, status, remainder ? rest : quotient);
}

Ref lspQuotient(Machine& m, Obj* args) { return integerDivide(m, args, u"QUOTIENT", false); }
Ref lspRemainder(Machine& m, Obj* args) { return integerDivide(m, args, u"REMAINDER", true); }

const Binding arithBindings[] = {
    {u"PLUS", lspPlus, u"PLUS", {integerFold<Op::Add>, 2}},
    {u"+", lspPlus, u"PLUS", {integerFold<Op::Add>, 2}},
    {u"DIFFERENCE", lspDifference, u"DIFFERENCE", {integerFold<Op::Sub>, 2}},
    {u"-", lspDifference, u"DIFFERENCE", {integerFold<Op::Sub>, 2}},
    {u"TIMES", lspTimes, u"TIMES", {integerFold<Op::Mul>, 2}},
    {u"*", lspTimes, u"TIMES", {integerFold<Op::Mul>, 2}},
    {u"DIVIDE", lspDivide, u"DIVIDE"},
    {u"/", lspDivide, u"DIVIDE"},
    {u"ADD1", lspAdd1, u"ADD1", {smallStep<1>, 1}},
    {u"SUB1", lspSub1, u"SUB1", {smallStep<-1>, 1}},
    {u"MINUS", lspMinus, u"MINUS"},
    {u"QUOTIENT", lspQuotient, u"QUOTIENT"},
    {u"\\", lspQuotient, u"QUOTIENT"},
    {u"REMAINDER", lspRemainder, u"REMAINDER"},
    {u"%", lspRemainder, u"REMAINDER"},
};

}  // namespace

extern const std::span<const Binding> arithTable = arithBindings;

}  // namespace ql
