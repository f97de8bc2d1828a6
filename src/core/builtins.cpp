#include "core/builtins.h"

#include "core/atoms.h"

namespace ql {

Text nameOf(const Obj* o) { return o && o->isAtom() ? static_cast<const Atom*>(o)->storedName() : Text(); }

Ref quotedArgs(Machine& m, Obj* list) {
  Obj* quote = m.quoteAtom ? m.quoteAtom.get() : MakeAtom(m, u"QUOTE");
  Ref head;
  Pair* tail = nullptr;
  for (Obj* p = list; p && p->isPair(); p = asPair(p)->cdr) {
    Ref form = m.cons(quote, m.cons(asPair(p)->car, nullptr).get());
    Ref cell = m.cons(form.get(), nullptr);
    if (tail) assign(tail->cdr, cell.get());
    else head = cell;
    tail = asPair(cell.get());
  }
  return head;
}

}  // namespace ql
