// EVAL's short steps, inline where the evaluator and the forms evaluate a
// value themselves, on a step with no flag set and nothing watching: an
// atom; a call of a builtin's direct form on bound atoms (a leaf call:
// (ADD1 I), (CDR L), (= I N)); and a defined function's call, made with its
// step in one frame. evalQuick(m, x) and evalChosen(m, x) do what
// EVAL(m, x) does, without EVAL's call on those steps.
#pragma once

#include "core/dispatch.h"
#include "core/eval.h"

namespace ql {

[[gnu::noinline]] Atom* unboundVariable(Machine& m, Atom* a);

// A variable's binding: in the lexical context, then in the global one.
[[gnu::always_inline]] inline Pair* bindingOf(Machine& m, Atom* a) {
  Pair* b = findLexBinding(m, a);
  return b ? b : globalBinding(m, a);
}

[[gnu::always_inline]] inline Obj* valueOf(Pair* binding) {
  Obj* cell = binding->cdr;
  return cell && cell->isPair() ? asPair(cell)->car.get() : nullptr;
}

// Whether an atom is no variable: a constant, a number, a string or a
// keyword; and what it stands for then.
[[gnu::always_inline]] inline bool isConstant(const Atom* a) {
  return (a->cls & (Cls::Apval | Cls::Numeric | Cls::String)) || a->keyword;
}
[[gnu::always_inline]] inline Obj* constantOf(const Machine& m, Atom* a) {
  return (a->cls & Cls::Apval) && !m.isNil(a->value) ? a->value : a;
}

// Assoc without its dump lines.
[[gnu::always_inline]] inline Ref variableValue(Machine& m, Atom* a) {
  if (Pair* b = bindingOf(m, a)) return valueOf(b);
  return unboundVariable(m, a);
}

// EVATOM without its dump lines: constants, numbers, strings and keywords
// stand for themselves; a variable is looked up, through Assoc while the
// dump shows its lines.
[[gnu::always_inline]] inline Ref atomValue(Machine& m, Atom* a, bool dump) {
  if (isConstant(a)) return constantOf(m, a);
  return dump ? Assoc(m, a) : variableValue(m, a);
}

// A variable's or a constant's value without a failure, not counted: false
// for an unbound variable. Inline: a leaf call reads each argument by it.
[[gnu::always_inline]] inline bool boundValue(Machine& m, Atom* a, Obj*& value) {
  if (isConstant(a)) value = constantOf(m, a);
  else if (Pair* b = bindingOf(m, a)) value = valueOf(b);
  else return false;
  return true;
}

// An atom, on a step with no flag set and nothing watching, needs no more
// of EVAL's frame than the poll: it cannot go deeper.
[[gnu::always_inline]] inline bool isQuickAtom(const Machine& m, Obj* x) {
  return !m.stepWord && x->isAtom() && m.evalDepth < MaxEvalDepth;
}

// `trim`: whether the step ends with the trim test as well as the poll. An
// argument's need not: looking up a value makes no atoms, and the call it
// belongs to tests when it ends.
template <bool trim>
[[gnu::always_inline]] inline Ref evalQuickAtom(Machine& m, Atom* a) {
  m.mvFlag = false;
  m.busyFlag = true;
  Ref result = atomValue(m, a, false);
  if (trim) betweenSteps(m);
  else if (m.pollDue()) m.poll();
  return result;
}

// A call whose head may name a builtin with a direct form (isLeafHead)
// and whose first argument, if any, is an atom (leafArgs), on a step with
// no flag set and nothing watching: tryLeafCall decides the rest. A nested
// call as the first argument rules it out here, before tryLeafCall's
// lookups, unless `calls` lets one of a builtin through.
template <bool calls = false>
[[gnu::always_inline]] inline bool leafArgs(const Machine& m, Obj* args) {
  if (!args || !args->isPair()) return true;
  Obj* arg = asPair(args)->car;
  return arg && (arg->isAtom() || (calls && unwatchedHead(m, arg, Cls::Subr)));
}
template <bool calls = false>
[[gnu::always_inline]] inline bool isLeafHead(const Machine& m, Obj* x) {
  return unwatchedHead(m, x, Cls::Subr) && leafArgs<calls>(m, asPair(x)->cdr);
}

// The builtin a call through `a` reaches when it has a direct form and no
// breakpoint has to see the call, on a step with nothing watching (so no
// statistics either); nullptr otherwise.
[[gnu::always_inline]] inline const BuiltinEntry* directBuiltin(Machine& m, Atom* a) {
  if (a->tag & Tag::Breakpoint) return nullptr;
  const BuiltinEntry& e = builtinEntryOf(m, a);
  return e.direct.run ? &e : nullptr;
}

// The end of a leaf call whose arguments' values are read: false when the
// direct form declines.
[[gnu::always_inline]] inline bool runLeaf(Machine& m, const Direct& d, Obj* const* values, Ref& result) {
  m.busyFlag = true;
  m.mvFlag = false;
  if (!d.run(m, values, result)) return false;
  if (m.mvList) m.mvList = nullptr;  // a direct form gives one value
  betweenSteps(m);
  return true;
}

// Whether each argument that is a call names a builtin: a defined
// function's call rules leafCallOfCalls out before its frame.
[[gnu::always_inline]] inline bool callsOfBuiltins(const Machine& m, Obj* args) {
  for (Obj* l = args; l && l->isPair(); l = asPair(l)->cdr) {
    Obj* x = asPair(l)->car;
    if (x && x->isPair() && !unwatchedHead(m, x, Cls::Subr)) return false;
  }
  return true;
}

// The rest of a leaf call of `a` that tryLeafCall left at an argument that
// is a call: the values before it read, `from` its place and `rest` the
// argument list from there. Made the same way when each such argument is a
// leaf call itself; false otherwise.
[[gnu::noinline]] bool leafCallOfCalls(Machine& m, Atom* a, const Direct& d, Obj** values, int from, Obj* rest,
                                       Ref& result);

// The values of a leaf call's arguments from the place `from` on (`args`
// the list from there), as many as the direct form takes, into `values`:
// 1 when all are read, 0 when the call is no leaf call. An argument that is
// a call goes to onCall(i, cell), `cell` the pair that holds it, which
// reads values[i] (1), refuses the call (0) or stops the reading with its
// answer (-1).
template <class OnCall>
[[gnu::always_inline]] inline int leafValues(Machine& m, const Direct& d, Obj* args, Obj** values, OnCall onCall,
                                             int from = 0) {
  Obj* l = args;
  for (int i = from; i < d.arity; ++i, l = asPair(l)->cdr) {
    if (!l || !l->isPair()) return 0;
    Obj* x = asPair(l)->car;
    if (x && x->isPair()) {
      if (int r = onCall(i, l); r <= 0) return r;
    } else if (!x || !boundValue(m, asAtom(x), values[i])) {
      return 0;
    }
    if (values[i] == m.errState && i + 1 < d.arity) return 0;
  }
  return m.isNil(l) ? 1 : 0;
}
// An argument that is a call ends the reading with -1.
constexpr auto stopAtCall = [](int, Obj*) { return -1; };

// A call of a builtin's direct form whose arguments are all constants and
// bound variables. Such a call cannot go deeper, fail before its builtin
// runs or show its frame to anything, so it is made without one; and as no
// evaluation runs before its builtin returns, the contexts and constants
// keep its argument values alive without counting them. 1 when made; 0
// when it is not such a call or the direct form declines, -1 at an
// argument that is a call, which `nested` hands on to leafCallOfCalls
// (1 or 0 then). The call then takes the usual way from the start (reading
// the arguments again changes nothing). Inlined into EVAL: a leaf call
// then costs no frame of its own.
template <bool nested = false>
[[gnu::always_inline]] inline int tryLeafCall(Machine& m, Atom* a, Obj* args, Ref& result) {
  if (m.labelsAbout() || m.evalDepth + 1 >= MaxEvalDepth || m.funcStack.full()) return 0;
  const BuiltinEntry* e = directBuiltin(m, a);
  if (!e) return 0;
  const Direct& d = e->direct;
  Obj* values[MostDirectArgs];
  int from = 0;
  Obj* rest = nullptr;
  int read = leafValues(m, d, args, values, [&](int i, Obj* cell) {
    from = i;
    rest = cell;
    return -1;
  });
  if (read > 0) return runLeaf(m, d, values, result);
  if (nested && read < 0) return leafCallOfCalls(m, a, d, values, from, rest, result) ? 1 : 0;
  return read;
}

// Whether the arguments of a call of a defined function (EXPR), on a step
// with no flag set and nothing watching, let it take exprCallStep: no LABELS
// function about and no dotted call (f . x).
[[gnu::always_inline]] inline bool plainExprArgs(const Machine& m, Obj* args) {
  return (m.isNil(args) || args->isPair()) && !m.labelsAbout();
}

// EVAL's step for a call of the defined function `a` whose arguments passed
// plainExprArgs, made in the frame of the call itself: what EVAL, Apply_
// and EVFUN do for it, less the tests made before it.
[[gnu::noinline]] Ref exprCallStep(Machine& m, Atom* a, Obj* args);

// EVAL's step for a builtin's (SUBR's) call that EVAL's short steps cannot
// take, as an argument calls something else than a builtin:
// (+ (FIB (- N 1)) ...), (* N (FACT (SUB1 N))); made in the frame of the
// call itself, as exprCallStep makes a defined function's.
[[gnu::noinline]] Ref subrCallStep(Machine& m, Atom* a, Obj* args);

// What EVAL(m, x) does, with the form's head classed once for the short
// routes: an atom (`trim` as for evalQuickAtom); a defined function's call,
// made with its step in one frame; a builtin's call, which `subr(f, args,
// result)` makes when it can (true then). Anything else goes to EVAL.
template <bool trim, class SubrRoute>
[[gnu::always_inline]] inline Ref evalRouted(Machine& m, Obj* x, SubrRoute subr) {
  if (x && !m.stepWord) {
    if (x->isAtom()) {
      if (m.evalDepth < MaxEvalDepth) return evalQuickAtom<trim>(m, asAtom(x));
    } else if (Atom* f = headAtom(x)) {
      Obj* args = asPair(x)->cdr;
      const uint32_t cls = callClass(f);
      if (cls == Cls::Expr && plainExprArgs(m, args)) return exprCallStep(m, f, args);
      Ref result;
      if (cls == Cls::Subr && subr(f, args, result)) return result;
    }
  }
  return EVAL(m, x);
}

// The value of a form a conditional chose, the usual place of a recursive
// call: a defined function's call, or a builtin's call on one (the sum of
// two recursive calls), takes EVAL's step and the call in one frame.
[[gnu::always_inline]] inline Ref evalChosen(Machine& m, Obj* x) {
  return evalRouted<true>(m, x, [&](Atom* f, Obj* args, Ref& result) {
    if (m.labelsAbout() || callsOfBuiltins(m, args)) return false;
    result = subrCallStep(m, f, args);
    return true;
  });
}

// EVAL's short steps: an atom, and a builtin's call whose arguments are
// bound atoms or constants, or (`nested`) such calls themselves. False,
// with nothing done, for any other form. `trim` as for evalQuickAtom.
template <bool trim, bool nested>
[[gnu::always_inline]] inline bool quickStep(Machine& m, Obj* x, Ref& result) {
  if (!x) return false;
  if (isQuickAtom(m, x)) {
    result = evalQuickAtom<trim>(m, asAtom(x));
    return true;
  }
  if (!isLeafHead<nested>(m, x)) return false;
  Atom* a = asAtom(asPair(x)->car);
  Obj* args = asPair(x)->cdr;
  return tryLeafCall<nested>(m, a, args, result) > 0;
}

// EVAL's step for a form quickStep did not take.
[[gnu::noinline]] Ref evalAfterQuick(Machine& m, Obj* x);

// What EVAL(m, x) does, with its short steps for an atom and a leaf call
// inline; a nested call goes to EVAL. `trim` as for evalQuickAtom.
template <bool trim = true>
[[gnu::always_inline]] inline Ref evalQuick(Machine& m, Obj* x) {
  Ref result;
  if (quickStep<trim, false>(m, x, result)) return result;
  return EVAL(m, x);
}

// The same with all of EVAL's short steps inline, for a value that is
// often a nested builtin call: (SETQ S (+ S (CAR L))).
[[gnu::always_inline]] inline Ref evalValue(Machine& m, Obj* x) {
  Ref result;
  if (quickStep<true, true>(m, x, result)) return result;
  return evalAfterQuick(m, x);
}

}  // namespace ql
