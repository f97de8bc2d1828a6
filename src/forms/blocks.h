// Blocks, RETURN and GO. A block (PROG, LOOP, DOTIMES, DOLIST, ITER) stands
// on the block stack while it runs. RETURN and GO never jump: they raise a
// signal and return a value; every form that walks forms stops on a signal
// and hands the value upwards until the block it addresses consumes it.
// PROG, GO and RETURN themselves live here.
#pragma once

#include "core/machine.h"

namespace ql {

constexpr int16_t ProgBlock = 1, LoopBlock = -1;

inline bool signalPending(const Machine& m) { return m.progSignal || m.loopSignal; }
inline void clearSignals(Machine& m) { m.progSignal = m.loopSignal = 0; }

// What a block takes from the value a RETURN or GO brought: its first
// element (held by v), NIL for NIL; for another atom the error of reading
// its first element.
inline Obj* returnedValue(Machine& m, Obj* v) {
  if (m.isNil(v)) return m.nil;
  Obj* x = m.car(v);
  return x ? x : m.nil;
}

// Pushes a block id; false when the full stack refused it (error raised).
bool enterBlock(Machine& m, int16_t id);

// The listing of the block stack that the loops add to their dump lines.
void dumpBlockStack(Machine& m);

}  // namespace ql
