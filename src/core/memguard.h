// The allocation policy: an allocation that fails (std::bad_alloc) ends the
// builtin or the evaluation it happened in with the ordinary error
// "Недостаточно памяти", never the process, and the next input is answered.
// A builtin's frame turns the failure into that error when only the
// handler's own code was unwound. A failure that unwound the evaluator's
// own frames (their depth counters are not guards) goes on to the entry of
// the evaluation, guardedEval, which puts the evaluator's counters, stacks,
// contexts and signals back as they were when it began.
#pragma once

#include <new>

#include "core/machine.h"

namespace ql {

// Raises the out-of-memory error; gives ERRSTATE.
Atom* failOutOfMemory(Machine& m);
// Whether the error raised is the out-of-memory one.
bool isOutOfMemory(const Machine& m);

// The evaluator's counters, stacks and block signals at one moment, which
// an evaluation that ends balances: put back where one was broken off.
struct EvalDepths {
  explicit EvalDepths(const Machine& m);
  void restore(Machine& m) const;

  int evalDepth, traceIndent, dumpDepth;
  std::size_t calls, loops;
  int16_t progSignal, loopSignal;
};

// Runs a builtin handler (`call` gives its result) inside the policy.
template <class Call>
inline Ref guardedCall(Machine& m, Call&& call) {
  const int depth = m.evalDepth;
  const std::size_t calls = m.funcStack.size();
  try {
    return call();
  } catch (const std::bad_alloc&) {
    if (m.evalDepth != depth || m.funcStack.size() != calls) throw;
    return failOutOfMemory(m);
  }
}

// Makes GMP's allocations throw std::bad_alloc when memory runs out, as
// ours do, where GMP's own would end the process. Called once per process
// before any number is made; the machine's constructor does it.
void useThrowingGmpAllocation();

// EVAL for an evaluation begun from outside the evaluator: the read-eval-
// print cycles, event handlers, the timer's tick.
Ref guardedEval(Machine& m, Obj* x);

}  // namespace ql
