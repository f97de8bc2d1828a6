/*
 * Implements the built-in tests for identity, NIL and atom classes, together with GENSYM and the
 * functions that trace, read and replace definitions. Most class tests go through hasClass, which
 * looks at the bits in an atom's cls, and turn the answer into a Lisp value with truth. Arguments
 * arrive as one list, while nullOf, eqOf and atomOf take them from an array instead. The table at
 * the end ties each name to its function and is the only way out of the file.
 */
#include "core/predicates.h"

#include <charconv>

#include "core/atoms.h"
#include "core/convert.h"
#include "core/handlers.h"
#include "core/numtext.h"
#include "core/structure.h"

namespace ql {

namespace {

// The classes whose atoms carry a definition as a list; SUBR and FSUBR are not among them, so
// TRACE and GETD answer NIL for those.
constexpr uint32_t FunctionClasses = Cls::Expr | Cls::Fexpr | Cls::Macro;

// Null references and pairs belong to no class, so callers need not test for them first.
bool hasClass(const Obj* x, uint32_t classes) {
  return x && x->isAtom() && (static_cast<const Atom*>(x)->cls & classes);
}

Atom* missing(Machine& m, const char16_t* name) { return m.fail(Text(name) + u": Опущен аргумент"); }

// ---- identity ----

Ref lspNull(Machine& m, Obj* args) {
  return withFirstArgDump(m, args, u"NULL", [&] {
    return hasArg(args, 0) ? truth(m, m.isNil(first(args))) : Ref(missing(m, u"NULL"));
  });
}

// NIL may appear as two different references that isNil both accepts, so comparing pointers alone
// would miss that case.
bool eq(const Machine& m, Obj* x, Obj* y) { return x == y || (m.isNil(x) && m.isNil(y)); }

Ref lspEq(Machine& m, Obj* args) { return truth(m, eq(m, first(args), argAt(args, 1))); }

// The direct forms of NULL, EQ and ATOM.
bool nullOf(Machine& m, Obj* const* args, Ref& result) {
  // These forms read their arguments without testing whether they are present, relying on the
  // count given beside them in the table.
  result = truth(m, m.isNil(args[0]));
  return true;
}
bool eqOf(Machine& m, Obj* const* args, Ref& result) {
  result = truth(m, eq(m, args[0], args[1]));
  return true;
}
bool atomOf(Machine& m, Obj* const* args, Ref& result) {
  // A null reference counts as an atom, as it does in lspAtom.
  result = truth(m, !args[0] || args[0]->isAtom());
  return true;
}

Ref lspNeq(Machine& m, Obj* args) {
  return withTwoPartDump(m, first(args), argAt(args, 1), u"NEQ", [&] {
    if (!hasArg(args, 1)) return Ref(m.fail(u"NEQ: Опущен второй аргумент"));
    return truth(m, !eq(m, first(args), argAt(args, 1)));
  });
}

// Identity alone: an absent reference is not the atom NIL.
Ref lspEql(Machine& m, Obj* args) {
  // No argument at all gives NIL, while a single argument is an error.
  if (!hasArg(args, 0)) return m.nil;
  if (!hasArg(args, 1)) return m.fail(u"EQL: Опущен второй аргумент");
  return truth(m, first(args) == argAt(args, 1));
}

// ---- kinds ----

Ref lspAtom(Machine& m, Obj* args) {
  if (!hasArg(args, 0)) return m.fail(u"АТОМ: опущены аргументы");
  if (hasArg(args, 1)) return m.fail(u"АТОМ: более одного аргумента");
  Obj* x = first(args);
  return truth(m, !x || x->isAtom());
}

// Whether the atom's text reads as a FIXED, FLOAT or BITS number; a string
// is read by its text.
Ref lspIsNumber(Machine& m, Obj* args) {
  if (!hasArg(args, 0)) return missing(m, u"ISNUMBER");
  Obj* x = first(args);
  // NIL and pairs must be answered first, because asAtom below needs an atom.
  if (m.isNil(x) || x->isPair()) return m.nil;
  const Atom* a = asAtom(x);
  // Goes by the text and not by the class bits, so a string is unquoted before its text is judged.
  // NUMBERP, in contrast, looks only at the bits, and BITS is not among those it accepts.
  Text text = (a->cls & Cls::String) ? Unquote(atomText(a)) : atomText(a);
  return truth(m, NumKind(text, m.decimalSep) != 0);
}

// NUMBERP and RATIONALP take exactly one argument.
Ref oneArgumentTest(Machine& m, Obj* args, const char16_t* name, uint32_t classes) {
  // ListLen is compared with exactly 1, so missing and surplus arguments give the same message.
  if (ListLen(m, args) != 1) return m.fail(Text(name) + u": неверное количество аргументов");
  return truth(m, hasClass(first(args), classes));
}

Ref lspNumberp(Machine& m, Obj* args) {
  return oneArgumentTest(m, args, u"NUMBERP", Cls::Fixed | Cls::Float | Cls::Rational | Cls::Complex);
}
Ref lspRationalp(Machine& m, Obj* args) {
  return oneArgumentTest(m, args, u"RATIONALP", Cls::Rational);
}

Ref lspBitsp(Machine& m, Obj* args) { return truth(m, hasClass(first(args), Cls::Bits)); }

Ref lspStringp(Machine& m, Obj* args) {
  if (!hasArg(args, 0)) return m.fail(u"STRINGP: опущен аргумент");
  return truth(m, hasClass(first(args), Cls::String));
}

// FLOATP, COMPLEXP and FIXEDP: their dump lines show the first argument.
Ref firstArgumentTest(Machine& m, Obj* args, const char16_t* name, uint32_t classes) {
  return withFirstArgDump(m, args, name, [&] {
    // The missing argument is reported inside the wrapper, so this failure passes through the dump
    // as an ordinary result does.
    return hasArg(args, 0) ? truth(m, hasClass(first(args), classes)) : Ref(missing(m, name));
  });
}

Ref lspFloatp(Machine& m, Obj* args) { return firstArgumentTest(m, args, u"FLOATP", Cls::Float); }
Ref lspComplexp(Machine& m, Obj* args) {
  return firstArgumentTest(m, args, u"COMPLEXP", Cls::Complex);
}
Ref lspFixedp(Machine& m, Obj* args) { return firstArgumentTest(m, args, u"FIXEDP", Cls::Fixed); }

Ref lspSpecialp(Machine& m, Obj* args) {
  if (!hasArg(args, 0)) return m.fail(u"SPECIALP: опущен параметр");
  Obj* x = first(args);
  if (m.isNil(x)) return m.nil;
  if (x->isPair()) return m.fail(u"SPECIALP: параметр - не атом");
  // The same tag keeps a variable out of the frame slots when a call binds its parameters.
  return truth(m, x->tag & Tag::Dynamic);
}

// ---- GENSYM ----

Text gensymPrefix(Machine& m, Obj* args) {
  // A missing argument gives g, while an explicit NIL gives nil. A pair gives an empty prefix, and
  // the new name is then the bare number.
  if (!hasArg(args, 0)) return u"g";
  Obj* x = first(args);
  if (m.isNil(x)) return u"nil";
  return x->isAtom() ? Unquote(atomText(asAtom(x))) : Text();
}

// The prefix and the next number that names no atom yet. With an empty
// prefix the text is a number and the result a FIXED atom.
Ref lspGensym(Machine& m, Obj* args) {
  if (hasArg(args, 1)) return m.fail(u"GENSYM: Аргумент - не атом");
  Text prefix = gensymPrefix(m, args);
  Text name;
  // One counter serves all prefixes and is raised before use: from 4, the prefix x gives x5, or x6
  // if x5 already exists. Skipped numbers are not tried again. The test for existence matters
  // because MakeAtom is then asked for a name no atom has yet.
  do name = prefix + decimalText(static_cast<long long>(++m.gensymCounter));
  while (m.objList.keyExist(name));
  Atom* a = MakeAtom(m, name);
  return a ? Ref(a) : Ref(m.errState);
}

// ---- definitions ----

Ref switchTrace(Machine& m, Obj* args, int16_t on) {
  Obj* f = first(args);
  // Anything but an atom with a definition is left unchanged and answered with NIL, not with an
  // error; otherwise the atom itself is returned.
  if (!hasClass(f, FunctionClasses)) return m.nil;
  asAtom(f)->trace = on;
  return f;
}

Ref lspTrace(Machine& m, Obj* args) { return switchTrace(m, args, -1); }
Ref lspUntrace(Machine& m, Obj* args) { return switchTrace(m, args, 0); }

// (class-atom . definition), the definition itself, not a copy.
Ref lspGetd(Machine& m, Obj* args) {
  Obj* f = first(args);
  if (!hasClass(f, FunctionClasses)) return m.nil;
  Atom* a = asAtom(f);
  // The first match wins, in the order EXPR, FEXPR; MACRO needs no test, as hasClass has already
  // ensured one of the three.
  const char16_t* cls = (a->cls & Cls::Expr) ? u"EXPR" : (a->cls & Cls::Fexpr) ? u"FEXPR" : u"MACRO";
  return m.cons(m.objList.find(cls), a->value);
}

// A definition is (parameters body ...) with a non-empty parameter list and
// a list as its first body form.
bool wellFormed(Obj* definition) {
  // ((X) (PLUS X 1)) passes. (NIL (PLUS 1 2)) fails because NIL is an atom and not a pair, and
  // ((X) X) fails because its first body form is an atom. Later body forms are not looked at.
  if (!definition || !definition->isPair()) return false;
  Obj* params = asPair(definition)->car;
  Obj* body = asPair(definition)->cdr;
  return params && params->isPair() && body && body->isPair() && asPair(body)->car &&
         asPair(body)->car->isPair();
}

Ref lspPutd(Machine& m, Obj* args) {
  Obj* definition = argAt(args, 1);
  // The definition is checked before the atom, so when both are wrong the message is about the
  // definition. A missing second argument is refused here too.
  if (!wellFormed(definition)) return m.fail(u"PUTD: Неверна структура определяющего выражения");
  Obj* f = first(args);
  if (!f || !f->isAtom()) return m.fail(u"PUTD: Первый параметр - не атом");
  Atom* a = asAtom(f);
  // The comparison is with the whole cls and not with a single bit, so an atom that has a further
  // class besides EXPR or FEXPR is refused, and so is a macro.
  if (a->cls != Cls::Expr && a->cls != Cls::Fexpr)
    return m.fail(u"PUTD: Первый параметр должен иметь свойство EXPR/FEXPR");
  // Only the value changes; the atom stays EXPR or FEXPR as before, and the list given is also the
  // result.
  assign(a->value, definition);
  return definition;
}

// NOT shares its function with NULL, so its messages and dump lines say NULL. The number beside a
// direct form must cover every argument the form reads: eqOf uses args[1] and therefore needs 2.
const Binding predicatesBindings[] = {
    {u"NULL", lspNull, nullptr, {nullOf, 1}},
    {u"NOT", lspNull, nullptr, {nullOf, 1}},
    {u"EQ", lspEq, u"EQ", {eqOf, 2}},
    {u"EQL", lspEql, u"EQL"},
    {u"NEQ", lspNeq},
    {u"ATOM", lspAtom, u"ATOM", {atomOf, 1}},
    {u"ISNUMBER", lspIsNumber, u"ISNUMBER"},
    {u"NUMBERP", lspNumberp, u"NUMBERP"},
    {u"RATIONALP", lspRationalp, u"RATIONALP"},
    {u"BITSP", lspBitsp, u"BITSP"},
    {u"FLOATP", lspFloatp},
    {u"COMPLEXP", lspComplexp},
    {u"FIXEDP", lspFixedp},
    {u"STRINGP", lspStringp, u"STRINGP"},
    {u"GENSYM", lspGensym, u"GENSYM"},
    {u"TRACE", lspTrace},
    {u"UNTRACE", lspUntrace},
    {u"GETD", lspGetd, u"GETD"},
    {u"PUTD", lspPutd, u"PUTD"},
    {u"SPECIALP", lspSpecialp, u"SPECIALP"},
};

}  // namespace

extern const std::span<const Binding> predicatesTable = predicatesBindings;

}  // namespace ql
