// SPROPL's appliers for dialog and control atoms: a new property list,
// class atom first, read by position and carried over to the form or the
// control. False refuses the list before anything changed.
#pragma once

#include "core/machine.h"

namespace ql {

// (DIALOG width w height h title t BackColor c DLGHANDLE n): outer size,
// title and, when c is a number, the back colour by the colour rule.
bool dlgApplyProps(Machine& m, Obj* list);
// (CONTROL OWNER d Type n Left … VISIBLE v [IMAGE i]) for the control atom.
bool cntApplyProps(Machine& m, Obj* list, Atom* ctl);

}  // namespace ql
