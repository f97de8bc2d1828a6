/*
 * Splits an atom's name into a list of one-character atoms and joins a list of atoms back into one
 * atom. Both directions read the same escape table, so a dot, quote or blank travels as a named
 * atom such as &DT. Bad arguments end in m.fail, and a failed MakeAtom gives m.errState.
 */
#include "core/explode.h"

#include "core/atoms.h"
#include "core/builtins.h"
#include "core/convert.h"
#include "core/printer.h"
#include "core/structure.h"

namespace ql {

namespace {

struct Escape {
  char16_t c;
  const char16_t* name;
};
// &BL stands apart in IMPLODE: a blank is allowed only inside a string.
constexpr Escape kEscapes[] = {
    {u'.', u"&DT"}, {u'"', u"&DQ"}, {u'\'', u"&AP"}, {u'`', u"&BQ"}, {u' ', u"&BL"},
};

Atom* characterAtom(Machine& m, char16_t c) {
  for (const Escape& e : kEscapes)
    if (e.c == c) return MakeAtom(m, e.name);
  return MakeAtom(m, TextView(&c, 1));
}

// The character an escape name stands for, 0 for any other name.
char16_t escapedCharacter(TextView name) {
  for (const Escape& e : kEscapes)
    if (equalsIgnoreCase(name, e.name)) return e.c;
  return 0;
}

}  // namespace

Ref lspExplode(Machine& m, Obj* args) {
  if (!args || !args->isPair()) return m.fail(u"EXPLODE: опущен аргумент");
  Obj* x = first(args);
  if (x && x->isPair()) return m.fail(u"EXPLODE: аргумент " + printDiag(m, x) + u" - не атом");
  Text name = atomText(asAtom(x ? x : m.nil));
  // The presence of a second argument is enough to strip the quotes; its value is not looked at,
  // so even a null one counts.
  if (rest(args) && rest(args)->isPair()) name = Unquote(name);
  if (name.empty()) return m.cons(nullptr, nullptr);
  Ref head;
  Pair* tail = nullptr;
  for (char16_t c : name) {
    Atom* a = characterAtom(m, c);
    if (!a) return m.errState;
    Pair* p = m.heap.newPair(a, nullptr);
    // head owns the chain from its first pair, so the early return on a failed atom releases what
    // was built.
    if (tail) tail->cdr.init(p);
    else head = Ref::adopt(p);
    tail = p;
  }
  return head;
}

Ref lspImplode(Machine& m, Obj* args) {
  if (!args || !args->isPair()) return m.fail(u"IMPLODE: опущен аргумент");
  Obj* list = first(args);
  if (!list || list->isAtom()) return m.fail(u"IMPLODE: аргумент - атом");
  const Text notAtoms = u"IMPLODE: аргумент должен быть списком атомов";
  Text name;
  RestWalk walk(list);
  for (; Pair* p = walk.pair(); walk.next()) {
    Obj* e = p->car ? p->car : m.nil;
    if (e->isPair()) return m.fail(notAtoms);
    TextView part = atomText(asAtom(e));
    char16_t c = escapedCharacter(part);
    // The test looks at the name gathered so far: (&DQ A &BL B &DQ) passes, while (A &BL B) fails
    // at &BL.
    if (c == u' ' && !name.starts_with(u'"')) return m.fail(u"IMPLODE: Попытка внести пробел в имя атома");
    // Longer parts go in whole: (AB &dt C) gives AB.C.
    if (c) name.push_back(c);
    else name.append(part);
  }
  if (walk.cycled()) return m.fail(notAtoms);
  if (!m.isNil(walk.end())) {
    m.car(walk.end());  // the error of taking the first element of an atom
    return m.errState;
  }
  Atom* a = MakeAtom(m, name);
  return a ? Ref(a) : Ref(m.errState);
}

}  // namespace ql
