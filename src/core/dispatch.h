// Builtin dispatch: registering every builtin name with its class, binding
// the modules' handlers, and Call_Fsubr, which turns a call by name into a
// call of its handler inside the frame common to all builtins. The call
// statistics and the builtins the dispatcher runs itself (CAR, CDR, the
// C..R names, LIST, STAT, UNSTAT, UNDUMP*) live here too.
#pragma once

#include "core/builtins.h"
#include "core/memguard.h"

namespace ql {

// Adds the builtin names to the object list in registration order.
void registerBuiltins(Machine& m);
// Binds the handlers the host adds (windows, debugger), over the modules' own.
void bindHostBuiltins(Machine& m);
// Adds one name (also used for the class atoms COMPLEX and COMPLEXP).
Atom* registerBuiltin(Machine& m, TextView name, uint32_t cls);

// The builtin a call through this atom reaches, an entry with no handler
// and id -1 when none: taken from the name the call is made by, so a
// constant whose value is CAR calls CAR. Inline for the usual atom, a plain
// name looked up before. Atoms point into Machine::builtins, which every
// entry joins while the machine is made: the entries never move.
const BuiltinEntry& resolveBuiltin(Machine& m, Atom* a);
inline const BuiltinEntry& builtinEntryOf(Machine& m, Atom* a) {
  if (!(a->cls & Cls::Apval) && a->builtin) [[likely]]
    return *a->builtin;
  return resolveBuiltin(m, a);
}

Ref Call_Fsubr(Machine& m, Atom* a, Obj* args);
// Call_Fsubr inline for the evaluator's usual call: a bound handler that
// takes its argument list, with no flag, statistics or dump to serve.
// `e` is builtinEntryOf(m, a), which the caller has looked up.
inline Ref quickCallOf(Machine& m, Atom* a, const BuiltinEntry& e, Obj* args) {
  if (e.form == ArgForm::List && e.handler && !m.anyFlag() && !m.statFlag && !m.dumpOn) {
    m.mvFlag = false;
    return guardedCall(m, [&] { return e.handler(m, args); });
  }
  return Call_Fsubr(m, a, args);
}
inline Ref quickCall(Machine& m, Atom* a, Obj* args) { return quickCallOf(m, a, builtinEntryOf(m, a), args); }
// Calls a builtin by upper-case name, as Call_Fsubr does for an atom.
Ref callBuiltin(Machine& m, TextView upperName, Obj* args);

void StatCount(Machine& m, TextView name);
void clearStatTable(Machine& m);
// Text of the call-statistics table, sorted by count; empties the table.
Text statisticsText(Machine& m);
Ref CxrWalk(Machine& m, Obj* x, TextView letters);
int ArgCount(const Machine& m, Obj* list);

}  // namespace ql
