// The evaluator's short route for the statements of block bodies (PROG,
// the loops, bodies run form by form): a call of a special form that
// nothing watches runs its handler with the evaluator's round done here,
// less the tests its call passed; any other statement goes through EVAL.
#pragma once

#include "core/debugger.h"
#include "core/dispatch.h"
#include "core/eval.h"
#include "core/memguard.h"
#include "core/structure.h"

namespace ql {

// The builtin id of a statement EVAL would run straight to a special form's
// handler, -1 for any other. Anything its round would serve (a watched
// step, statistics, a breakpoint, a local function of that name, the depth
// and FUNC stack limits, a dotted or circular argument list, QUOTE and
// ASSERT) takes the usual way.
[[gnu::always_inline]] inline int plainStatement(Machine& m, Obj* statement) {
  Atom* head = statement ? unwatchedHead(m, statement, Cls::Fsubr) : nullptr;
  if (!head || (head->tag & Tag::Breakpoint)) return -1;
  Obj* args = asPair(statement)->cdr;
  if (!m.isNil(args) && (args->isAtom() || IsCircular(asPair(args)->cdr))) return -1;
  if (m.statFlag || !m.isNil(m.labelsCtx.get()) || m.evalDepth >= MaxEvalDepth || m.funcStack.full())
    return -1;
  int id = builtinOf(m, head);
  if (id < 0 || id == m.quoteId || id == m.assertId) return -1;
  const BuiltinEntry& e = m.builtins[std::size_t(id)];
  return e.form == ArgForm::List && e.handler ? id : -1;
}

// The round around a statement plainStatement chose: the depth and FUNC
// stack entries, the handler under the memory guard, the return stop, the
// multiple values and the step's end.
[[gnu::always_inline]] inline Ref runPlainStatement(Machine& m, Obj* statement, int id) {
  Atom* name = asAtom(asPair(statement)->car);
  Obj* args = asPair(statement)->cdr;
  Handler handler = m.builtins[std::size_t(id)].handler;
  ++m.evalDepth;
  m.busyFlag = true;
  m.mvFlag = false;
  m.funcStack.push(name);
  Ref result = guardedCall(m, [&] { return handler(m, args); });
  PopFunc(m);
  if (name->tag & Tag::Breakpoint) [[unlikely]]
    DbgOnReturn(m, name, result.get());
  takeFirstValue(m, result);
  endStep(m, result.get());
  return result;
}

// A statement's value: through its id from plainStatement, or EVAL for -1.
[[gnu::always_inline]] inline Ref runStatement(Machine& m, Obj* statement, int id) {
  return id < 0 ? EVAL(m, statement) : runPlainStatement(m, statement, id);
}

inline Ref evalStatement(Machine& m, Obj* statement) {
  return runStatement(m, statement, plainStatement(m, statement));
}

// What the round of a plain statement leaves when its handler's work was
// done without it (a GO that jumped at once): no multiple values, and the
// poll and trim that end every step.
inline void endSkippedStatement(Machine& m) {
  m.mvFlag = false;
  if (m.mvList) m.mvList = nullptr;
  betweenSteps(m);
}

}  // namespace ql
