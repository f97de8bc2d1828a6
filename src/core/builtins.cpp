/*
 * Small helpers for handlers; both take null as the empty case.
 */
#include "core/builtins.h"

#include "core/atoms.h"

namespace ql {

Text nameOf(const Obj* o) { return o && o->isAtom() ? static_cast<const Atom*>(o)->storedName() : Text(); }

Ref quotedArgs(Machine& m, Obj* list) {
  Obj* quote = m.quoteAtom ? m.quoteAtom.get() : MakeAtom(m, u"QUOTE");
  ListTail forms;
  // (A B . C) gives ((QUOTE A) (QUOTE B)).
  for (Obj* p = list; p && p->isPair(); p = asPair(p)->cdr)
    forms.append(m, m.cons(quote, m.cons(asPair(p)->car, nullptr).get()).get());
  return forms.head;
}

}  // namespace ql
