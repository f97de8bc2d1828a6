// Lambda-list binding: the kind of a lambda list and PairLis, which binds
// the parameters of one call onto the lexical context (the global context
// for dynamic variables). Failures show only as the error flag.
#pragma once

#include "core/debugger.h"
#include "core/machine.h"

namespace ql {

// 0..9 by the keywords present, +100 with a leading &WHOLE, or a negative
// code for a malformed list.
int LambdaListKind(Machine& m, Obj* list);
void PairLis(Machine& m, Obj* formals, Obj* actuals, Obj* whole);
// bindValues past a list bound before.
void bindValuesFully(Machine& m, Obj* formals, Obj** values, int& n);

// A call of a function whose plain lambda list was bound before: the list
// still holds the variables its plan noted (distinct atoms then, so now),
// none of them since made a constant or dynamic. Each variable is compared
// with the list before it is read, so a stale plan reads no freed object.
[[gnu::always_inline]] inline bool bindPlanned(Machine& m, Obj* formals, Obj** values, int n) {
  const CallPlan& plan = m.callPlans.of(formals);
  if (plan.formals != formals || plan.count != n) return false;
  Obj* f = formals;
  for (int i = 0; i < n; ++i, f = asPair(f)->cdr) {
    Obj* var = plan.vars[i];
    if (!f || !f->isPair() || asPair(f)->car != var || (asAtom(var)->cls & Cls::Apval) || (var->tag & Tag::Dynamic))
      return false;
  }
  if (!m.isNil(f)) return false;
  m.frames.pushAtoms(uint32_t(n), plan.vars, values);
  return true;
}

// PairLis of the list of n values held in an array, the list made only
// for a lambda list other than plain variables as many as the values.
// Plain variables take over the array's references: n becomes 0. A list
// bound before, the usual case, is bound inline in the call path; while
// the debugger watches variables, PairLis binds and stops at each in turn.
[[gnu::always_inline]] inline void bindValues(Machine& m, Obj* formals, Obj** values, int& n) {
  if (!dbgWatching(m) && bindPlanned(m, formals, values, n)) {
    n = 0;
    return;
  }
  bindValuesFully(m, formals, values, n);
}

}  // namespace ql
