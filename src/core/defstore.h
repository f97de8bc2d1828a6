// The definition store and PROG labels: PUT stores a user definition in a
// function atom; ProgLabels lists the label positions of a PROG body and
// Lassoc finds one of them.
#pragma once

#include "core/machine.h"

namespace ql {

void PUT(Machine& m, Atom* a, uint32_t cls, Obj* definition);
// The pairs of the body whose first element is a non-NIL atom, last first.
Ref ProgLabels(Machine& m, Obj* body);
// The position whose first element is the label, or nullptr with the error
// "Lassoc: Ошибка в Prog" (labelMissing). Inline: every GO looks here.
Obj* labelMissing(Machine& m);
inline Obj* Lassoc(Machine& m, Obj* label, Obj* labels) {
  for (Obj* l = labels; l && l->isPair(); l = asPair(l)->cdr) {
    Obj* position = asPair(l)->car;
    if (position && position->isPair() && asPair(position)->car == label) return position;
  }
  return labelMissing(m);
}

}  // namespace ql
