// AND, OR, COND, IF, WHEN, UNLESS, PROG1, PROG2 and PROGN. IF, WHEN and
// UNLESS build a COND argument list and hand it to COND, whose dump lines
// then show inside theirs. The sequencing forms stop on a pending RETURN or
// GO and pass its value on; AND and OR do not look at the signals.
#include "core/atoms.h"
#include "core/builtins.h"
#include "core/eval.h"
#include "core/quickeval.h"
#include "forms/blocks.h"
#include "forms/support.h"

namespace ql {

namespace {

// AND stops at the first NIL, OR at the first value that is not NIL.
Ref andOr(Machine& m, Obj* args, bool isAnd) {
  TextView name = isAnd ? u"AND" : u"OR";
  formEnter(m, name, args);
  Ref result = isAnd ? m.t : m.nil;
  for (Obj* p = args; !m.isNil(p); p = asPair(p)->cdr) {
    Obj* form = m.car(p);
    if (m.errFlag) return m.errState;
    result = EVAL(m, form);
    if (Atom* s = m.stateAtom()) return s;
    if (m.isNil(result.get()) == isAnd) break;
  }
  if (!result) result = m.nil;
  formLeave(m, name, result.get());
  return result;
}

Ref lspAnd(Machine& m, Obj* args) { return andOr(m, args, true); }
Ref lspOr(Machine& m, Obj* args) { return andOr(m, args, false); }

// One form of a clause, as clauseForms treats it. Inline: IF ends in it.
[[gnu::always_inline]] inline Ref clauseForm(Machine& m, Obj* form) {
  Ref r = evalChosen(m, form);
  if (signalPending(m)) return r;
  if (Atom* s = m.stateAtom()) return s;
  return r;
}

// The forms after a true test; a signal ends them with the value that
// carries it. Inline into COND, as WHEN and UNLESS run them too.
[[gnu::always_inline]] inline Ref clauseForms(Machine& m, Obj* forms) {
  Ref r;
  for (Obj* p = forms; !m.isNil(p); p = asPair(p)->cdr) {
    Obj* form = m.car(p);
    if (m.errFlag) return m.errState;
    r = clauseForm(m, form);
    if (signalPending(m) || m.anyFlag()) return r;
  }
  return r;
}

// A clause's test. T, the usual test of a last clause, is true without
// EVAL's call while nothing watches the steps; its step's end still runs.
// Inline into COND, as clauseForms.
[[gnu::always_inline]] inline Ref clauseTest(Machine& m, Obj* test) {
  if (test != m.t || m.stepWord) return evalQuick(m, test);
  m.mvFlag = false;
  betweenSteps(m);
  return m.t;
}

Ref lspCond(Machine& m, Obj* args) {
  formEnter(m, u"COND", args);
  Ref result = m.nil;
  for (Obj* p = args; !m.isNil(p); p = asPair(p)->cdr) {
    Obj* clause = m.car(p);
    Obj* test = m.errFlag ? nullptr : m.car(clause);  // an atom clause fails here
    if (m.errFlag) return m.errState;
    Ref v = clauseTest(m, test);
    if (Atom* s = m.stateAtom()) return s;
    if (m.isNil(v.get())) continue;
    Obj* forms = asPair(clause)->cdr;
    result = m.isNil(forms) ? Ref(m.fail(u"COND: Неожиданное окончание")) : clauseForms(m, forms);
    break;
  }
  formLeave(m, u"COND", result.get());
  return result;
}

Ref list2(Machine& m, Obj* a, Obj* b) { return m.cons(a, m.cons(b, nullptr).get()); }

// (IF test then [else]) runs as (COND (test then) (T else)). Without the
// dump trace, whose lines are all that building the clauses shows, the
// same steps run on the forms directly.
// Kept out of lspIf, whose frame every recursion through IF carries.
[[gnu::noinline]] Ref ifAsCond(Machine& m, Obj* args, int n) {
  Ref elseForm = n == 3 ? Ref(argAt(args, 2)) : list2(m, MakeAtom(m, u"QUOTE"), m.nil);
  Ref clauses = list2(m, list2(m, argAt(args, 0), argAt(args, 1)).get(),
                      list2(m, m.t, elseForm.get()).get());
  return lspCond(m, clauses.get());
}

[[gnu::noinline]] Atom* ifArgCount(Machine& m) { return m.fail(u"IF: неверное число параметров"); }

Ref lspIf(Machine& m, Obj* args) {
  Obj* forms[3];
  int n = countArgs(m, args, forms, 3);
  if (m.errFlag) return m.errState;
  if (n < 2 || n > 3) return ifArgCount(m);
  if (m.dumpOn) return ifAsCond(m, args, n);
  Ref v = evalQuick(m, forms[0]);
  if (Atom* s = m.stateAtom()) return s;
  if (!m.isNil(v.get())) return clauseForm(m, forms[1]);
  return n == 3 ? clauseForm(m, forms[2]) : Ref(m.nil);
}

// WHEN and UNLESS run as the one clause (test form ...) of a COND. Its
// list is made only for the dump, whose COND lines show it; else the steps
// COND takes for it run on the forms as they stand.
Ref oneClause(Machine& m, Obj* args, Obj* test, TextView countMessage) {
  int n = countArgs(m, args);
  if (m.errFlag) return m.errState;
  if (n < 2) return m.fail(Text(countMessage));
  if (!m.dumpOn) {
    Ref v = clauseTest(m, test);
    if (Atom* s = m.stateAtom()) return s;
    return m.isNil(v.get()) ? Ref(m.nil) : clauseForms(m, rest(args));
  }
  Ref clause = m.cons(test, rest(args));
  return lspCond(m, m.cons(clause.get(), nullptr).get());
}

Ref lspWhen(Machine& m, Obj* args) {
  return oneClause(m, args, first(args),
                   u"WHEN: неверное число параметров (должно быть не менее двух)");
}

Ref lspUnless(Machine& m, Obj* args) {
  Ref test = list2(m, m.notAtom ? m.notAtom.get() : MakeAtom(m, u"NOT"), first(args));
  return oneClause(m, args, test.get(),
                   u"UNLESS: неверное число параметров (должно быть не менее двух)");
}

// PROG1 keeps the first value, PROG2 the second, PROGN (keep 0) the last.
Ref sequence(Machine& m, Obj* args, int keep) {
  Ref result = m.nil;
  int i = 0;
  for (Obj* p = args; !m.isNil(p); p = asPair(p)->cdr) {
    Obj* form = m.car(p);
    if (m.errFlag) return m.errState;
    Ref v = EVAL(m, form);
    if (Atom* s = m.stateAtom()) return s;
    if (signalPending(m)) return v;
    if (keep == 0 || keep == ++i) result = v;
  }
  return result;
}

Ref lspProg1(Machine& m, Obj* args) { return sequence(m, args, 1); }
Ref lspProg2(Machine& m, Obj* args) { return sequence(m, args, 2); }
Ref lspProgn(Machine& m, Obj* args) { return sequence(m, args, 0); }

const Binding conditionalBindings[] = {
    {u"AND", lspAnd},
    {u"OR", lspOr},
    {u"COND", lspCond},
    {u"IF", lspIf, u"IF"},
    {u"WHEN", lspWhen, u"WHEN"},
    {u"UNLESS", lspUnless, u"UNLESS"},
    {u"PROG1", lspProg1, u"PROG1"},
    {u"PROG2", lspProg2, u"PROG2"},
    {u"PROGN", lspProgn, u"PROGN"},
};

}  // namespace

extern const std::span<const Binding> conditionalTable = conditionalBindings;

}  // namespace ql
