#include "forms/support.h"

#include <charconv>

#include "core/atoms.h"
#include "core/eval.h"
#include "core/printer.h"

namespace ql {

void formEnterLine(Machine& m, TextView name, Obj* args) {
  dumpEnter(m, Text(name) + u" вход: A=" + printDiag(m, args));
}

void formLeaveLine(Machine& m, TextView name, Obj* result) {
  dumpLeave(m, Text(name) + u" выход: Рез=" + printDiag(m, result), true);
}

void giveBindingCell(Machine& m, Pair* binding, Obj* value, uint8_t tag) {
  Ref cell = m.cons(value, nullptr);
  cell->tag = tag;
  assign(binding->cdr, cell.get());
}

int dottedEnd(Machine& m, Obj* end) {
  m.cdr(end);
  return -1;
}

Text nameOf(const Obj* o) { return o && o->isAtom() ? static_cast<const Atom*>(o)->storedName : Text(); }


Ref quotedArgs(Machine& m, Obj* list) {
  Atom* quote = MakeAtom(m, u"QUOTE");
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
