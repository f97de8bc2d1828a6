// SETQ's usual step inline, for PROG, whose statements run it on every
// pass of a loop, and the parts of an assignment that SET, DEFVAR and
// DEFGLOB share with it; the rest of them is variables.cpp.
#pragma once

#include "core/quickeval.h"
#include "forms/support.h"

namespace ql {

Ref lspSetq(Machine& m, Obj* args);

// Assigns a variable that has no lexical binding: its global one, else a
// new global binding with the note.
[[gnu::noinline]] void assignGlobal(Machine& m, Atom* var, Obj* value);

// Assigns a variable: its lexical binding, else a global one. Inline with
// the lexical case, the one of every loop.
inline void assignVariable(Machine& m, Atom* var, Obj* value) {
  watchAssign(m, var, value);
  if (Pair* b = findLexBinding(m, var)) setBindingValue(m, b, value, b->tag);
  else assignGlobal(m, var, value);
}

// The refusal of SETQ, DEFVAR and DEFGLOB for a constant or a number or
// string atom; false (error raised) when refused.
[[gnu::noinline]] bool mayAssignSlow(Machine& m, const Atom* a, TextView who);
// Inline for the usual variable, which has none of the bits that refuse it
// (a keyword's name starts with ":", the only name isKeyword sees here).
inline bool mayAssign(Machine& m, const Atom* a, const char16_t* who) {
  constexpr uint32_t refusing = Cls::Apval | Cls::Fixed | Cls::Float | Cls::Bits | Cls::String;
  if (!(a->cls & refusing) && !a->keyword) [[likely]] return true;
  return mayAssignSlow(m, a, who);
}

// The pair count of SETQ and SET: even, and at least one pair.
[[gnu::noinline]] bool countsEven(Machine& m, Obj* args, TextView who);
// The second cell of a list of exactly two, the usual one pair; nullptr
// for any other.
inline Pair* onePair(Obj* args) {
  Obj* second = rest(args);
  return second && second->isPair() && !asPair(second)->cdr ? asPair(second) : nullptr;
}

// SETQ's count of the global bindings. Its readers (status panels, views,
// the servers' lines) run between evaluations, after the recount that ends
// each one; so while the context's head and the count stay as SETQ last
// left them, the case of every loop, the walk is skipped. Bindings come and
// go by a new head; what changes inside (UNSET) the recount after the
// evaluation sees.
[[gnu::noinline]] void countGlobals(Machine& m);
inline void recountGlobals(Machine& m) {
  if (m.globCtx.get() != m.globCountedHead || m.globCount != m.globCounted) [[unlikely]]
    countGlobals(m);
}

[[gnu::noinline]] Atom* setqNotAtom(Machine& m);

// One pair of SETQ: its value, or false with the state atom that stopped it.
inline bool assignPair(Machine& m, Obj* var, Obj* form, Ref& value) {
  if (!var || var->isPair()) {
    value = setqNotAtom(m);
    return false;
  }
  if (!mayAssign(m, asAtom(var), u"SETQ")) {
    value = m.errState;
    return false;
  }
  value = evalValue(m, form);
  if (Atom* s = m.stateAtom()) {
    value = s;
    return false;
  }
  assignVariable(m, asAtom(var), value.get());
  return true;
}

// The pairs of a SETQ whose count is right: the last value, or the state
// atom that stopped them.
Ref assignPairs(Machine& m, Obj* args);

// SETQ: the usual one pair, a proper list, is assigned inline; the count
// is measured only for the others.
[[gnu::always_inline]] inline Ref setqForm(Machine& m, Obj* args) {
  Ref result;
  if (Pair* second = onePair(args)) [[likely]]
    assignPair(m, asPair(args)->car, second->car, result);
  else if (countsEven(m, args, u"SETQ"))
    result = assignPairs(m, args);
  else
    result = m.errState;
  recountGlobals(m);
  return result;
}

// setqForm as a statement's handler to be inlined.
constexpr auto inlineSetq = [](Machine& m, Obj* args) { return setqForm(m, args); };

}  // namespace ql
