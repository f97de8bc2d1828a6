// Error and interpreter-state builtins: RAISEERROR, CLEARERROR and
// ERRORMESSAGE raise, clear and read the error state; SLEEP* waits; UNSET
// and UNDEFUN forget a global binding or a function definition; BOUNDP asks
// for a global binding; PSHOW and PHIDE show and hide the progress window.
#pragma once

#include <span>

#include "core/builtins.h"

namespace ql {

extern const std::span<const Binding> stateTable;

}  // namespace ql
