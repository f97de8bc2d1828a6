// Variables and constants: SETQ and SET assign, CSETQ makes a constant,
// DEFVAR (also DEFDYN) declares a dynamic variable, DEFGLOB a global one.
// An assignment gives the binding a new value cell and keeps the binding
// pair, so every holder of the binding (a closure's context too) sees it.
#pragma once

#include "core/machine.h"

namespace ql {

// Assigns a variable: its lexical binding, else its global one, else a new
// global binding with the note "Создана глобальная переменная …".
void assignVariable(Machine& m, Atom* var, Obj* value);

}  // namespace ql
