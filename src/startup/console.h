// The console builtins through which a running program talks with the user:
// SAY shows a message box, ASK asks for a line in an input box, READ reads
// an expression typed into the box over the input box, INPUT reads one from
// a string. READ and INPUT return the expression unevaluated.
#pragma once

#include <span>

#include "core/builtins.h"

namespace ql {

extern const std::span<const Binding> consoleTable;

}  // namespace ql
