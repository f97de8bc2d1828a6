#include "system/timer.h"

#include <algorithm>
#include <climits>

#include "core/builtins.h"
#include "core/eval.h"
#include "core/handlers.h"
#include "core/memguard.h"
#include "core/structure.h"

namespace ql {

namespace {

// What a tick's evaluation may leave changed in the evaluation it runs in.
struct InterruptedState {
  explicit InterruptedState(Machine& m)
      : m(m),
        lex(saveLex(m)),
        lexBase(m.frames.size()),
        globCtx(m.globCtx),
        labelsCtx(m.labelsCtx),
        mvList(m.mvList),
        errText(m.errText),
        noteText(m.noteText),
        mvFlag(m.mvFlag),
        busyFlag(m.busyFlag),
        dbgStepMode(m.dbgStepMode),
        dbgState(m.dbgState),
        depths(m) {}

  // The error flag goes back to clear, the message to the interrupted
  // one's. After a failure the global context rolls back as after a failed
  // input, keeping the global variables made.
  void restore(bool failed) {
    restoreLex(m, lex, lexBase);
    m.labelsCtx = labelsCtx;
    if (failed) keepNewGlobals(m, globCtx);
    m.mvList = mvList;
    m.mvFlag = mvFlag;
    m.errFlag = false;
    m.errText = errText;
    m.noteText = noteText;  // the tick's notes are not the input's
    m.busyFlag = busyFlag;
    m.dbgStepMode = dbgStepMode;
    m.dbgState = dbgState;
    depths.restore(m);
  }

  Machine& m;
  LexMark lex;
  uint32_t lexBase;
  Ref globCtx, labelsCtx, mvList;
  Text errText, noteText;
  bool mvFlag, busyFlag, dbgStepMode;
  int dbgState;
  EvalDepths depths;
};

// Arms the host's clock for the interval now stored; a stopped or
// negative interval gives no ticks.
void armClock(Machine& m) {
  Machine* machine = &m;
  int32_t ms = m.timerInterval > 0 ? m.timerInterval : 0;
  m.host->armTimer(ms, [machine] { timerTick(*machine); });
}

// (TIMSTART expression interval): the interval as written, a FIXED.
Ref timStart(Machine& m, Obj* args) {
  if (m.isNil(args)) return m.fail(u"У функции TIMSTART опущены аргументы");
  if (!hasArg(args, 1)) return m.fail(u"У функции TIMSTART опущен интервал таймера");
  Obj* interval = argAt(args, 1);
  if (!interval || !interval->isAtom() || asAtom(interval)->cls != Cls::Fixed)
    return m.fail(u"У функции TIMSTART интервал таймера - не число FIXED");
  const Atom* a = asAtom(interval);
  bool negative = !a->storedName().empty() && a->storedName()[0] == u'-';
  int64_t ms = a->numCache == NumCache::Int ? a->num.i : negative ? INT32_MIN : INT32_MAX;
  m.timerExpr = CopyTree(m, first(args));
  m.timerInterval = int32_t(std::clamp<int64_t>(ms, INT32_MIN, INT32_MAX));
  armClock(m);
  return m.t;
}

void ignoredArguments(Machine& m, Obj* args, TextView name) {
  if (!m.isNil(args)) m.noteText = u"Параметры " + Text(name) + u" игнорируются";
}

Ref timStop(Machine& m, Obj* args) {
  ignoredArguments(m, args, u"TIMSTOP");
  m.timerInterval = 0;
  armClock(m);
  return m.t;
}

Ref timActiveP(Machine& m, Obj* args) {
  ignoredArguments(m, args, u"TIMACTIVEP");
  return truth(m, m.timerInterval > 0);
}

const Binding timerBindings[] = {
    {u"TIMSTART", timStart, u"TIMSTART"},
    {u"TIMSTOP", timStop},
    {u"TIMACTIVEP", timActiveP},
};

}  // namespace

void timerTick(Machine& m) {
  if (m.gcBusy || m.timerTickBusy || m.anyFlag()) return;
  InterruptedState saved(m);
  m.dbgStepMode = false;
  m.dbgState = 0;
  m.progSignal = m.loopSignal = 0;  // a signal on its way belongs to the interrupted forms
  m.timerTickBusy = true;
  Ref expr = m.timerExpr;  // the tick may store another expression
  guardedEval(m, expr ? expr.get() : m.nil);
  saved.restore(m.anyFlag());
  m.timerTickBusy = false;
  if (!saved.dbgStepMode) m.host->timerTicked();
}

extern const std::span<const Binding> timerTable = timerBindings;

}  // namespace ql
