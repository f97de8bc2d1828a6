// Multiple values: VALUES leaves all its arguments in the machine's values
// register and gives the first; MULTIPLE-VALUE-BIND binds what a form left
// there for the extent of a body.
#include "core/builtins.h"
#include "core/eval.h"
#include "core/structure.h"

namespace ql {

namespace {

Ref lspValues(Machine& m, Obj* args) {
  if (m.isNil(args)) {  // no values at all: NIL, and nothing to show
    m.mvFlag = false;
    m.mvList = nullptr;
    return m.nil;
  }
  m.mvFlag = true;
  m.mvList = args;
  return first(args);
}

// (MULTIPLE-VALUE-BIND (var ...) form body...). Variables beyond the values
// get an empty value cell, values beyond the variables are ignored.
Ref lspMultipleValueBind(Machine& m, Obj* args) {
  if (IsCircular(first(args))) return m.fail(u"MULTIPLE-VALUE-BIND: Список переменных зациклен");
  EVAL(m, argAt(args, 1));
  LexScope scope(m);
  ListTail frame;
  Obj* values = m.mvList.get();
  for (Obj* v = first(args); v && v->isPair(); v = asPair(v)->cdr) {
    Obj* value = values && values->isPair() ? asPair(values)->car.get() : nullptr;
    values = values && values->isPair() ? asPair(values)->cdr.get() : nullptr;
    frame.append(m, m.cons(asPair(v)->car, m.cons(value, nullptr).get()).get());
  }
  if (!frame.empty()) {
    frame.end(lexContext(m));
    enterLexContext(m, frame.head.get());
  }
  m.mvFlag = false;
  Ref result = m.nil;
  for (Obj* p = rest(rest(args)); p && p->isPair(); p = asPair(p)->cdr)
    result = EVAL(m, asPair(p)->car);
  return result;
}

const Binding valueBindings[] = {
    {u"VALUES", lspValues},
    {u"MULTIPLE-VALUE-BIND", lspMultipleValueBind},
};

}  // namespace

extern const std::span<const Binding> valueTable = valueBindings;

}  // namespace ql
