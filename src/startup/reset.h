// Machine reset and restart. ResetMachine empties the machine: it closes
// what Lisp programs hold open, the journal and the dump file, drops the
// contexts, unlinks every atom, frees every pair and empties the object
// list. It leaves as they were the Lisp timer with its expression, the
// GENSYM counter, the folders of the file dialogs and whether the journal
// was open (journalKept). RestartMachine resets and then initialises
// afresh from the configuration file, for the cycle's (RESTART) input.
//
// Resource tables close first (core/resources.h), in the order files,
// graphics windows, automation objects, dialogs, hash tables, each closed
// slot with its journal line; the BLOB store stays.
#pragma once

#include "core/machine.h"

namespace ql {

void ResetMachine(Machine& m);
void RestartMachine(Machine& m);

// The (RESTART) command: the input, without characters below code 32 and
// in upper case, is exactly "(RESTART)".
bool isRestartInput(TextView input);

}  // namespace ql
