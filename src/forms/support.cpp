#include "forms/support.h"

#include <charconv>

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
  // A slot's binding is in no context list: no search sees the change.
  if (m.frames.holds(binding)) assignUnseen(binding->cdr, cell.get());
  else assignCdr(binding, cell.get());
}

int dottedEnd(Machine& m, Obj* end) {
  m.cdr(end);
  return -1;
}

}  // namespace ql
