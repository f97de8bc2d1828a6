#include "forms/support.h"

#include <charconv>

#include "core/atoms.h"
#include "core/debugger.h"
#include "core/eval.h"
#include "core/printer.h"

namespace ql {

void formEnterLine(Machine& m, TextView name, Obj* args) {
  dumpEnter(m, Text(name) + u" вход: A=" + printDiag(m, args));
}

void formLeaveLine(Machine& m, TextView name, Obj* result) {
  dumpLeave(m, Text(name) + u" выход: Рез=" + printDiag(m, result), true);
}

void watchAssign(Machine& m, Obj* var, Obj* value) {
  if (var && var->isAtom()) DbgOnAssign(m, asAtom(var), value ? value : m.nil);
}

void setBindingValue(Machine& m, Pair* binding, Obj* value, uint8_t tag) {
  Ref cell = m.cons(value, nullptr);
  cell->tag = tag;
  assign(binding->cdr, cell.get());
}

int countArgs(Machine& m, Obj* list, Obj** firsts, int most) {
  int n = 0;
  for (Obj* p = list; !m.isNil(p); p = asPair(p)->cdr) {
    if (p->isAtom()) {
      m.cdr(p);
      return -1;
    }
    if (n < most) firsts[n] = asPair(p)->car;
    ++n;
  }
  return n;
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
