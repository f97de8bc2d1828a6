// The collector. Reference counting frees acyclic garbage at once; the
// collector frees the rest — cycles of pairs — and removes atoms nothing
// uses from the object list. A pair is freed only when every reference to
// it comes from other unreachable pairs: one held from a C++ local or an
// argument list survives, whatever the roots say.
#pragma once

#include "core/machine.h"

namespace ql {

// The builtin GC and the automatic collection: sets the note
// "Утилизировано ячеек: N; атомов: M.". False when a timer tick is running,
// or when its worklists found no memory: it then frees nothing, leaves no
// mark behind and sets the note to the out-of-memory text.
bool CollectGarbage(Machine& m);

// During a long evaluation: removes the number and string atoms that
// nothing but the object list holds (the next collection would remove them
// anyway), so a loop that makes millions of numbers, or builds a long
// string a piece at a time, keeps its memory. The next trim is due when the
// atoms double, or when new strings have as many bytes as the list holds
// after this one (Machine::TrimStringBytesFloor at least).
void TrimAtoms(Machine& m);

// Sets (mode 1) or clears (mode 0) the mark bit of x and everything
// reachable from it; meeting a marked pair while marking sets CycleFlag.
void MarkTree(Machine& m, Obj* x, int mode);

}  // namespace ql
