// Function objects and calls: FUNCTION makes closures that carry the
// bindings their bodies need, LABELS makes local functions visible to a
// body, APPLY and FUNCALL call a function with arguments that are already
// values, and MACROEXPAND shows the form a macro call would produce.
#include <algorithm>
#include <vector>

#include "core/atoms.h"
#include "core/builtins.h"
#include "core/eval.h"
#include "core/objectset.h"
#include "core/printer.h"
#include "core/structure.h"
#include "forms/support.h"

namespace ql {

namespace {

// The most atoms (and excluded names) one FUNCTION call may collect.
constexpr std::size_t MaxTableAtoms = 32767;

Obj* labelsEntry(Machine& m, const Atom* name) {
  for (Obj* l = m.labelsCtx.get(); l && l->isPair(); l = asPair(l)->cdr)
    if (first(asPair(l)->car) == name) return asPair(l)->car;
  return nullptr;
}

// The variables a closure of lambda, a (parameters body...) list, must
// capture: the atoms of the list less the parameters as they stand and the
// PROG variables and GO labels of the body. False when they do not fit.
bool freeAtoms(Machine& m, Obj* lambda, std::vector<Atom*>& free) {
  AtomTables tables(std::min<std::size_t>(std::size_t(m.settings.szOst), MaxTableAtoms));
  CollectProgVars(tables, lambda);
  CollectBodyAtoms(m, tables, lambda);
  if (tables.overflow) {
    m.fail(u"FUNCTION: Слишком много атомов в теле функции");
    return false;
  }
  for (Atom* a : tables.bodyAtoms)
    if (!tables.metBoundNames.contains(a)) free.push_back(a);
  return true;
}

// The global bindings of the free atoms still unbound, found in the global
// index, in the order a walk of the context from its head meets them.
std::vector<GlobalIndex::Found> indexedGlobals(Machine& m, const std::vector<Atom*>& free,
                                               const ObjectSet& unbound) {
  std::vector<GlobalIndex::Found> found;
  for (Atom* a : free) {
    if (!unbound.contains(a) || (a->tag & Tag::Dynamic)) continue;
    GlobalIndex::Found f = m.globalIndex.find(m.globCtx.get(), a);
    if (f.binding) found.push_back(f);
  }
  std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.rank > y.rank; });
  return found;
}

// Puts in front of ctx, for each free atom, its newest binding: a lexical
// one shared, else a copy of a global one (the value frozen); dynamic
// variables stay looked up at call time. The bindings go in the order a
// walk of the lexical, then the global context meets them; the global
// index, where it serves, finds the global ones without the walk.
Ref capture(Machine& m, const std::vector<Atom*>& free, Ref ctx) {
  ObjectSet unbound;
  for (Atom* a : free) unbound.insert(a);
  auto take = [&](Obj* context, bool global) {
    for (Obj* c = context; c && c->isPair() && unbound.size(); c = asPair(c)->cdr) {
      Obj* binding = asPair(c)->car;
      Obj* var = first(binding);
      if (global && var && (var->tag & Tag::Dynamic)) continue;
      if (unbound.erase(var)) ctx = m.cons(global ? CopyTree(m, binding).get() : binding, ctx.get());
    }
  };
  take(lexContext(m), false);
  if (!m.globalIndex.serves()) {
    take(m.globCtx.get(), true);
    return ctx;
  }
  for (const GlobalIndex::Found& f : indexedGlobals(m, free, unbound))
    ctx = m.cons(CopyTree(m, f.binding).get(), ctx.get());
  return ctx;
}

Ref protectedList(Machine& m, std::initializer_list<Obj*> elements) {
  Ref list;
  for (auto it = elements.end(); it != elements.begin();) {
    --it;
    list = m.cons(*it, list.get());
  }
  ProtectTree(m, list.get());
  return list;
}

// (CLOSURE parameters body context) of a (parameters body...) list.
Ref closureOf(Machine& m, Obj* lambda) {
  std::vector<Atom*> free;
  if (!freeAtoms(m, lambda, free)) return m.errState;
  Ref ctx = capture(m, free, nullptr);
  return protectedList(m, {m.closure, first(lambda), rest(lambda), ctx.get()});
}

Ref functionOfName(Machine& m, Atom* a) {
  if (Obj* entry = labelsEntry(m, a)) return closureOf(m, rest(entry));
  if (a->cls == Cls::Expr || a->cls == Cls::Fexpr) {
    std::vector<Atom*> free;
    if (!freeAtoms(m, a->value, free)) return m.errState;
    Ref ctx = capture(m, free, a->context);
    return protectedList(m, {m.closure, a, ctx.get()});
  }
  if (a->cls == Cls::Subr || a->cls == Cls::Fsubr) return a;
  return m.fail(u"FUNCTION: Не найдена Функция " + atomText(a));
}

Ref lspFunction(Machine& m, Obj* args) {
  if (m.isNil(args)) return m.fail(u"FUNCTION: Отсутствует аргумент");
  Ref copy = CopyTree(m, args);
  Obj* x = first(copy.get());
  if (x && x->isAtom()) return functionOfName(m, asAtom(x));
  if (first(x) != m.lambda) return m.fail(u"FUNCTION: Аргумент - не атом и не LAMBDA-выражение");
  if (m.isNil(rest(x))) return m.fail(u"FUNCTION: Неверна структура LAMBDA-выражения");
  return closureOf(m, rest(x));
}

// (LABELS ((name parameters body...) ...) body...). Each name runs in the
// lexical context of the LABELS form; the names get their own contexts back
// afterwards. An error leaves no local functions in force.
Ref lspLabels(Machine& m, Obj* args) {
  Obj* definitions = first(args);
  if (m.isNil(definitions)) return m.fail(u"LABELS: Не заданы локальные функции");
  Ref saved = m.labelsCtx;
  std::vector<std::pair<Atom*, Ref>> ownContexts;
  auto giveBack = [&]() {
    for (auto it = ownContexts.rbegin(); it != ownContexts.rend(); ++it)
      assign(it->first->context, it->second.get());
  };
  ListTail labels;
  for (Obj* p = definitions; !m.isNil(p); p = asPair(p)->cdr) {
    Obj* d = m.car(p);
    Obj* name = m.errFlag ? nullptr : first(d);
    if (!name || !name->isAtom()) {
      giveBack();
      return m.errFlag ? m.errState : m.fail(u"LABELS: Имя функции - не атом");
    }
    Atom* a = asAtom(name);
    ownContexts.emplace_back(a, a->context);
    assign(a->context, lexContext(m));
    labels.append(m, d);
  }
  if (!m.isNil(saved.get())) labels.end(saved.get());
  m.labelsCtx = labels.head;
  Ref result = m.nil;
  for (Obj* p = rest(args); !m.isNil(p); p = asPair(p)->cdr) {
    Obj* form = m.car(p);
    result = m.errFlag ? Ref(m.errState) : EVAL(m, form);
    if (m.errFlag) break;
  }
  if (m.errFlag) {
    m.labelsCtx = nullptr;
    result = m.errState;
  } else {
    m.labelsCtx = saved;
  }
  giveBack();
  return result;
}

Ref callWithValues(Machine& m, TextView name, Obj* fn, Obj* list) {
  if (m.dumpOn)
    dumpEnter(m, Text(name) + u" вход: A1=" + printDiag(m, fn) + u" A2=" + printDiag(m, list));
  Ref result;
  if (!m.isNil(list) && list->isAtom()) result = m.fail(u"APPLY: Второй аргумент - не список");
  else if (IsCircular(list)) result = m.fail(Text(name) + u": Список аргументов зациклен");
  else if (!applyExprValues(m, fn, list, result)) result = Apply_(m, fn, quotedArgs(m, list).get());
  formLeave(m, name, result.get());
  return result;
}

// Arguments after the second are ignored.
Ref lspApply(Machine& m, Obj* args) {
  return callWithValues(m, u"APPLY", argAt(args, 0), argAt(args, 1));
}

Ref lspFuncall(Machine& m, Obj* args) {
  return callWithValues(m, u"FUNCALL", first(args), rest(args));
}

// (FUNCALL f x), the usual call, from its values. Not as another direct
// call's argument: the function may signal a block.
bool funcallOne(Machine& m, Obj* const* args, Ref& result) { return applyExprValues(m, args[0], args + 1, 1, result); }

// (MACROEXPAND name argument...): the macro body's value, not evaluated
// further; &WHOLE receives NIL in place of the macro's name.
Ref lspMacroExpand(Machine& m, Obj* args) {
  Obj* name = first(args);
  if (!name || name->isPair()) return m.fail(u"MACROEXPAND: Первый аргумент - не атом");
  if (!(asAtom(name)->cls & Cls::Macro))
    return m.fail(u"MACROEXPAND: Первый аргумент - не имя MACRO");
  return EVLAM(m, asAtom(name)->value, rest(args), nullptr);
}

const Binding functionBindings[] = {
    {u"FUNCTION", lspFunction, u"FUNCTION"},
    {u"LABELS", lspLabels},
    {u"APPLY", lspApply},
    {u"FUNCALL", lspFuncall, nullptr, {funcallOne, 2, false}},
    {u"MACROEXPAND", lspMacroExpand, u"MACROEXPAND"},
};

}  // namespace

extern const std::span<const Binding> functionTable = functionBindings;

}  // namespace ql
