// Helpers shared by the special forms: the dump lines of forms that write
// their own, the debugger's watch hook, assignment into a binding and the
// counting of argument lists.
#pragma once

#include "core/convert.h"
#include "core/debugger.h"
#include "core/machine.h"

namespace ql {

// "NAME вход: A=<args>" and "NAME выход: Рез=<result>", while the dump is on.
void formEnterLine(Machine& m, TextView name, Obj* args);
void formLeaveLine(Machine& m, TextView name, Obj* result);
// Inline, so that a form pays one test while the dump is off; a literal
// name is measured only then.
template <class Name>
inline void formEnter(Machine& m, const Name& name, Obj* args) {
  if (m.dumpOn) [[unlikely]] formEnterLine(m, TextView(name), args);
}
template <class Name>
inline void formLeave(Machine& m, const Name& name, Obj* result) {
  if (m.dumpOn) [[unlikely]] formLeaveLine(m, TextView(name), result);
}

// Shows a variable's new value to the debugger, when one is attached.
// Inline: every assignment passes here.
inline void watchAssign(Machine& m, Obj* var, Obj* value) {
  if (var && var->isAtom()) DbgOnAssign(m, asAtom(var), value ? value : m.nil);
}

// Gives a binding (variable value) a new value cell holding the value, so
// that every holder of the binding sees it; the cell gets the tag given.
void giveBindingCell(Machine& m, Pair* binding, Obj* value, uint8_t tag);
// A value cell that only its binding holds is no pair of any context
// list, so no search sees a write into it.
inline bool isSoleCell(Obj* cell) { return cell && cell->refs == 1 && cell->isPair() && !asPair(cell)->cdr; }
// giveBindingCell, where a cell (value) that only the binding holds takes
// the value in place: nothing else can tell it from a new one, and a
// loop's assignment then makes no pair.
inline void setBindingValue(Machine& m, Pair* binding, Obj* value, uint8_t tag) {
  Obj* cell = binding->cdr;
  if (isSoleCell(cell)) [[likely]] {
    cell->tag = tag;
    assignUnseen(asPair(cell)->car, value);
    return;
  }
  giveBindingCell(m, binding, value, tag);
}

// The elements of an argument list, the first `most` of them copied to
// `firsts`. A list ending in an atom other than NIL raises the error of
// reading that atom's rest and gives -1 (dottedEnd). Inline: IF counts
// its arguments on every pass.
int dottedEnd(Machine& m, Obj* end);
inline int countArgs(Machine& m, Obj* list, Obj** firsts = nullptr, int most = 0) {
  int n = 0;
  Obj* p = list;
  for (; p && p->isPair(); p = asPair(p)->cdr) {
    if (n < most) firsts[n] = asPair(p)->car;
    ++n;
  }
  if (!m.isNil(p)) [[unlikely]] return dottedEnd(m, p);
  return n;
}

}  // namespace ql
