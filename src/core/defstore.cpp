/*
 * Stores definitions in function atoms and collects the label positions of a PROG body.
 */
#include "core/defstore.h"

#include "core/convert.h"
#include "core/eval.h"
#include "core/printer.h"

namespace ql {

void PUT(Machine& m, Atom* a, uint32_t cls, Obj* definition) {
  // With a flag already set, the old definition stays.
  if (m.anyFlag()) return;
  bool dump = m.dumpOn;
  if (dump) dumpEnter(m, u"PUT вход: A1=" + printDiag(m, a) + u" A2=" + decimalText(cls));
  assign(a->value, definition);
  a->cls = cls;
  if (dump) dumpLeave(m, u"PUT выход", true);
}

Ref ProgLabels(Machine& m, Obj* body) {
  Ref labels;
  for (Obj* p = body; p && p->isPair(); p = asPair(p)->cdr) {
    Obj* statement = asPair(p)->car;
    // The body's own pair is kept, and in front, so of two equal labels Lassoc finds the later.
    if (statement && statement->isAtom() && statement != m.nil) labels = m.cons(p, labels.get());
  }
  return labels;
}

Obj* labelMissing(Machine& m) {
  m.fail(u"Lassoc: Ошибка в Prog");
  return nullptr;
}

}  // namespace ql
