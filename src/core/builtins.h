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
// ends in "Call_Fsubr: Не найдена функция …". Also the small helpers that
// handlers of every module share.
#pragma once

#include <cstdint>
#include <span>

#include "core/builtin_types.h"
#include "core/machine.h"

namespace ql {

// The name of an object in messages: an atom's stored name, "" for a pair.
Text nameOf(const Obj* o);

// Every element x of the list as (QUOTE x), for callees that evaluate
// their arguments; a dotted end is dropped.
Ref quotedArgs(Machine& m, Obj* list);

}  // namespace ql
