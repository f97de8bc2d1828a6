/*
 * Turns a failed allocation during an evaluation into an ordinary error state. GMP is made to
 * throw std::bad_alloc, and guardedEval catches it, puts the machine back to the mark taken before
 * EVAL, then raises the error through Machine::fail. Only depths, contexts and flags go back:
 * writes already made into existing pairs stay.
 */
#include "core/memguard.h"

#include <gmp.h>

#include <cstdlib>
#include <mutex>

#include "core/eval.h"
#include "platform/failures.h"

namespace ql {

namespace {

// GMP's frames are C with unwind tables, and a failed allocation leaves the
// number being written as it was: the throw passes through them safely
// (at worst a temporary block of GMP is lost).
void* gmpAllocate(std::size_t n) {
  if (void* p = std::malloc(n)) return p;
  throw std::bad_alloc();
}
void* gmpReallocate(void* p, std::size_t, std::size_t n) {
  if (void* q = std::realloc(p, n)) return q;
  throw std::bad_alloc();
}
void gmpFree(void* p, std::size_t) { std::free(p); }

// What an unwound evaluation may leave unbalanced.
struct EvalMark {
  explicit EvalMark(const Machine& m)
      : depths(m), lex(saveLex(m)), lexBase(m.frames.size()), glob(m.globCtx), labels(m.labelsCtx),
        iter(m.iterCtx),
        gcBusy(m.gcBusy), timerTickBusy(m.timerTickBusy) {}

  void restore(Machine& m) const {
    depths.restore(m);
    LexMark again = lex;
    restoreLex(m, again, lexBase);
    // Counts as a global write and clears globalPairsTagged, even when the list is the same one.
    m.globCtx = glob;
    m.labelsCtx = labels;
    m.iterCtx = iter;
    m.gcBusy = gcBusy;
    m.timerTickBusy = timerTickBusy;
    m.mvFlag = false;
    m.mvList = nullptr;
  }

  EvalDepths depths;
  LexMark lex;
  uint32_t lexBase;
  Ref glob, labels, iter;
  bool gcBusy, timerTickBusy;
};

}  // namespace

EvalDepths::EvalDepths(const Machine& m)
    : evalDepth(m.evalDepth), traceIndent(m.traceIndent), dumpDepth(m.dump.depth),
      calls(m.funcStack.size()), loops(m.loopStack.size()), progSignal(m.progSignal),
      loopSignal(m.loopSignal) {}

void EvalDepths::restore(Machine& m) const {
  m.evalDepth = evalDepth;
  m.traceIndent = traceIndent;
  m.dump.depth = dumpDepth;
  // FuncStack::resize may only shrink: marked at 3 and now 7 deep, it drops to 3; an already
  // shorter stack is left alone.
  if (m.funcStack.size() > calls) m.funcStack.resize(calls);
  if (m.loopStack.size() > loops) m.loopStack.resize(loops);
  m.progSignal = progSignal;
  m.loopSignal = loopSignal;
}

void useThrowingGmpAllocation() {
  static std::once_flag once;
  std::call_once(once, [] { mp_set_memory_functions(gmpAllocate, gmpReallocate, gmpFree); });
}

Atom* failOutOfMemory(Machine& m) { return m.fail(failureDescription(Failure::OutOfMemory)); }

// Recognised by the message text, so both functions must take it from the same failureDescription
// call.
bool isOutOfMemory(const Machine& m) {
  return m.errFlag && m.errText == failureDescription(Failure::OutOfMemory);
}

Ref guardedEval(Machine& m, Obj* x) {
  // Taken outside the try, so the handler can still reach it.
  const EvalMark mark(m);
  try {
    return EVAL(m, x);
  } catch (const std::bad_alloc&) {
    mark.restore(m);
    return failOutOfMemory(m);
  }
}

}  // namespace ql
