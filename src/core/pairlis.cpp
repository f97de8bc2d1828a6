/*
 * Checks a call's lambda list and binds its parameters to the arguments, with quick paths for
 * plain variables and a full analysis behind them. PairLis first tries bindPlainList; when that
 * declines, LambdaListKind reduces the list to a number, and bindByKind uses the number to choose
 * which sections to bind, from left to right. A Binder carries both lists through these steps, for
 * the bindings and for the messages. Values held in an array enter at bindValuesFully, which puts
 * them in frame slots and notes a plan, or makes a list of them for PairLis. Failures travel in
 * the machine's error flag, not in return values.
 */
#include "core/pairlis.h"

#include <vector>

#include "core/atoms.h"
#include "core/debugger.h"
#include "core/eval.h"
#include "core/objectset.h"
#include "core/printer.h"
#include "core/structure.h"

namespace ql {

// ---- LambdaListKind --------------------------------------------------------

namespace {

bool isLambdaKeyword(const Machine& m, const Obj* o) {
  return o == m.optionalKw || o == m.restKw || o == m.keyKw || o == m.auxKw || o == m.wholeKw;
}

// Both B and (B 2) give B; a null element stays null, so callers must test the result.
Obj* variableOf(Obj* e) { return e && e->isPair() ? asPair(e)->car : e; }

// (B 2) passes; (B), (B 1 2) and the dotted (B . 2) do not.
bool isTwoElementList(const Machine& m, Obj* e) {
  if (!e || !e->isPair()) return false;
  Obj* second = asPair(e)->cdr;
  return second && second->isPair() && m.isNil(asPair(second)->cdr);
}

// The elements of a lambda list; most lists are short and need no heap.
class Elements {
 public:
  void push(Obj* e) {
    if (size_ < Inline) inline_[size_] = e;
    else {
      // The 17th element moves the first 16 to the heap as well, so begin() and end() still span
      // one contiguous array; after that inline_ is no longer read.
      if (more_.empty()) more_.assign(inline_, inline_ + Inline);
      more_.push_back(e);
    }
    ++size_;
  }
  std::size_t size() const { return size_; }
  Obj* operator[](std::size_t i) const { return size_ <= Inline ? inline_[i] : more_[i]; }
  Obj* const* begin() const { return size_ <= Inline ? inline_ : more_.data(); }
  Obj* const* end() const { return begin() + size_; }

 private:
  static constexpr std::size_t Inline = 16;
  Obj* inline_[Inline];
  std::vector<Obj*> more_;
  std::size_t size_ = 0;
};

// The variables that more than one element of the list names, found in
// one pass: a call checks its lambda list each time.
void noteRepeated(const Elements& elems, ObjectSet& repeated) {
  ObjectSet met;
  for (Obj* e : elems)
    if (!met.insert(variableOf(e))) repeated.insert(variableOf(e));
}

// Gives the code of the first faulty element, or 0. A repeated variable is already reported at its
// first occurrence, so in (A T A) the code is -10 from A even if T is a constant. Keywords count
// as variables here: one written twice also gives -10, which is why LambdaListKind can keep a
// single position for each.
int elementPass(Machine& m, const Elements& elems) {
  ObjectSet repeated;
  noteRepeated(elems, repeated);
  for (Obj* e : elems) {
    // An element is an atom other than NIL or a list of a variable and its default form; NIL
    // itself and a null reference end here with -11.
    if (!(e && e->isAtom() && e != m.nil) && !isTwoElementList(m, e)) return -11;
    Obj* v = variableOf(e);
    if (!v || !v->isAtom()) return -12;
    // Lambda keywords are exempt from the test for constants, since they must pass as elements of
    // the list.
    if ((asAtom(v)->cls & Cls::Apval) && !isLambdaKeyword(m, v)) return -13;
    if (repeated.contains(v)) return -10;
  }
  return 0;
}

// A variable a call may bind without the full analysis: an atom other
// than NIL and the constants.
bool isPlainVariable(const Machine& m, Obj* e) {
  return e && e->isAtom() && e != m.nil && !(asAtom(e)->cls & Cls::Apval);
}

// The common lambda list, a short proper list of distinct plain variables,
// recognised without the full analysis: their number, or -1 to leave the
// list to that analysis.
int plainVariables(const Machine& m, Obj* list) {
  constexpr int Most = 8;
  Obj* seen[Most];
  int n = 0;
  for (Obj* p = list; p && p->isPair(); p = asPair(p)->cdr) {
    Obj* e = asPair(p)->car;
    // The limit is tested before an element is stored, so eight variables are accepted and a ninth
    // sends the list to the full analysis. Together with the test for duplicates it also ends the
    // walk on a circular list.
    if (n == Most || !isPlainVariable(m, e)) return -1;
    for (int i = 0; i < n; ++i)
      if (seen[i] == e) return -1;
    seen[n++] = e;
    // Only a list that ends in NIL gets its count; a dotted tail or an empty list falls through to
    // -1.
    if (m.isNil(asPair(p)->cdr)) return n;
  }
  return -1;
}

}  // namespace

int LambdaListKind(Machine& m, Obj* list) {
  if (m.isNil(list)) return 0;
  if (plainVariables(m, list) > 0) return 0;
  // A lambda list that is an atom other than NIL has no elements to analyse, so it must leave
  // before the walk.
  if (list->isAtom()) {
    m.car(list);  // reading the first element of an atom raises its error
    return -13;
  }
  Elements elems;
  RestWalk walk(list);
  for (; Pair* p = walk.pair(); walk.next()) elems.push(p->car);
  if (walk.cycled() || !m.isNil(walk.end())) return -11;  // a dotted or circular lambda list
  if (int code = elementPass(m, elems)) return code;

  // Positions count from 1, and 0 means that the keyword is absent. For (A &OPTIONAL B &REST C) n
  // is 5, o is 2 and r is 4: r - o is 2, so B stands between them, r is n - 1, so one variable
  // follows &REST, and the kind is 4.
  int n = int(elems.size()), base = 0, o = 0, r = 0, k = 0, a = 0;
  for (int pos = 1; pos <= n; ++pos) {
    Obj* e = elems[pos - 1];
    if (e == m.wholeKw) {
      // &WHOLE counts only as the very first element; base then shifts the result, so (&WHOLE W A
      // &OPTIONAL B) gives 101.
      if (pos != 1) return -1;
      base = 100;
    } else if (e == m.optionalKw) o = pos;
    else if (e == m.restKw) r = pos;
    else if (e == m.keyKw) k = pos;
    else if (e == m.auxKw) a = pos;
  }
  // Checks the elements up to position x, the keyword there included, so that required parameters
  // are bare atoms; only later sections may hold (variable form).
  auto atomsUpTo = [&](int x) {
    for (int i = 0; i < x && i < n; ++i)
      if (!elems[i] || !elems[i]->isAtom()) return false;
    return true;
  };
  // Needs no null test, because elementPass has already refused null elements.
  auto atomAt = [&](int pos) { return pos >= 1 && pos <= n && elems[pos - 1]->isAtom(); };
  if (r && (k || a)) return -6;
  if (!o && !r && !k && !a) return atomsUpTo(n) ? base : -4;
  if (o && !r && !k && !a) {
    if (o == n) return -5;
    return atomsUpTo(o) ? base + 1 : -4;
  }
  if (!o && r) {
    if (r != n - 1) return -5;
    if (!atomsUpTo(r)) return -4;
    return atomAt(r + 1) ? base + 2 : -4;
  }
  if (!o && k && !a) {
    if (k == n) return -5;
    return atomsUpTo(k) ? base + 3 : -4;
  }
  if (o && r) {
    // The difference is 1 when the section between two keywords is empty and negative when they
    // stand in the wrong order, so one test refuses both. The tests with -8 below work the same
    // way.
    if (r - o <= 1) return -7;
    if (r != n - 1) return -5;
    if (!atomsUpTo(o)) return -4;
    return atomAt(r + 1) ? base + 4 : -4;
  }
  if (o && k && !a) {
    if (k - o <= 1) return -8;
    if (k == n) return -5;
    return atomsUpTo(o) ? base + 5 : -4;
  }
  if (!o && !k && a) {
    if (a == n) return -5;
    return atomsUpTo(a) ? base + 6 : -4;
  }
  if (!o && k && a) {
    if (a - k <= 1) return -8;
    if (a == n) return -5;
    return atomsUpTo(k) ? base + 7 : -4;
  }
  if (o && !k && a) {
    if (a - o <= 1) return -8;
    if (a == n) return -5;
    return atomsUpTo(o) ? base + 8 : -4;
  }
  // &OPTIONAL, &KEY and &AUX: the elements before &OPTIONAL may be lists.
  if (k - o <= 1 || a - k <= 1) return -8;
  if (a == n) return -5;
  return base + 9;
}

// ---- PairLis ------------------------------------------------------------------

namespace {

enum Reason { TooFew = 1, TooMany, UnexpectedEnd, NoColon, UnknownKey, CircularFormals, CircularActuals };

// State of one binding run. The pointers are plain references, so the lists must outlive the
// Binder.
struct Binder {
  Machine& m;
  Obj* formals;  // as printed in messages
  Obj* actuals;
  Obj* whole;

  // Reports each binding to the debugger after it is made; this is the step that the slot binding
  // in bindPlainValues does without.
  void bind(Obj* var, Obj* value) {
    ql::bind(m, var, value);
    DbgOnAssign(m, asAtom(var), value);
  }

  // An atom is bound to NIL, (variable form) to the form's value. False
  // when the form failed.
  bool bindDefault(Obj* spec) {
    if (spec->isAtom()) {
      bind(spec, m.nil);
      return true;
    }
    // The form is evaluated only now, after the parameters to its left have been bound. The Ref
    // holds the value until bind has received it.
    Ref v = EVAL(m, argAt(spec, 1));
    // A failed form leaves its variable unbound, and the caller learns of it from the false
    // result.
    if (m.errFlag) return false;
    bind(asPair(spec)->car, v.get());
    return true;
  }

  // Gives an empty text for a culprit that is not an atom, so a pair in a keyword's place still
  // yields a message.
  static Text nameOf(const Machine& m, Obj* o) {
    return o && o->isAtom() ? atomText(asAtom(o)) : Text();
  }

  void fail(Reason reason, Obj* culprit = nullptr) {
    Text line;
    switch (reason) {
      case TooFew: line = u"PairLis: Слишком мало фактических параметров "; break;
      case TooMany: line = u"PairLis: Слишком много фактических параметров "; break;
      case UnexpectedEnd: line = u"PairLis: Неожиданный конец фактических параметров "; break;
      case NoColon:
        line = u"PairLis: Ключевой параметр " + nameOf(m, culprit) + u" без двоеточия";
        break;
      case UnknownKey:
        line = u"PairLis: Аргумент " + nameOf(m, culprit) +
               u" не входит в список ключевых параметров";
        break;
      case CircularFormals: line = u"PairLis: Список формальных параметров зациклен"; break;
      case CircularActuals: line = u"PairLis: Список фактических параметров зациклен"; break;
    }
    // Without a lambda expression in whole, the call is named by the top of the function stack, or
    // left blank when that stack is empty.
    Text function;
    if (m.isNil(whole))
      function = u"Функция: " + (m.funcStack.empty() ? Text() : callName(m, m.funcStack.back()));
    else
      function = u"Лямбда-выражение: " + printDiag(m, whole);
    m.fail(line + u"\n\n" + function + u"\nФормальные  параметры: " + printDiag(m, formals) +
           u"\nФактические параметры: " + printDiag(m, actuals));
  }
};

bool startsWithColon(const Machine& m, Obj* o) {
  if (!o || !o->isAtom()) return false;
  // The length is tested first because an atom's text may be empty.
  const Text& name = atomText(asAtom(o));
  return !name.empty() && name[0] == u':';
}

// The sections of a valid lambda list.
struct Sections {
  std::vector<Obj*> required, optional, keys, aux;
  Obj* restVar = nullptr;
};

// Expects the list without its &WHOLE pair, which PairLis removes beforehand. The keywords only
// switch the target, so elements keep their order within each section.
Sections sectionsOf(Machine& m, Obj* formals) {
  Sections s;
  std::vector<Obj*>* into = &s.required;
  bool afterRest = false;
  for (Obj* p = formals; p && p->isPair(); p = asPair(p)->cdr) {
    Obj* e = asPair(p)->car;
    if (e == m.optionalKw) into = &s.optional;
    else if (e == m.keyKw) into = &s.keys;
    else if (e == m.auxKw) into = &s.aux;
    else if (e == m.restKw) afterRest = true;
    else if (afterRest) s.restVar = e;
    else into->push_back(e);
  }
  return s;
}

// The key variables are distinct (LambdaListKind), so a variable names
// one key: a key supplied twice is no key the second time.
void bindKeys(Binder& b, const std::vector<Obj*>& keys, Obj*& actual) {
  // With keys A and (B 2) and arguments (:A 1), the loop binds A to 1 and reaches the end; B is
  // not in supplied, so its form 2 is evaluated for it.
  Machine& m = b.m;
  ObjectSet keyVars, supplied;
  for (Obj* key : keys) keyVars.insert(variableOf(key));
  // Each key is accepted once, so the loop would stop on a circular list anyway, but with a
  // message about a key or a colon.
  if (IsCircular(actual)) return b.fail(CircularActuals);
  while (!m.isNil(actual)) {
    Obj* keyword = first(actual);
    Obj* next = rest(actual);
    if (m.isNil(next)) return b.fail(UnexpectedEnd);
    if (!startsWithColon(m, keyword)) return b.fail(NoColon, keyword);
    // The keyword without its colon is looked up as an atom, so that it can be compared by
    // identity with the variables in keyVars.
    Atom* var = MakeAtom(m, TextView(atomText(asAtom(keyword))).substr(1));
    if (!keyVars.contains(var) || !supplied.insert(var)) return b.fail(UnknownKey, keyword);
    b.bind(var, first(next));
    actual = rest(next);
  }
  // Every key not supplied gets its default, even after a default failed.
  for (Obj* key : keys)
    if (!supplied.contains(variableOf(key))) b.bindDefault(key);
}

bool bindAux(Binder& b, const std::vector<Obj*>& aux) {
  for (Obj* spec : aux)
    if (!b.bindDefault(spec)) return false;
  return true;
}

// Binds as it goes and undoes nothing: when a later argument is missing or wrong, the earlier
// parameters are already bound.
void bindByKind(Binder& b, int kind, Obj* formals, Obj* actual) {
  Machine& m = b.m;
  if (kind == 0) {
    Obj* f = formals;
    // Stops at the shorter list, and what is left over tells which error it is: (A B) with (1)
    // binds A and then fails with TooFew.
    for (; !m.isNil(f) && !m.isNil(actual); f = rest(f), actual = rest(actual))
      b.bind(first(f), first(actual));
    if (!m.isNil(f)) return b.fail(TooFew);
    if (!m.isNil(actual)) return b.fail(TooMany);
    return;
  }
  Sections s = sectionsOf(m, formals);
  for (Obj* var : s.required) {
    if (m.isNil(actual)) return b.fail(TooFew);
    b.bind(var, first(actual));
    actual = rest(actual);
  }
  // Kinds 5 and 9 have both &OPTIONAL and &KEY. With (A &OPTIONAL B &KEY C) and (1 :C 3), the
  // optional loop stops at :C, B gets NIL, and bindKeys binds C to 3. An atom starting with a
  // colon therefore cannot fill an optional parameter of these kinds.
  bool keywordsEndOptionals = kind == 5 || kind == 9;
  std::size_t opt = 0;
  for (; opt < s.optional.size() && !m.isNil(actual); ++opt) {
    if (keywordsEndOptionals && startsWithColon(m, first(actual))) break;
    b.bind(variableOf(s.optional[opt]), first(actual));
    actual = rest(actual);
  }
  // Continues from where the arguments ran out or a keyword stopped the loop; a failed default
  // ends the whole binding before the later sections.
  for (; opt < s.optional.size(); ++opt)
    if (!b.bindDefault(s.optional[opt])) return;
  switch (kind) {
    case 1:
      if (!m.isNil(actual)) b.fail(TooMany);
      return;
    case 2:
    case 4:
      // The variable receives the remaining tail of the argument list itself, with no new list
      // made here.
      b.bind(s.restVar, m.isNil(actual) ? m.nil : actual);
      return;
    case 3:
    case 5:
      bindKeys(b, s.keys, actual);
      return;
    case 6:
    case 8:
      if (!m.isNil(actual)) return b.fail(TooMany);
      bindAux(b, s.aux);
      return;
    case 7:
    case 9:
      bindKeys(b, s.keys, actual);
      // bindKeys returns nothing, so the error flag is the only sign that it failed and that the
      // &AUX forms must not be evaluated.
      if (!m.errFlag) bindAux(b, s.aux);
      return;
  }
}

// Called before and after the binding, so that the two blocks show how the contexts changed.
void dumpBlock(Machine& m, TextView head, Obj* formals, Obj* actuals) {
  Text prefixOnly;
  const Text lines[] = {Text(head) + u"A1=" + printDiag(m, formals) + u" A2=" +
                            printDiag(m, actuals) + u" Flg=",
                        u"Лексический контекст:", printDiag(m, lexContext(m)),
                        u"Глобальный контекст:", printDiag(m, m.globCtx.get())};
  for (const Text& line : lines) {
    dumpLine(m, line);
    dumpLine(m, prefixOnly);
  }
}

// The usual call: distinct plain variables, as many as the arguments,
// bound one to one without the full analysis. False when the lists are
// anything else; nothing is bound then.
bool bindPlainList(Machine& m, Obj* formals, Obj* actuals) {
  if (plainVariables(m, formals) < 0) return false;
  // The first pass only compares lengths and the second binds. This keeps the promise that nothing
  // is bound on false, so PairLis can start again and report the mismatch.
  Obj* f = formals;
  Obj* a = actuals;
  for (; f && f->isPair(); f = asPair(f)->cdr, a = asPair(a)->cdr)
    if (!a || !a->isPair()) return false;
  if (!m.isNil(a)) return false;
  Binder b{m, formals, actuals, nullptr};
  for (f = formals, a = actuals; f && f->isPair(); f = asPair(f)->cdr, a = asPair(a)->cdr)
    b.bind(asPair(f)->car, asPair(a)->car);
  return true;
}

// The usual call: distinct plain variables, one for each value, bound in
// slots and noted as the list's plan; false for a list of any other form,
// the values still the caller's.
[[gnu::noinline]] bool bindPlainValues(Machine& m, Obj* formals, Obj** values, int n) {
  CallPlan plan{formals, n, {}};
  Obj* f = formals;
  for (int i = 0; i < n; ++i, f = asPair(f)->cdr) {
    if (!f || !f->isPair()) return false;
    Obj* var = asPair(f)->car;
    // A dynamic variable belongs in the global context and not in a frame slot, so such a list
    // takes the longer way.
    if (!isPlainVariable(m, var) || (var->tag & Tag::Dynamic)) return false;
    for (int j = 0; j < i; ++j)
      if (plan.vars[j] == var) return false;
    plan.vars[i] = var;
  }
  if (!m.isNil(f)) return false;
  // Reached only after every check, so a refused list neither touches the frames nor replaces the
  // plan noted earlier.
  m.frames.pushAtoms(uint32_t(n), plan.vars, values);
  m.callPlans.of(formals) = plan;
  return true;
}

// Builds the list from the last value to the first, so 1 2 3 becomes (3), (2 3), (1 2 3). n stays
// as it was: the references in the array are still the caller's.
[[gnu::noinline]] void bindValuesAsList(Machine& m, Obj* formals, Obj** values, int& n) {
  Ref actuals;
  for (int i = n; i-- > 0;) actuals = m.cons(values[i], actuals.get());
  PairLis(m, formals, actuals.get(), nullptr);
}

}  // namespace

void bindValuesFully(Machine& m, Obj* formals, Obj** values, int& n) {
  if (!dbgWatching(m) && bindPlainValues(m, formals, values, n)) {
    // Zero tells the caller that the frame has taken over the values and that none are left to
    // release.
    n = 0;
    return;
  }
  bindValuesAsList(m, formals, values, n);
}

void PairLis(Machine& m, Obj* formals, Obj* actuals, Obj* whole) {
  bool dump = m.dumpOn && m.dump.all;
  // A dump needs its entry and exit blocks, so it goes the full way even for a plain list.
  if (!dump && bindPlainList(m, formals, actuals)) return;
  if (dump) {
    // Raised here and lowered at the end; a return added in between would leave the depth wrong.
    ++m.dump.depth;
    dumpBlock(m, u"PAIRLIS вход: ", formals, actuals);
  }
  int kind = LambdaListKind(m, formals);
  Binder b{m, formals, actuals, whole};
  if (kind >= 100) {
    Obj* var = argAt(formals, 1);
    // For (&WHOLE W A) called with (1), W is bound to a new pair of the whole expression, or NIL,
    // and the argument list. The list then shrinks to (A) and kind 100 becomes 0, so the rest is
    // bound as usual, and messages show the shortened list.
    Ref wholeList = m.cons(m.isNil(whole) ? m.nil : whole, actuals);
    ql::bind(m, var, wholeList.get());
    formals = rest(rest(formals));
    b.formals = formals;
    kind -= 100;
  }
  // A negative kind binds nothing. Code -11 covers dotted and circular lists alike, so circularity
  // is tested again here to give it its own message.
  if (kind >= 0) bindByKind(b, kind, formals, actuals);
  else if (IsCircular(formals)) b.fail(CircularFormals);
  if (dump) {
    dumpBlock(m, u"PAIRLIS Выход: ", b.formals, actuals);
    --m.dump.depth;
  }
}

}  // namespace ql
