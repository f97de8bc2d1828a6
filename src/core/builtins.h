// Builtins: the ordered table of every builtin name with its class, and the
// handlers that each subsystem module binds to its names in its own file:
//
//   const Binding explodeBindings[] = {{u"EXPLODE", lspExplode, u"EXPLODE"}, ...};
//
// The dispatcher runs the frame common to every builtin once: the state
// check, then — while the dump trace is on — the entry line "<dump name>
// вход: A=<args>", the handler, and the exit line "<dump name> выход:
// Рез=<result>" (also after a failure). A binding without a dump name
// writes no lines of its own through the frame. A name without a handler
// ends in "Call_Fsubr: Не найдена функция …".
#pragma once

#include <cstdint>
#include <span>

#include "core/builtin_types.h"
#include "core/machine.h"

namespace ql {


}  // namespace ql
