// The Lisp timer: TIMSTART stores an expression and an interval, and the
// host's clock then calls timerTick every interval while events are
// pumped. The tick runs inside whatever evaluation pumped and leaves that
// evaluation's state as it found it; its own failures stay silent.
#pragma once

#include "core/machine.h"

namespace ql {

// One tick: evaluates the stored expression, unless the collector runs,
// another tick is under way or a flag is set.
void timerTick(Machine& m);

}  // namespace ql
