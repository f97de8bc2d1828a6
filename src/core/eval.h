// The evaluator: EVAL and its helpers, the three variable contexts, the
// multiple-values register, the depth limit, the function and block stacks
// and the trace lines of traced functions. Lambda-list binding is pairlis.h;
// builtins are reached through dispatch.h.
#pragma once

#include "core/machine.h"

namespace ql {

constexpr int MaxEvalDepth = 6000;

Ref EVAL(Machine& m, Obj* x);
// What EVAL does after every step, for loops whose passes may evaluate
// nothing: the interruption poll when due (Machine::interrupted) and the
// trim of unused number atoms once they crowd the object list.
void betweenSteps(Machine& m);
Ref EVATOM(Machine& m, Atom* a);
Ref Assoc(Machine& m, Atom* a);
Ref EVLIS(Machine& m, Obj* list);
Ref Apply_(Machine& m, Obj* function, Obj* args);
Ref EVFUN(Machine& m, Atom* a, Obj* args);
Ref EVLAM(Machine& m, Obj* lambda, Obj* args, Obj* whole);

// The name a call is made by: the printed name in upper case.
Text callName(const Machine& m, const Atom* a);

void ClearFuncStack(Machine& m);
// Inline: every call passes through it; growing the stack and its
// overflow are out of line.
void funcStackFull(Machine& m, Atom* a);
inline void PushFunc(Machine& m, Atom* a) {
  if (m.funcStack.full()) [[unlikely]]
    return funcStackFull(m, a);
  m.funcStack.push(a);
}
void PopFunc(Machine& m);
void ClearLoopStack(Machine& m);
void PushLoop(Machine& m, int16_t id);
int16_t PopLoop(Machine& m);
bool InLoopStack(const Machine& m, int16_t id);

// After a body ran with the global context `saved`: the global variables
// it created (bindings in `kept` above `saved`) go on in the current global
// context; bindings of dynamic variables and of variables already global go.
void keepNewGlobals(Machine& m, Ref kept, const Ref& saved);

// Pushes the binding (variable value) onto a context, taking over the
// caller's reference to the value. Inline: every variable bound by a call
// runs it.
inline void pushBindingTaking(Machine& m, Ref& ctx, Obj* var, Obj* value) {
  retain(var);
  Pair* binding = m.heap.newPairTaking(var, m.heap.newPairTaking(value, nullptr));
  ctx = Ref::adopt(m.heap.newPairTaking(binding, ctx.detach()));
}
// The same, the value counted anew.
inline void pushBinding(Machine& m, Ref& ctx, Obj* var, Obj* value) {
  retain(value);
  pushBindingTaking(m, ctx, var, value);
}
// The binding pair (variable value) of a variable in a context, or nullptr.
Pair* findBinding(Obj* ctx, const Obj* var);

// Dump lines of the evaluator: an entry line raises the depth.
void dumpEnter(Machine& m, TextView text);
void dumpLeave(Machine& m, TextView text, bool always = false);

}  // namespace ql
