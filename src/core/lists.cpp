#include "core/lists.h"

#include <algorithm>
#include <cstdint>

#include "core/atoms.h"
#include "core/handlers.h"
#include "core/structure.h"

namespace ql {

namespace {

bool isList(const Obj* x) { return x && x->isPair(); }

Ref outOfRange(Machine& m) { return MakeAtom(m, u"OutOfRange"); }

// The value of a position or count, saturated to 32 bits: a walk by it
// ends, even round a circular list.
int64_t fixedValue(const Obj* x) {
  const Atom* a = static_cast<const Atom*>(x);
  bool negative = !atomText(a).empty() && atomText(a).front() == u'-';
  int64_t v = a->numCache == NumCache::Int ? a->num.i : negative ? INT64_MIN : INT64_MAX;
  return std::clamp<int64_t>(v, INT32_MIN, INT32_MAX);
}

bool isFixed(const Obj* x) { return x->isAtom() && (static_cast<const Atom*>(x)->cls & Cls::Fixed); }

// Reads a FIXED argument that `who` ("GETEL: Второй") names in its messages.
bool readFixed(Machine& m, Obj* x, const Text& who, int64_t& value) {
  if (m.isNil(x)) {
    m.fail(who + u" аргумент - Nil");
    return false;
  }
  if (!isFixed(x)) {
    m.fail(who + u" аргумент - не число FIXED");
    return false;
  }
  value = fixedValue(x);
  return true;
}

// Follows the rest `steps` times from `p`. False when a NIL pair comes
// before a step (past the end); the rest of a dotted end's atom is the CDR
// error, left in the error flag.
bool stepTo(Machine& m, Obj*& p, int64_t steps) {
  for (; steps > 0; --steps) {
    if (m.isNil(p)) return false;
    p = m.cdr(p);
    if (m.errFlag) return false;
  }
  return true;
}

// The place of a 1-based position: a pair, or the atom ending a dotted
// list; nullptr past the end or on an error.
Obj* placeAt(Machine& m, Obj* list, int64_t position) {
  Obj* p = list;
  if (!stepTo(m, p, position - 1) || m.isNil(p)) return nullptr;
  return p;
}

// The checks GETEL, GETPART and PUTEL share: a list, then a FIXED second
// argument.
bool listAndPosition(Machine& m, Obj* args, const Text& name, int64_t& position) {
  if (!isList(first(args))) {
    m.fail(name + u": Первый аргумент - не список");
    return false;
  }
  if (!hasArg(args, 1)) {
    m.fail(name + u": Опущен второй аргумент");
    return false;
  }
  return readFixed(m, argAt(args, 1), name + u": Второй", position);
}

Atom* notPositive(Machine& m, const Text& name) {
  return m.fail(name + u": Значение номера элемента неположительно");
}

// ---- CONS, RPLACA, RPLACD: the first argument and the rest ----

Ref cons(Machine& m, Obj* args) {
  Obj* more = rest(args);
  if (m.isNil(more)) return m.fail(u"Cons: Опущен второй аргумент CONS");
  if (!m.isNil(rest(more))) return m.fail(u"Cons: Более двух аргументов у CONS");
  Obj* second = first(more);
  return m.cons(first(args), m.isNil(second) ? nullptr : second);
}

Ref replace(Machine& m, Obj* args, const Text& name, bool firstElement) {
  Obj* x = first(args);
  if (m.isNil(x)) return m.fail(name + u": Первый аргумент - Nil");
  if (x->isAtom()) return m.fail(name + u": Первый аргумент - атом");
  if (x->tag & Tag::Protected) return m.fail(name + u": попытка модификации защищенной структуры");
  if (!hasArg(args, 1)) return m.fail(name + u": Опущен второй аргумент");
  Obj* value = argAt(args, 1);
  if (firstElement) assignCar(asPair(x), value ? value : m.nil);
  else assignCdr(asPair(x), value ? value : m.nil);
  return x;
}

Ref rplaca(Machine& m, Obj* args) { return replace(m, args, u"RPLACA", true); }
Ref rplacd(Machine& m, Obj* args) { return replace(m, args, u"RPLACD", false); }

// Their dump lines show the first argument and the rest apart.
bool consOf(Machine& m, Obj* const* args, Ref& result) {
  result = m.cons(args[0], m.isNil(args[1]) ? nullptr : args[1]);
  return true;
}

Ref lspCons(Machine& m, Obj* args) {
  return withTwoPartDump(m, first(args), rest(args), u"CONS", [&] { return cons(m, args); });
}
Ref lspRplaca(Machine& m, Obj* args) {
  return withTwoPartDump(m, first(args), rest(args), u"RPLACA", [&] { return rplaca(m, args); });
}
Ref lspRplacd(Machine& m, Obj* args) {
  return withTwoPartDump(m, first(args), rest(args), u"RPLACD", [&] { return rplacd(m, args); });
}

// ---- APPEND ----

// How a list's chain of rests ends: its last pair and the rest of that.
struct ChainEnd {
  Pair* last = nullptr;
  Obj* end = nullptr;
  bool cycled = false;
};

ChainEnd chainEnd(Obj* list) {
  ChainEnd c;
  RestWalk walk(list);
  for (; walk.pair(); walk.next()) c.last = walk.pair();
  c.end = walk.end();
  c.cycled = walk.cycled();
  return c;
}

Ref lspAppend(Machine& m, Obj* args) {
  Ref result;
  Pair* last = nullptr;
  for (Obj* a = args; isList(a); a = asPair(a)->cdr) {
    Obj* x = asPair(a)->car;
    if (m.isNil(x)) continue;
    if (x->isAtom()) return m.fail(u"APPEND: Один из аргументов - не список");
    // A circular list is no list to join either; a dotted one fails as the
    // rest of its final atom.
    ChainEnd source = chainEnd(x);
    if (source.cycled) return m.fail(u"APPEND: Один из аргументов - не список");
    if (!m.isNil(source.end)) return m.cdr(source.end);
    Ref copy = CopyTree(m, x);
    if (last) assignCdr(last, copy.get());
    else result = copy;
    last = chainEnd(copy.get()).last;
  }
  return result;
}

// ---- by position ----

Ref lspGetEl(Machine& m, Obj* args) {
  int64_t position = 0;
  if (!listAndPosition(m, args, u"GETEL", position)) return m.errState;
  if (position <= 0) return notPositive(m, u"GETEL");
  Obj* p = placeAt(m, first(args), position);
  if (m.errFlag) return m.errState;
  return p ? Ref(m.car(p)) : outOfRange(m);
}

Ref lspGetPart(Machine& m, Obj* args) {
  int64_t start = 0, count = 0;
  if (!listAndPosition(m, args, u"GETPART", start)) return m.errState;
  if (!hasArg(args, 2)) return m.fail(u"GETPART: Опущен третий аргумент");
  if (!readFixed(m, argAt(args, 2), u"GETPART: Третий", count)) return m.errState;
  if (start <= 0) return m.fail(u"GETPART: Значение номера первого элемента неположительно");
  if (count <= 0) return m.fail(u"GETPART: Значение количества элементов неположительно");
  Obj* p = first(args);
  if (!stepTo(m, p, start - 1)) return m.errFlag ? m.errState : outOfRange(m);
  ListTail part;
  for (int64_t taken = 1; count > 0 && !m.isNil(p); --count, ++taken) {
    // Round a circular list the count alone ends the walk: let Break in.
    if (taken % 65536 == 0 && m.interrupted()) return m.brkState;
    Obj* element = m.car(p);
    if (m.errFlag) return m.errState;
    part.append(m, element);
    p = asPair(p)->cdr;
  }
  return part.head;
}

Ref lspPutEl(Machine& m, Obj* args) {
  int64_t position = 0;
  if (!listAndPosition(m, args, u"PUTEL", position)) return m.errState;
  if (position <= 0) return notPositive(m, u"PUTEL");
  if (!hasArg(args, 2)) return m.fail(u"PUTEL: Опущен третий аргумент");
  Obj* p = placeAt(m, first(args), position);
  if (m.errFlag) return m.errState;
  if (!p) return outOfRange(m);
  // A position on the atom ending a dotted list changes nothing.
  if (p->isPair()) assignCar(asPair(p), argAt(args, 2));
  return first(args);
}

Ref lspSwapEl(Machine& m, Obj* args) {
  Obj* list = first(args);
  if (!isList(list)) return m.fail(u"SWAPEL: Первый аргумент - не список");
  if (!hasArg(args, 1)) return m.fail(u"SWAPEL: Опущен второй и третий аргументы");
  if (!hasArg(args, 2)) return m.fail(u"SWAPEL: Опущен третий аргумент");
  Obj* x = argAt(args, 1);
  Obj* y = argAt(args, 2);
  if (m.isNil(x) || m.isNil(y)) return m.fail(u"SWAPEL: Второй/третий аргумент - Nil");
  if (!isFixed(x) || !isFixed(y)) return m.fail(u"SWAPEL: Второй/третий аргумент - не число FIXED");
  int64_t i = fixedValue(x), j = fixedValue(y);
  if (i <= 0 || j <= 0) return m.fail(u"SWAPEL: Значение номера элемента неположительно");
  Obj* p = placeAt(m, list, i);
  if (m.errFlag) return m.errState;
  if (!p) return outOfRange(m);
  Obj* q = placeAt(m, list, j);
  if (m.errFlag) return m.errState;
  if (!q) return outOfRange(m);
  // Reading a dotted end's atom fails before anything changes.
  Ref a = m.car(p);
  if (m.errFlag) return m.errState;
  Ref b = m.car(q);
  if (m.errFlag) return m.errState;
  assignCar(asPair(p), b.get());
  assignCar(asPair(q), a.get());
  return m.t;
}

const Binding listsBindings[] = {
    {u"CONS", lspCons, nullptr, {consOf, 2}},
    {u"RPLACA", lspRplaca},
    {u"RPLACD", lspRplacd},
    {u"APPEND", lspAppend, u"APPEND"},
    {u"GETEL", lspGetEl, u"GETEL"},
    {u"GETPART", lspGetPart, u"GETPART"},
    {u"PUTEL", lspPutEl, u"PUTEL"},
    {u"SWAPEL", lspSwapEl, u"SWAPEL"},
};

}  // namespace

extern const std::span<const Binding> listsTable = listsBindings;

}  // namespace ql
