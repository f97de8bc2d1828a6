// Lambda-list binding: the kind of a lambda list and PairLis, which binds
// the parameters of one call onto the lexical context (the global context
// for dynamic variables). Failures show only as the error flag.
#pragma once

#include "core/machine.h"

namespace ql {

// 0..9 by the keywords present, +100 with a leading &WHOLE, or a negative
// code for a malformed list.
int LambdaListKind(Machine& m, Obj* list);
void PairLis(Machine& m, Obj* formals, Obj* actuals, Obj* whole);
// PairLis of the list of n values held in an array, the list made only
// for a lambda list other than plain variables as many as the values.
// Plain variables take over the array's references: n becomes 0.
void bindValues(Machine& m, Obj* formals, Obj** values, int& n);

}  // namespace ql
