// The evaluator's short route for the statements of block bodies (PROG,
// the loops, bodies run form by form): a call of a special form that
// nothing watches runs its handler with the evaluator's round done here,
// less the tests its call passed; a defined function's call takes the step
// EVAL's short routes take for it; any other statement goes through EVAL.
#pragma once

#include "core/debugger.h"
#include "core/dispatch.h"
#include "core/eval.h"
#include "core/memguard.h"
#include "core/quickeval.h"
#include "core/structure.h"

namespace ql {

// Whether the statements begun here may skip EVAL's round: no local
// function about, and room for one more level and FUNC stack entry. Every
// statement of a block body starts at the block's own depth, with what the
// statements before it pushed popped again, so a walk asks once.
[[gnu::always_inline]] inline bool statementRoom(const Machine& m) {
  return !m.labelsAbout() && m.evalDepth < MaxEvalDepth && !m.funcStack.full();
}

// The handler of a statement EVAL would run straight to a special form's
// handler (BuiltinEntry::statement), nullptr for any other; `room` is
// statementRoom. Anything its round would serve (a watched step,
// statistics, a breakpoint, a local function of that name, the depth and
// FUNC stack limits, a dotted or circular argument list, QUOTE and ASSERT)
// takes the usual way.
[[gnu::always_inline]] inline Handler plainStatement(Machine& m, Obj* statement, bool room) {
  Atom* head = statement && room ? unwatchedHead(m, statement, Cls::Fsubr) : nullptr;
  if (!head || (head->tag & Tag::Breakpoint)) return nullptr;
  Obj* args = asPair(statement)->cdr;
  if (!m.isNil(args) && (args->isAtom() || IsCircular(asPair(args)->cdr))) return nullptr;
  return builtinEntryOf(m, head).statement;
}

// The round around a statement plainStatement chose: the depth and FUNC
// stack entries, the handler under the memory guard, the return stop, the
// multiple values and the step's end. `handler` may be the handler's body
// itself, inline where a block body runs it most (SETQ in PROG).
template <class Run>
[[gnu::always_inline]] inline Ref runPlainStatement(Machine& m, Obj* statement, Run handler) {
  Atom* name = asAtom(asPair(statement)->car);
  Obj* args = asPair(statement)->cdr;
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

// A statement's value: through the handler plainStatement chose; a call of
// a defined function by the step that makes it in one frame, as EVAL's
// short routes do; any other by EVAL.
[[gnu::always_inline]] inline Ref runStatement(Machine& m, Obj* statement, Handler handler) {
  if (handler) return runPlainStatement(m, statement, handler);
  if (Atom* f = statement ? unwatchedHead(m, statement, Cls::Expr) : nullptr)
    if (Obj* args = asPair(statement)->cdr; plainExprArgs(m, args)) return exprCallStep(m, f, args);
  return EVAL(m, statement);
}

inline Ref evalStatement(Machine& m, Obj* statement, bool room) {
  return runStatement(m, statement, plainStatement(m, statement, room));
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
