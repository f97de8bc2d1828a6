// Variables and constants: SETQ and SET assign, CSETQ makes a constant,
// DEFVAR (also DEFDYN) declares a dynamic variable, DEFGLOB a global one.
// An assignment gives the binding a new value cell and keeps the binding
// pair, so every holder of the binding (a closure's context too) sees it.
#include <algorithm>

#include "core/builtins.h"
#include "core/eval.h"
#include "core/numtext.h"
#include "core/quickeval.h"
#include "core/structure.h"
#include "forms/setq.h"
#include "forms/support.h"

namespace ql {

namespace {

// The note of a new global variable; SETQ and SET begin every further line
// with ";; ", DEFGLOB does not.
void noteGlobal(Machine& m, const Atom* var, bool marked) {
  Text line = u"Создана глобальная переменная " + var->storedName();
  if (m.noteText.empty()) m.noteText = line;
  else m.noteText += (marked ? u"\n;; " : u"\n") + line;
}

bool isKeyword(const Atom* a) { return atomText(a).starts_with(u':'); }

// Exactly FIXED, FLOAT, BITS or STRING in the low 16 bits of the class word.
bool hasValueClass(const Atom* a) {
  uint32_t low = a->cls & 0xFFFF;
  return low == Cls::Fixed || low == Cls::Float || low == Cls::Bits || low == Cls::String;
}

}  // namespace

void assignGlobal(Machine& m, Atom* var, Obj* value) {
  if (Pair* g = globalBinding(m, var)) {
    setBindingValue(m, g, value, 0);
  } else {
    pushGlobalBinding(m, var, value);
    noteGlobal(m, var, true);
  }
}

bool mayAssignSlow(Machine& m, const Atom* a, TextView who) {
  if (isKeyword(a) || (a->cls & Cls::Apval)) {
    m.fail(Text(who) + u": Попытка превратить константу " + a->storedName() + u" в переменную");
    return false;
  }
  if (hasValueClass(a)) {
    m.fail(Text(who) + u": Попытка изменить значение числовой/битовой/строковой константы");
    return false;
  }
  return true;
}

bool countsEven(Machine& m, Obj* args, TextView who) {
  int n = countArgs(m, args);
  if (m.errFlag) return false;
  if (m.isNil(args) || n % 2 != 0) {
    m.fail(Text(who) + u": число параметров должно быть четным");
    return false;
  }
  return true;
}

void countGlobals(Machine& m) {
  Obj* head = m.globCtx.get();
  Obj* rest = head && head->isPair() ? asPair(head)->cdr.get() : nullptr;
  // One binding pushed onto the context counted last (a new global, a
  // dynamic variable bound) or popped off it again: no walk of them all.
  const bool counted = m.globCount == m.globCounted && m.globCountedHead;
  int count;
  if (counted && rest == m.globCountedHead) count = m.globCounted + 1;
  else if (counted && head == m.globCountedRest && m.globCounted > 0) count = m.globCounted - 1;
  else count = countGlobalBindings(m);
  m.globCountedHead = head;
  m.globCountedRest = rest;
  m.globCount = m.globCounted = count;
}

Atom* setqNotAtom(Machine& m) { return m.fail(u"SETQ: первый аргумент пары - не атом"); }

Ref assignPairs(Machine& m, Obj* args) {
  Ref value;
  for (Obj* p = args; !m.isNil(p) && assignPair(m, first(p), argAt(p, 1), value); p = rest(rest(p))) {
  }
  return value;
}

Ref lspSetq(Machine& m, Obj* args) { return setqForm(m, args); }

namespace {

// Inline for the usual one pair. The names are measured only on the slow
// paths.
inline bool evenCount(Machine& m, Obj* args, const char16_t* who) {
  if (onePair(args)) [[likely]]
    return true;
  return countsEven(m, args, who);
}

bool isStringOrNumberName(Machine& m, const Atom* a) {
  return (a->cls & Cls::String) || NumKind(atomText(a), m.decimalSep) != 0;
}

Ref lspSet(Machine& m, Obj* args) {
  if (!evenCount(m, args, u"SET")) return m.errState;
  Ref result = m.nil;
  for (Obj* p = args; !m.isNil(p); p = rest(rest(p))) {
    Obj* var = first(p);
    if (!var || var->isPair()) return m.fail(u"SET: первый аргумент пары - не атом");
    Atom* a = asAtom(var);
    if (isKeyword(a) || (a->cls & Cls::Apval))
      return m.fail(u"SET: Попытка превратить константу " + a->storedName() + u" в переменную");
    if (isStringOrNumberName(m, a))
      return m.fail(u"SET: Попытка изменить значение числовой или строковой константы");
    result = argAt(p, 1);
    assignVariable(m, a, result.get());
  }
  return result;
}

// (CSETQ name form): name becomes a constant holding the form's value.
Ref lspCsetq(Machine& m, Obj* args) {
  formEnter(m, u"CSETQ", args);
  Ref result;
  if (m.isNil(rest(args))) {
    result = m.fail(u"CSETQ: не задан 2-й параметр");
  } else {
    Ref value = EVAL(m, argAt(args, 1));
    if (Atom* s = m.stateAtom()) return s;
    Obj* name = first(args);
    if (!name || name->isPair())
      result = m.fail(u"CSETQ: первый аргумент - не атом");
    else if (isStringOrNumberName(m, asAtom(name)) || (asAtom(name)->cls & Cls::Apval))
      result = m.fail(u"CSETQ: попытка изменить значение константы");
    else if (findLexBinding(m, name))
      result = m.fail(u"Csetq - попытка превратить переменную в константу");
    else if (globalBinding(m, name))
      result = m.fail(u"CSETQ: попытка превратить переменную в константу");
    else {
      Atom* a = asAtom(name);
      Obj* v = value ? value.get() : m.nil;
      assign(a->value, v);
      ProtectTree(m, v);
      a->cls = (v->isAtom() ? asAtom(v)->cls : 0) | Cls::Apval;
      result = a;
    }
  }
  formLeave(m, u"CSETQ", result.get());
  return result;
}

// (DEFVAR name [form]), also DEFDYN: name becomes a dynamic variable, bound
// globally to the form's value when it had no binding there.
Ref lspDefVar(Machine& m, Obj* args) {
  formEnter(m, u"DEFVAR", args);
  Ref result;
  Obj* name = first(args);
  if (!name || name->isPair()) {
    result = m.fail(u"DEFVAR: аргумент - не атом");
  } else if (!mayAssign(m, asAtom(name), u"DEFVAR")) {
    result = m.errState;
  } else {
    bool given = !m.isNil(rest(args));
    Ref value = given ? EVAL(m, argAt(args, 1)) : Ref();
    if (Atom* s = m.stateAtom()) return s;
    if (!(name->tag & Tag::Dynamic)) {
      name->tag |= Tag::Dynamic;
      if (given && !globalBinding(m, name)) pushGlobalBinding(m, name, value.get());
    }
    result = name;
  }
  formLeave(m, u"DEFVAR", result.get());
  return result;
}

// (DEFGLOB name [form]): a global binding of name unless it has one.
Ref lspDefGlob(Machine& m, Obj* args) {
  formEnter(m, u"DEFGLOB", args);
  Ref result;
  Obj* name = first(args);
  if (name && (name->tag & Tag::Dynamic)) {
    result = m.fail(u"DEFGLOB: Символ " + nameOf(name) + u" - динамическая переменная");
  } else if (!name || name->isPair()) {
    result = m.fail(u"DEFGLOB: первый аргумент - не атом");
  } else if (!mayAssign(m, asAtom(name), u"DEFGLOB")) {
    result = m.errState;
  } else {
    Ref value = m.isNil(rest(args)) ? Ref(m.nil) : EVAL(m, argAt(args, 1));
    if (Atom* s = m.stateAtom()) return s;
    if (!globalBinding(m, name)) {
      pushGlobalBinding(m, name, value.get());
      noteGlobal(m, asAtom(name), false);
    }
    result = name;
  }
  formLeave(m, u"DEFGLOB", result.get());
  return result;
}

const Binding variableBindings[] = {
    {u"SETQ", lspSetq, u"SETQ"},
    {u"SET", lspSet, u"SET"},
    {u"CSETQ", lspCsetq},
    {u"DEFVAR", lspDefVar},
    {u"DEFDYN", lspDefVar},
    {u"DEFGLOB", lspDefGlob},
};

}  // namespace

extern const std::span<const Binding> variableTable = variableBindings;

}  // namespace ql
