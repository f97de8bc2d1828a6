// The output builtins: PRINT, PRINTLINE, PRINTS and PRINTSLINE write an
// object into the output box at once, TERPRI a line break; DOTPRINT adds
// an object's dotted text to the pending output shown before the result
// line; CLS clears the output box, ECHO switches the echo, REFRESH repaints.
#pragma once

#include <span>

#include "core/builtins.h"

namespace ql {

extern const std::span<const Binding> outputTable;

}  // namespace ql
