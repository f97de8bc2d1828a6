// Predicates and definition builtins: NULL/NOT, EQ, EQL, NEQ, ATOM,
// ISNUMBER and the type predicates; GENSYM; TRACE and UNTRACE, which switch
// the call trace of user functions; GETD and PUTD, which read and replace a
// user function's definition; SPECIALP.
#pragma once

#include <span>

#include "core/builtins.h"

namespace ql {

extern const std::span<const Binding> predicatesTable;

}  // namespace ql
