// The state file: WRS saves the user's part of the machine as a Lisp source
// file that RDS loads back — every function and macro as SEXPR, SFEXPR or
// SMACRO, every constant whose value is an atom as a CSETQ line, every
// global variable as a SETQ line (a value that reaches a pair twice only
// as a comment). Values print whole and readable: strings with their inner
// quotes doubled, no pair or lexeme limit.
#pragma once

#include <span>

#include "core/builtins.h"

namespace ql {

// The file's text; `cyclic` tells whether a value had to be left out.
Text StateFileText(Machine& m, bool& cyclic);

extern const std::span<const Binding> wrsTable;

}  // namespace ql
