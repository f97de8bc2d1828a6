// The numeric comparisons: the chained tests = and /= (every argument
// against the first) and GREATERP, LESSP, GREQP and LEEQP (each argument
// against the one before), the selectors MAX and MIN, and the predicates
// MINUSP, PLUSP, ZEROP and ONEP. Exact operands compare exactly; once a
// FLOAT takes part the comparison is made in doubles.
#include <algorithm>
#include <cmath>

#include "core/builtins.h"
#include "core/handlers.h"
#include "numeric/numutil.h"

namespace ql {

namespace {

constexpr uint32_t kRealClasses = Cls::Fixed | Cls::Rational | Cls::Float;

// An operand carried from step to step: exact (the atom, compared as FIXED
// or RATIONAL) or a double.
struct Held {
  bool floating = false;
  double d = 0;
  Atom* atom = nullptr;
  uint32_t kind = 0;
};

Held heldOf(Atom* a, uint32_t kind) {
  if (kind == Cls::Float) return {true, floatValue(a)};
  return {false, 0, a, kind};
}

int doubleCompare(double a, double b) { return (a > b) - (a < b); }

// The values' order, else BigCmp, or RatCmp when either side is RATIONAL.
int exactCompare(const Atom* a, uint32_t ka, const Atom* b, uint32_t kb) {
  if (ka == Cls::Fixed && kb == Cls::Fixed) {
    int64_t x, y;
    if (smallValue(a, x) && smallValue(b, y)) return (x > y) - (x < y);
    BigTemp roomA, roomB;
    mpz_srcptr u = integerValue(a, roomA.get()), v = integerValue(b, roomB.get());
    if (u && v) return std::clamp(mpz_cmp(u, v), -1, 1);
    return BigCmp(atomText(a), atomText(b));
  }
  int order = 0;
  RatCmp(atomText(a), atomText(b), order);  // number names are digits
  return order;
}

struct ChainTest {
  const char16_t* name;      // the dump name, which leads every message
  const char16_t* heldName;  // leads the message when a held RATIONAL fails to convert
  bool (*holds)(int order);  // of the held operand against the current one
  bool againstFirst;         // = and /=: the first argument stays the held one
  bool negated;              // /=: the answers exchanged
};

const ChainTest eqTest{u"EQ_", u"EQ_", [](int o) { return o == 0; }, true, false};
const ChainTest neqTest{u"NEQ_", u"NEQ_", [](int o) { return o == 0; }, true, true};
const ChainTest greaterTest{u"GREATERP", u"GEATERP", [](int o) { return o > 0; }, false, false};
const ChainTest lessTest{u"Lessp", u"LESSP", [](int o) { return o < 0; }, false, false};
const ChainTest greqTest{u"Greqp", u"Greqp", [](int o) { return o >= 0; }, false, false};
const ChainTest leeqTest{u"Leeqp", u"Leeqp", [](int o) { return o <= 0; }, false, false};

// The double of an exact operand; false, with the message of `who`, when
// the conversion fails.
bool convert(Machine& m, const Atom* a, uint32_t kind, const char16_t* who, double& out) {
  out = exactDouble(m, a, kind);
  if (!m.errFlag) return true;
  m.fail(Text(who) + u": переполнение при преобразование " +
         (kind == Cls::Fixed ? u"FIXED" : u"RATIONAL") + u"->FLOAT");
  return false;
}

// Compares the held operand with the argument `a`; `next` gets the argument
// in the form the next step holds it. False after a failed conversion.
bool comparePair(Machine& m, const ChainTest& t, Held& held, Atom* a, uint32_t kind, int& order,
                 Held& next) {
  if (!held.floating && kind != Cls::Float) {
    order = exactCompare(held.atom, held.kind, a, kind);
    next = {false, 0, a, kind};
    return true;
  }
  if (!held.floating) {
    const char16_t* who = held.kind == Cls::Rational ? t.heldName : t.name;
    if (!convert(m, held.atom, held.kind, who, held.d)) return false;
    held.floating = true;
  }
  double v = 0;
  if (kind == Cls::Float)
    v = floatValue(a);
  else if (!convert(m, a, kind, t.name, v))
    return false;
  order = doubleCompare(held.d, v);
  next = {true, v};
  return true;
}

// The chained tests accept a class word of exactly FIXED, RATIONAL or FLOAT.
Ref chainAll(Machine& m, Obj* args, const ChainTest& t) {
  const TextView name(t.name);
  if (m.isNil(args)) return m.fail(Text(name) + u": опущены аргументы");
  Held held;
  bool first = true;
  for (Obj* list = args; list && list->isPair(); list = asPair(list)->cdr) {
    Obj* x = asPair(list)->car;
    if (!isAtomArg(x)) return m.fail(Text(name) + u": Один из аргументов - не атом");
    const uint32_t kind = classOf(x);
    if (kind != Cls::Fixed && kind != Cls::Rational && kind != Cls::Float)
      return m.fail(Text(name) + u": Один из аргументов - не число");
    Atom* a = asAtom(x);
    if (first) {
      held = heldOf(a, kind);
      first = false;
      continue;
    }
    int order = 0;
    Held next;
    if (!comparePair(m, t, held, a, kind, order, next)) return m.errState;
    if (!t.holds(order)) return t.negated ? m.t : m.nil;
    if (!t.againstFirst) held = next;
  }
  return t.negated ? m.nil : m.t;
}

// Two short FIXED arguments, the usual case, compare as machine integers.
Ref smallTest(Machine& m, const ChainTest& t, int64_t a, int64_t b) {
  return truth(m, t.holds((a > b) - (a < b)) != t.negated);
}

inline Ref chain(Machine& m, Obj* args, const ChainTest& t) {
  int64_t a, b;
  if (smallPairArgs(m, args, a, b)) return smallTest(m, t, a, b);
  return chainAll(m, args, t);
}

// The direct form of the tests: two short FIXED arguments.
template <const ChainTest& t>
bool smallChain(Machine& m, Obj* const* args, Ref& result) {
  int64_t a, b;
  if (!plainSmall(args[0], a) || !plainSmall(args[1], b)) return false;
  result = smallTest(m, t, a, b);
  return true;
}

Ref lspEq(Machine& m, Obj* args) { return chain(m, args, eqTest); }
Ref lspNeq(Machine& m, Obj* args) { return chain(m, args, neqTest); }
Ref lspGreaterp(Machine& m, Obj* args) { return chain(m, args, greaterTest); }
Ref lspLessp(Machine& m, Obj* args) { return chain(m, args, lessTest); }
Ref lspGreqp(Machine& m, Obj* args) { return chain(m, args, greqTest); }
Ref lspLeeqp(Machine& m, Obj* args) { return chain(m, args, leeqTest); }

// MAX (better = 1) and MIN (better = -1). Among equal values the earlier
// stays; once a FLOAT has been met the result is a FLOAT.
Ref extreme(Machine& m, Obj* args, const char16_t* name, int better) {
  const Text n(name);
  if (m.isNil(args)) return m.fail(n + u": опущены аргументы");
  for (Obj* list = args; list && list->isPair(); list = asPair(list)->cdr) {
    Obj* x = asPair(list)->car;
    if (!isAtomArg(x)) return m.fail(n + u": Один из аргументов - не атом");
    if (!numberKind(x, kRealClasses)) return m.fail(n + u": Один из аргументов - не число");
  }
  Held best = heldOf(asAtom(first(args)), numberKind(first(args), kRealClasses));
  for (Obj* list = rest(args); list && list->isPair(); list = asPair(list)->cdr) {
    Atom* a = asAtom(asPair(list)->car);
    const uint32_t kind = numberKind(a, kRealClasses);
    if (!best.floating && kind != Cls::Float) {
      if (exactCompare(a, kind, best.atom, best.kind) == better) best = {false, 0, a, kind};
      continue;
    }
    if (!best.floating) best = {true, exactDouble(m, best.atom, best.kind)};
    const double v = kind == Cls::Float ? floatValue(a) : exactDouble(m, a, kind);
    if (m.errFlag) return failStatus(m, n, BigStatus::Overflow);
    if (doubleCompare(v, best.d) == better) best.d = v;
  }
  if (best.floating) return floatResult(m, n, best.d);
  return best.atom;
}

Ref lspMax(Machine& m, Obj* args) { return extreme(m, args, u"MAX", 1); }
Ref lspMin(Machine& m, Obj* args) { return extreme(m, args, u"MIN", -1); }

// The one argument of a predicate, or nullptr after failing.
Atom* predicateArg(Machine& m, Obj* args, const char16_t* name, uint32_t accepted,
                   const char16_t* notNumber) {
  auto refuse = [&](const char16_t* what) { return m.fail(Text(name) + what), nullptr; };
  if (m.isNil(args)) return refuse(u": Опущен аргумент");
  Obj* x = first(args);
  if (!isAtomArg(x)) return refuse(u": Аргумент - не атом");
  if (!numberKind(x, accepted)) return refuse(notNumber);
  if (!m.isNil(rest(args))) return refuse(u": Более одного аргумента");
  return asAtom(x);
}

Ref lspMinusp(Machine& m, Obj* args) {
  Atom* a = predicateArg(m, args, u"MINUSP", kRealClasses, u": Аргумент не число");
  if (!a) return m.errState;
  if (isLongInteger(a)) return truth(m, mpz_sgn(a->num.big->v) < 0);
  return truth(m, atomText(a).starts_with(u'-'));
}

// An exact name is canonical: its sign is its first character.
Ref lspPlusp(Machine& m, Obj* args) {
  Atom* a = predicateArg(m, args, u"PLUSP", kRealClasses, u": Аргумент не число");
  if (!a) return m.errState;
  if (numberKind(a, kRealClasses) == Cls::Float) return truth(m, floatValue(a) > 0);
  if (isLongInteger(a)) return truth(m, mpz_sgn(a->num.big->v) > 0);
  return truth(m, !atomText(a).starts_with(u'-') && atomText(a) != u"0");
}

Ref lspZerop(Machine& m, Obj* args) {
  Atom* a = predicateArg(m, args, u"ZEROP", kRealClasses, u": Аргумент - не число");
  if (!a) return m.errState;
  int64_t v;
  switch (numberKind(a, kRealClasses)) {
    case Cls::Fixed:
      if (smallValue(a, v)) return truth(m, v == 0);
      return truth(m, !isLongInteger(a) && BigCmp(atomText(a), u"0") == 0);
    case Cls::Rational: {
      int order = 0;
      RatCmp(atomText(a), u"0", order);
      return truth(m, order == 0);
    }
    default:
      return truth(m, std::fabs(floatValue(a)) < 1e-300);
  }
}

bool smallZerop(Machine& m, Obj* const* args, Ref& result) {
  int64_t v;
  if (!plainSmall(args[0], v)) return false;
  result = truth(m, v == 0);
  return true;
}

Ref lspOnep(Machine& m, Obj* args) {
  Atom* a = predicateArg(m, args, u"ONEP", Cls::Fixed, u": Аргумент не число FIXED");
  if (!a) return m.errState;
  int64_t v;
  if (smallValue(a, v)) return truth(m, v == 1);
  return truth(m, !isLongInteger(a) && BigCmp(atomText(a), u"1") == 0);
}

const Binding compareBindings[] = {
    {u"=", lspEq, u"EQ_", {smallChain<eqTest>, 2}},
    {u"/=", lspNeq, u"NEQ_", {smallChain<neqTest>, 2}},
    {u"<>", lspNeq, u"NEQ_", {smallChain<neqTest>, 2}},
    {u"GREATERP", lspGreaterp, u"GREATERP", {smallChain<greaterTest>, 2}},
    {u">", lspGreaterp, u"GREATERP", {smallChain<greaterTest>, 2}},
    {u"LESSP", lspLessp, u"Lessp", {smallChain<lessTest>, 2}},
    {u"<", lspLessp, u"Lessp", {smallChain<lessTest>, 2}},
    {u"GREQP", lspGreqp, u"Greqp", {smallChain<greqTest>, 2}},
    {u">=", lspGreqp, u"Greqp", {smallChain<greqTest>, 2}},
    {u"LEEQP", lspLeeqp, u"Leeqp", {smallChain<leeqTest>, 2}},
    {u"<=", lspLeeqp, u"Leeqp", {smallChain<leeqTest>, 2}},
    {u"MAX", lspMax, u"MAX"},
    {u"MIN", lspMin, u"MIN"},
    {u"MINUSP", lspMinusp, u"MINUSP"},
    {u"PLUSP", lspPlusp, u"PLUSP"},
    {u"ZEROP", lspZerop, u"ZEROP", {smallZerop, 1}},
    {u"ONEP", lspOnep, u"ONEP"},
};

}  // namespace

extern const std::span<const Binding> compareTable = compareBindings;

}  // namespace ql
