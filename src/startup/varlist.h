// VARLIST: a text table of the variables bound at the moment of the call —
// the lexical bindings, then the global ones marked dynamic or global,
// newest first — written into the pending output, which the cycle shows
// before the result line. A text argument keeps the names that contain it.
#pragma once

#include <span>

#include "core/builtins.h"

namespace ql {

extern const std::span<const Binding> varlistTable;

}  // namespace ql
