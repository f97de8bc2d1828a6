// EXPLODE and IMPLODE: an atom's name taken apart into one-character atoms
// and put back together. The characters the reader treats specially travel
// as the escape atoms &DT (.), &DQ ("), &AP ('), &BL (blank) and &BQ (`).
#pragma once

#include "core/machine.h"

namespace ql {

// (EXPLODE atom [flag]): a new list of the name's characters; with a flag,
// a string's characters without its quotes.
Ref lspExplode(Machine& m, Obj* args);
// (IMPLODE list): the atom whose name joins the elements' names.
Ref lspImplode(Machine& m, Obj* args);

}  // namespace ql
