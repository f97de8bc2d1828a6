// BACKQUOTE expands a template whose elements marked "," are evaluated and
// whose elements marked ",@" are spliced in; CONTEXT shows the evaluator's
// variable contexts.
#include "core/backquote.h"

#include "core/eval.h"

namespace ql {

namespace {

bool isMark(const Machine& m, Obj* o, TextView mark) {
  return o && o->isAtom() && !(asAtom(o)->cls & Cls::String) && atomText(asAtom(o)) == mark;
}

// A copy of the top-level pairs of a list, ending in tail.
Ref copySpine(Machine& m, Obj* list, Obj* tail) {
  Ref head;
  Pair* last = nullptr;
  for (Obj* p = list; !m.isNil(p); p = m.cdr(p)) {
    Obj* element = m.car(p);
    if (m.errFlag) return m.errState;
    Ref cell = m.cons(element, nullptr);
    if (last) assign(last->cdr, cell.get());
    else head = cell;
    last = asPair(cell.get());
  }
  if (m.errFlag) return m.errState;
  if (last) assign(last->cdr, tail);
  return head;
}

}  // namespace

// Iterative along the rests of the template: each step fills the rest of
// the previous one.
Ref BackQuote(Machine& m, Obj* x) {
  if (m.errFlag) return m.errState;
  Ref result;
  Obj** hole = nullptr;  // where the next expansion goes: result or a pair's rest
  Ref* resultSlot = &result;
  auto put = [&](Ref value) -> Pair* {
    Obj* v = value.get();
    if (hole) assign(*hole, v);
    else *resultSlot = value;
    return v && v->isPair() ? asPair(v) : nullptr;
  };
  while (true) {
    if (m.isNil(x) || x->isAtom()) {
      put(x);
      break;
    }
    Obj* h = asPair(x)->car;
    Obj* after = argAt(x, 1);
    Obj* remaining = rest(rest(x));
    if (isMark(m, h, u",")) {
      Ref v = EVAL(m, after);
      if (m.errFlag) return m.errState;
      Pair* cell = put(m.cons(v.get(), nullptr));
      hole = &cell->cdr;
      x = remaining;
    } else if (isMark(m, h, u",@")) {
      Ref v = EVAL(m, after);
      if (m.errFlag) return m.errState;
      if (m.isNil(v.get())) {
        if (m.isNil(remaining)) {
          put(v);
          break;
        }
        x = remaining;
      } else if (v->isAtom()) {
        if (!m.isNil(remaining))
          return m.fail(u"BackQuote: Конструкция \",@атом\" стоит не в конце списка");
        put(v);
        break;
      } else {
        Ref copy = copySpine(m, v.get(), nullptr);
        if (m.errFlag) return m.errState;
        Pair* last = put(copy);
        while (last->cdr && last->cdr->isPair()) last = asPair(last->cdr);
        hole = &last->cdr;
        x = remaining;
      }
    } else {
      Ref element = BackQuote(m, h);
      if (m.errFlag) return m.errState;
      Pair* cell = put(m.cons(element.get(), nullptr));
      hole = &cell->cdr;
      x = asPair(x)->cdr;
    }
  }
  if (m.errFlag) return m.errState;
  return result;
}

namespace {

Ref lspBackQuote(Machine& m, Obj* args) { return BackQuote(m, args); }

Ref lspContext(Machine& m, Obj* args) {
  if (m.isNil(args)) {
    Ref glob = m.cons(m.globCtx.get(), nullptr);
    return m.cons(m.lexCtx.get(), glob.get());
  }
  Obj* x = first(args);
  if (x && x->isAtom()) return m.isNil(asAtom(x)->context) ? m.nil : asAtom(x)->context;
  if (x && first(x) == m.closure) {
    Obj* second = argAt(x, 1);
    bool named = second && second->isAtom() && second != m.nil;
    Obj* ctx = argAt(x, named ? 2 : 3);
    return m.isNil(ctx) ? m.nil : ctx;
  }
  return m.nil;
}

}  // namespace

const Binding backquoteBindings[] = {
    {u"BACKQUOTE", lspBackQuote},
    {u"CONTEXT", lspContext},
};
extern const std::span<const Binding> backquoteTable = backquoteBindings;

}  // namespace ql
