// The list builtins: CONS, RPLACA and RPLACD build and change pairs; APPEND
// joins copies of lists; GETEL, GETPART, PUTEL and SWAPEL read and change
// lists by position, counted from 1. A position past the end of a list is
// no error: the result is the symbol OutOfRange.
#pragma once

#include <span>

#include "core/builtins.h"

namespace ql {

extern const std::span<const Binding> listsTable;

}  // namespace ql
