// The accumulation clauses of ITER: SUMMING, MULTIPLYING, COUNTING,
// COLLECTING, ADJOINING, REDUCING, FINDING, MINIMIZING and MAXIMIZING. Each
// is an ordinary body form that finds the running ITER on the block stack
// and keeps its value either in a hidden accumulator of IterContext or in
// a lexical INTO variable.
#include <cmath>

#include "core/atoms.h"
#include "core/builtins.h"
#include "core/eval.h"
#include "core/printer.h"
#include "core/structure.h"
#include "forms/iterate.h"
#include "forms/support.h"
#include "numeric/numutil.h"

namespace ql {

namespace {

// The texts of a clause: its entry name (also that of its messages), its
// exit name and its name in the outside-ITER message.
struct ClauseText {
  const char16_t* entry;
  const char16_t* exit;
  const char16_t* outside;
};

using ClauseWork = Ref (*)(Machine& m, Obj* args, const ClauseText& t);

// The frame every clause runs in: no entry line outside an ITER, and the
// exit line on every path after the entry line.
Ref runClause(Machine& m, Obj* args, const ClauseText& t, ClauseWork work) {
  if (!InLoopStack(m, IterBlock))
    return m.fail(u"Функция " + Text(t.outside) + u" вызвана вне контекста ITER");
  bool dump = m.dumpOn;
  if (dump) dumpEnter(m, Text(t.entry) + u" вход: A=" + printDiag(m, args));
  Ref result = m.isNil(args) ? Ref(m.fail(Text(t.entry) + u": опущены аргументы")) : work(m, args, t);
  if (dump) dumpLeave(m, Text(t.exit) + u" выход: Рез=" + printDiag(m, result.get()), true);
  return result;
}

Atom* syntaxError(Machine& m, const ClauseText& t, Obj* args) {
  return m.fail(Text(t.entry) + u": ошибка в синтаксисе " + printDiag(m, args));
}

Atom* unboundInto(Machine& m, Obj* var) {
  return m.fail(u"iter: Переменная " + nameOf(var) + u" не определена!");
}

// ---- the combination and comparison rules ---------------------------------

enum class NumClass { Fixed, Rational, Float, Other };

NumClass numClass(const Obj* o) {
  if (isClass(o, Cls::Fixed)) return NumClass::Fixed;
  if (isClass(o, Cls::Rational)) return NumClass::Rational;
  if (isClass(o, Cls::Float)) return NumClass::Float;
  return NumClass::Other;
}

bool exactPair(NumClass a, NumClass b) {
  auto exact = [](NumClass c) { return c == NumClass::Fixed || c == NumClass::Rational; };
  return exact(a) && exact(b);
}

// The doubles of x and s: each by its leading number, a rational facing a
// FLOAT as the quotient of its parts.
void readDoubles(const Obj* x, const Obj* s, double& dx, double& ds) {
  NumClass a = numClass(x), b = numClass(s);
  dx = leadingDouble(x, a == NumClass::Rational && b == NumClass::Float);
  ds = leadingDouble(s, b == NumClass::Rational && a == NumClass::Float);
}

// x + s or x × s: exact on integers and rationals, else a FLOAT.
Ref combine(Machine& m, TextView who, ExactOp op, Obj* x, Obj* s) {
  NumClass a = numClass(x), b = numClass(s);
  if (exactPair(a, b))
    return exactResult(m, who, op, x, s, a == NumClass::Rational || b == NumClass::Rational);
  double dx, ds;
  readDoubles(x, s, dx, ds);
  return floatResult(m, who, op == ExactOp::Add ? dx + ds : dx * ds);
}

// The value MINIMIZING or MAXIMIZING keeps: x when strictly better, else
// s; a comparison of doubles makes the kept value a FLOAT.
Ref keepBetter(Machine& m, TextView who, bool maximize, Obj* x, Obj* s) {
  NumClass a = numClass(x), b = numClass(s);
  if (exactPair(a, b)) {
    int order = exactCompare(x, s, a == NumClass::Rational || b == NumClass::Rational);
    return (maximize ? order > 0 : order < 0) ? x : s;
  }
  double dx, ds;
  readDoubles(x, s, dx, ds);
  return floatResult(m, who, (maximize ? dx > ds : dx < ds) ? dx : ds);
}

// ---- accumulators ---------------------------------------------------------

// Where a clause keeps its value: a hidden atom of IterContext or an INTO
// variable of the lexical context.
struct Accumulator {
  Obj* var;
  IterScope scope;
};

// A hidden accumulator's atom. From its second step on, IterContext binds
// it: found there by its name, compared as the object list compares names,
// it is the atom MakeAtom would give, without the name's reading and
// hashing on every step.
Atom* hiddenAtom(Machine& m, TextView name) {
  for (Obj* c = m.iterCtx.get(); c && c->isPair(); c = asPair(c)->cdr) {
    Obj* binding = asPair(c)->car;
    Obj* var = binding && binding->isPair() ? asPair(binding)->car.get() : nullptr;
    if (!var || !var->isAtom()) continue;
    const Text& stored = asAtom(var)->storedName();
    if (stored.size() == name.size() && equalsIgnoreCase(stored, name)) return asAtom(var);
  }
  return MakeAtom(m, name);
}

Accumulator accumulatorOf(Machine& m, Obj* into, TextView hidden) {
  if (into) return {into, IterScope::Lexical};
  return {hiddenAtom(m, hidden), IterScope::Private};
}

// Stores a step's value unless the step itself failed.
Ref store(Machine& m, const Accumulator& acc, Ref value, bool failedBefore) {
  if (m.errFlag && !failedBefore) return value;
  IterSet(m, acc.var, value.get(), acc.scope);
  return value;
}

// SUMMING, MULTIPLYING, MINIMIZING and MAXIMIZING: (CLAUSE e) or (CLAUSE e
// INTO v), the second element not examined. The first hidden step keeps
// x; an INTO variable must be bound and holds the starting value.
template <class Step>
Ref numericClause(Machine& m, Obj* args, const ClauseText& t, TextView hidden, Step step) {
  int n = ListLen(m, args);
  if (n != 1 && n != 3) return syntaxError(m, t, args);
  Ref x = EVAL(m, first(args));
  Obj* into = n == 3 ? argAt(args, 2) : nullptr;
  Accumulator acc = accumulatorOf(m, into, hidden);
  Ref s;
  if (!IterGet(m, acc.var, s, acc.scope)) {
    if (into) return unboundInto(m, into);
    IterBind(m, acc.var, x.get(), acc.scope);
    return x;
  }
  bool failedBefore = m.errFlag;
  return store(m, acc, step(x.get(), s.get()), failedBefore);
}

Ref summing(Machine& m, Obj* args, const ClauseText& t) {
  return numericClause(m, args, t, u".summ.", [&](Obj* x, Obj* s) { return combine(m, t.entry, ExactOp::Add, x, s); });
}

Ref multiplying(Machine& m, Obj* args, const ClauseText& t) {
  return numericClause(m, args, t, u".mult.", [&](Obj* x, Obj* s) { return combine(m, t.entry, ExactOp::Mul, x, s); });
}

template <bool Maximize>
Ref extremum(Machine& m, Obj* args, const ClauseText& t) {
  return numericClause(m, args, t, Maximize ? u".maxi." : u".mini.", [&](Obj* x, Obj* s) {
    return m.isNil(s) ? Ref(x) : keepBetter(m, t.entry, Maximize, x, s);
  });
}

// COUNTING: an INTO variable is read before e and not tested for a binding;
// NIL counts from 0.
Ref counting(Machine& m, Obj* args, const ClauseText& t) {
  int n = ListLen(m, args);
  if (n != 1 && n != 3) return syntaxError(m, t, args);
  Obj* into = n == 3 ? argAt(args, 2) : nullptr;
  Accumulator acc = accumulatorOf(m, into, u".count.");
  Ref c;
  bool bound = IterGet(m, acc.var, c, acc.scope);
  Ref x = EVAL(m, first(args));
  bool counts = !m.isNil(x.get());
  if (!bound && !into) {
    c = MakeFixed(m, counts ? 1 : 0);
    IterBind(m, acc.var, c.get(), acc.scope);
    return c;
  }
  if (m.isNil(c.get())) c = MakeFixed(m, 0);
  if (!counts) return c;
  bool failedBefore = m.errFlag;
  return store(m, acc, combine(m, t.entry, ExactOp::Add, MakeFixed(m, 1), c.get()), failedBefore);
}

// ---- COLLECTING and ADJOINING ---------------------------------------------

constexpr std::size_t PollEvery = 65536;

// The shapes (CLAUSE e), (CLAUSE e INTO v), (CLAUSE e AT END|START) and
// (CLAUSE e ? v AT END|START); false for any other.
bool listForm(Machine& m, Obj* args, Obj*& into, bool& atStart) {
  auto endWord = [&](Obj* w) {
    atStart = isWord(w, u"START");
    return atStart || isWord(w, u"END");
  };
  into = nullptr;
  atStart = false;
  switch (ListLen(m, args)) {
    case 1:
      return true;
    case 3:
      if (isWord(argAt(args, 1), u"INTO")) {
        into = argAt(args, 2);
        return true;
      }
      return isWord(argAt(args, 1), u"AT") && endWord(argAt(args, 2));
    case 5:
      into = argAt(args, 2);
      return isWord(argAt(args, 3), u"AT") && endWord(argAt(args, 4));
    default:
      return false;
  }
}

// The last pair of a list; nullptr after the error of reading the rest of
// the atom that ends a dotted list, or after a break.
Pair* lastPair(Machine& m, Obj* list) {
  Obj* p = list;
  for (std::size_t n = 1;; ++n) {
    if (p->isAtom()) {
      m.cdr(p);
      return nullptr;
    }
    Obj* next = asPair(p)->cdr;
    if (m.isNil(next)) return asPair(p);
    p = next;
    if (n % PollEvery == 0 && m.interrupted()) return nullptr;
  }
}

// The last pair of a list COLLECTING extended lately, if no pair was
// written since; nullptr otherwise.
Pair* knownEnd(Machine& m, Obj* list) {
  for (const auto& e : m.collectEnds)
    if (e.list.get() == list && e.writes == pairWrites) return asPair(e.last.get());
  return nullptr;
}

// Puts x at the end of the list after its last pair and remembers the new
// last pair. The other lists remembered keep theirs: the write changed only
// this pair, which ends no other list unless it ends theirs too.
void appendAfter(Machine& m, Obj* list, Pair* last, Obj* x) {
  const uint64_t before = pairWrites;
  Ref end = m.cons(x, nullptr);
  assignCdr(last, end.get());
  Machine::ListEnd* slot = &m.collectEnds[0];
  for (auto& e : m.collectEnds) {
    const bool kept = e.list && e.writes == before && e.last.get() != last && e.list.get() != list;
    if (kept) e.writes = pairWrites;
    else slot = &e;
  }
  *slot = {list, std::move(end), pairWrites};
}

enum class Membership { Member, Absent, Failed };

// ADJOINING's walk: the element is read first, so a dotted end fails as
// reading the first element of its atom. `last` is the last pair passed.
Membership findMember(Machine& m, Obj* list, Obj* x, Pair*& last) {
  std::size_t n = 0;
  for (Obj* p = list; !m.isNil(p); p = asPair(p)->cdr) {
    if (p->isAtom()) {
      m.car(p);
      return Membership::Failed;
    }
    if (EqualTree(m, asPair(p)->car, x)) return Membership::Member;
    last = asPair(p);
    if (++n % PollEvery == 0 && m.interrupted()) return Membership::Failed;
  }
  return Membership::Absent;
}

// Adds x to the list in place at its end, or as a new first pair.
Ref gather(Machine& m, Obj* args, const ClauseText& t, TextView hidden, bool distinct) {
  Obj* into;
  bool atStart;
  if (!listForm(m, args, into, atStart)) return m.fail(Text(t.entry) + u": ошибка в синтаксисе ");
  Ref x = EVAL(m, first(args));
  Accumulator acc = accumulatorOf(m, into, hidden);
  Ref list;
  if (!IterGet(m, acc.var, list, acc.scope)) {
    if (!into) {
      Ref fresh = m.cons(x.get(), nullptr);
      IterBind(m, acc.var, fresh.get(), acc.scope);
      return fresh;
    }
    list = m.nil;
  }
  Pair* last = nullptr;
  if (distinct) {
    Membership found = findMember(m, list.get(), x.get(), last);
    if (found == Membership::Failed) return m.nil;
    if (found == Membership::Member) return list;
  }
  if (atStart || m.isNil(list.get())) {
    list = m.cons(x.get(), list.get());
  } else {
    if (!last) last = knownEnd(m, list.get());
    if (!last) last = lastPair(m, list.get());
    if (!last) return m.nil;
    appendAfter(m, list.get(), last, x.get());
  }
  IterSet(m, acc.var, list.get(), acc.scope);
  return list;
}

Ref collecting(Machine& m, Obj* args, const ClauseText& t) { return gather(m, args, t, u".coll.", false); }
Ref adjoining(Machine& m, Obj* args, const ClauseText& t) { return gather(m, args, t, u".adjj.", true); }

// ---- REDUCING and FINDING -------------------------------------------------

// (REDUCING e BY f INTO v): v := (FUNCALL f (QUOTE x) (QUOTE v)).
Ref reducing(Machine& m, Obj* args, const ClauseText&) {
  if (ListLen(m, args) != 5) return m.fail(u"Reducing: длина списка аргументов должна быть = 5");
  if (!isWord(argAt(args, 1), u"BY") || !isWord(argAt(args, 3), u"INTO"))
    return m.fail(u"Reducing: ошибка в синтаксисе");
  Obj* into = argAt(args, 4);
  Ref x = EVAL(m, first(args));
  Ref a;
  if (!IterGet(m, into, a, IterScope::Lexical)) a = m.nil;
  Atom* quote = MakeAtom(m, u"QUOTE");
  auto quoted = [&](Obj* v) { return m.cons(quote, m.cons(v, nullptr).get()); };
  Ref tail = m.cons(quoted(x.get()).get(), m.cons(quoted(a.get()).get(), nullptr).get());
  Ref call = m.cons(MakeAtom(m, u"FUNCALL"), m.cons(argAt(args, 2), tail.get()).get());
  Ref r = EVAL(m, call.get());
  IterSet(m, into, r.get(), IterScope::Lexical);
  return r;
}

// Whether criterion k beats the best b: exact where neither is a FLOAT
// (rationals by value), else as doubles.
bool beats(Obj* k, Obj* b, bool maximize) {
  auto hasFloat = [](const Obj* o) { return o->isAtom() && (static_cast<const Atom*>(o)->cls & Cls::Float); };
  int order;
  if (!hasFloat(k) && !hasFloat(b)) {
    order = exactCompare(k, b, isClass(k, Cls::Rational) || isClass(b, Cls::Rational));
  } else {
    double dk = leadingDouble(k, true), db = leadingDouble(b, true);
    order = (dk > db) - (dk < db);
  }
  return maximize ? order > 0 : order < 0;
}

Ref findBest(Machine& m, Obj* args, Obj* into, bool maximize) {
  Ref x = EVAL(m, first(args));
  Ref k = EVAL(m, argAt(args, 2));
  Ref b;
  if (!IterGet(m, into, b, IterScope::Private) || m.isNil(b.get())) {
    IterBind(m, into, k.get(), IterScope::Private);
  } else if (beats(k.get(), b.get(), maximize)) {
    IterSet(m, into, k.get(), IterScope::Private);
  } else {
    return m.nil;
  }
  IterSet(m, into, x.get(), IterScope::Lexical);
  return x;
}

Ref finding(Machine& m, Obj* args, const ClauseText&) {
  int n = ListLen(m, args);
  if (n != 5 && n != 7) return m.fail(u"Finding: длина списка аргументов должна быть 5 или 7");
  Obj* how = argAt(args, 1);
  bool suchThat = isWord(how, u"SUCH-THAT");
  bool maximize = isWord(how, u"MAXIMIZING");
  if (!(suchThat || maximize || isWord(how, u"MINIMIZING")) || !isWord(argAt(args, 3), u"INTO"))
    return m.fail(u"Finding: ошибка в синтаксисе");
  Obj* into = argAt(args, 4);
  if (!suchThat) return findBest(m, args, into, maximize);
  Ref x = EVAL(m, first(args));
  Ref passed = EVAL(m, argAt(args, 2));
  if (!m.isNil(passed.get())) {
    IterSet(m, into, x.get(), IterScope::Lexical);
    m.loopSignal = -1;  // ends the ITER with x
    return m.cons(x.get(), nullptr);
  }
  if (n == 5) return m.nil;
  Ref y = EVAL(m, argAt(args, 6));
  IterSet(m, into, y.get(), IterScope::Lexical);
  return y;
}

// ---- the builtins ---------------------------------------------------------

constexpr ClauseText SummingText{u"Summing", u"SUMMING", u"SUMMING"};
constexpr ClauseText MultiplyingText{u"Multiplying", u"Multiplying", u"Multiplying"};
constexpr ClauseText CountingText{u"Counting", u"Counting", u"COUNTING"};
constexpr ClauseText CollectingText{u"Collecting", u"Collecting", u"Collecting"};
constexpr ClauseText AdjoiningText{u"Adjoining", u"Adjoining", u"Adjoining"};
constexpr ClauseText ReducingText{u"Reducing", u"Reducing", u"Reducing"};
constexpr ClauseText FindingText{u"Finding", u"Finding", u"Finding"};
constexpr ClauseText MinimizingText{u"Minimizing", u"MINIMIZING", u"MINIMIZING"};
constexpr ClauseText MaximizingText{u"Maximizing", u"MAXIMIZING", u"MAXIMIZING"};

Ref Summing(Machine& m, Obj* a) { return runClause(m, a, SummingText, summing); }
Ref Multiplying(Machine& m, Obj* a) { return runClause(m, a, MultiplyingText, multiplying); }
Ref Counting(Machine& m, Obj* a) { return runClause(m, a, CountingText, counting); }
Ref Collecting(Machine& m, Obj* a) { return runClause(m, a, CollectingText, collecting); }
Ref Adjoining(Machine& m, Obj* a) { return runClause(m, a, AdjoiningText, adjoining); }
Ref Reducing(Machine& m, Obj* a) { return runClause(m, a, ReducingText, reducing); }
Ref Finding(Machine& m, Obj* a) { return runClause(m, a, FindingText, finding); }
Ref Minimizing(Machine& m, Obj* a) { return runClause(m, a, MinimizingText, extremum<false>); }
Ref Maximizing(Machine& m, Obj* a) { return runClause(m, a, MaximizingText, extremum<true>); }

const Binding accumulateBindings[] = {
    {u"SUMMING", Summing},       {u"MULTIPLYING", Multiplying}, {u"COUNTING", Counting},
    {u"COLLECTING", Collecting}, {u"ADJOINING", Adjoining},     {u"REDUCING", Reducing},
    {u"FINDING", Finding},       {u"MINIMIZING", Minimizing},   {u"MAXIMIZING", Maximizing},
};

}  // namespace

extern const std::span<const Binding> accumulateTable = accumulateBindings;

}  // namespace ql
