// BACKQUOTE expands a template whose elements marked "," are evaluated and
// whose elements marked ",@" are spliced in; CONTEXT shows the evaluator's
// variable contexts.
#include "core/backquote.h"

#include "core/eval.h"
#include "core/structure.h"

namespace ql {

namespace {

bool isMark(const Machine& m, Obj* o, TextView mark) {
  return o && o->isAtom() && !(asAtom(o)->cls & Cls::String) && atomText(asAtom(o)) == mark;
}

// A copy of the top-level pairs of a spliced list. A dotted list fails as
// the first element of its end atom would; a circular one cannot be copied.
Ref copySpine(Machine& m, Obj* list) {
  Ref head;
  Pair* last = nullptr;
  for (RestWalk walk(list); !m.isNil(walk.end()); walk.next()) {
    if (walk.cycled()) return m.fail(u"BackQuote: Список после \",@\" зациклен");
    Obj* element = m.car(walk.end());
    if (m.errFlag) return m.errState;
    Ref cell = m.cons(element, nullptr);
    if (last) assignCdr(last, cell.get());
    else head = cell;
    last = asPair(cell.get());
  }
  return head;
}

// Templates nest through first elements, one C++ frame each: as deep as
// the evaluator may go, and no deeper (a template can hold itself).
Ref expand(Machine& m, Obj* x, int depth);

}  // namespace

Ref BackQuote(Machine& m, Obj* x) { return expand(m, x, 0); }

namespace {

// Iterative along the rests of the template, which may come back on
// itself: each step fills the rest of the previous one.
Ref expand(Machine& m, Obj* x, int depth) {
  if (m.errFlag) return m.errState;
  if (depth > MaxEvalDepth) return m.fail(u"BackQuote: Превышение допустимой глубины рекурсии");
  Ref result;
  Pair* holder = nullptr;  // whose rest the next expansion fills; none: the result
  auto put = [&](Ref value) -> Pair* {
    Obj* v = value.get();
    if (holder) assignCdr(holder, v);
    else result = value;
    return v && v->isPair() ? asPair(v) : nullptr;
  };
  RestWalk walk(x);
  auto skip = [&walk](int pairs) {
    for (; pairs > 0 && walk.pair(); --pairs) walk.next();
  };
  while (true) {
    if (walk.cycled()) return m.fail(u"BackQuote: Шаблон зациклен");
    x = walk.end();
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
      holder = cell;
      skip(2);
    } else if (isMark(m, h, u",@")) {
      Ref v = EVAL(m, after);
      if (m.errFlag) return m.errState;
      if (m.isNil(v.get())) {
        if (m.isNil(remaining)) {
          put(v);
          break;
        }
        skip(2);
      } else if (v->isAtom()) {
        if (!m.isNil(remaining))
          return m.fail(u"BackQuote: Конструкция \",@атом\" стоит не в конце списка");
        put(v);
        break;
      } else {
        Ref copy = copySpine(m, v.get());
        if (m.errFlag) return m.errState;
        Pair* last = put(copy);
        while (last->cdr && last->cdr->isPair()) last = asPair(last->cdr);
        holder = last;
        skip(2);
      }
    } else {
      Ref element = expand(m, h, depth + 1);
      if (m.errFlag) return m.errState;
      Pair* cell = put(m.cons(element.get(), nullptr));
      holder = cell;
      skip(1);
    }
  }
  if (m.errFlag) return m.errState;
  return result;
}

Ref lspBackQuote(Machine& m, Obj* args) { return BackQuote(m, args); }

Ref lspContext(Machine& m, Obj* args) {
  if (m.isNil(args)) {
    Ref glob = m.cons(m.globCtx.get(), nullptr);
    return m.cons(lexContext(m), glob.get());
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
