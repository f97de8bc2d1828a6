// Function and macro definitions. DEFUN, DEFUNF and DEFMACRO rebuild
// (name parameters body...) as (name (LAMBDA parameters body...)) and hand
// it to SEXPR, SFEXPR or SMACRO, which check it and store it in the name
// atom as an EXPR, a FEXPR or a MACRO with the lexical context of the
// definition.
#include "core/builtins.h"
#include "core/eval.h"
#include "core/defstore.h"
#include "core/pairlis.h"
#include "forms/support.h"

namespace ql {

namespace {

struct Storer {
  const char16_t* name;  // SEXPR, SFEXPR, SMACRO
  uint32_t cls;          // the function bit it sets
  uint32_t otherBits;    // the function bits it clears
};

constexpr Storer kSexpr{u"SEXPR", Cls::Expr, Cls::Fexpr | Cls::Macro};
constexpr Storer kSfexpr{u"SFEXPR", Cls::Fexpr, Cls::Expr | Cls::Macro};
constexpr Storer kSmacro{u"SMACRO", Cls::Macro, Cls::Expr | Cls::Fexpr};

// The checks of (name (LAMBDA parameters body...)) and the store; the
// refusal text, or empty when stored.
Text checkAndStore(Machine& m, const Storer& s, Obj* args) {
  Text who = Text(s.name) + u": ";
  Obj* name = first(args);
  Obj* lambda = argAt(args, 1);
  if (lambda && lambda->isPair()) {
    if (m.isNil(asPair(lambda)->cdr)) return who + u"Неверна структура списка параметров";
    if (int kind = LambdaListKind(m, argAt(lambda, 1)); kind < 0)
      return who + u"Неверна структура списка параметров (" + decimalText(kind) + u")";
  }
  if (!name || name->isPair() || first(lambda) != m.lambda)
    return who + u"Первый аргумент - не атом или LAMBDA не на месте";
  Atom* a = asAtom(name);
  if (s.cls != Cls::Macro && (a->cls & (Cls::Subr | Cls::Fsubr)))
    return s.cls == Cls::Expr ? u"Попытка переопределить встроенную функцию " + atomText(a)
                              : who + u"Попытка переопределить встроенную функцию";
  if (a->cls & ~(Cls::Expr | Cls::Fexpr | Cls::Macro))
    return who + u"Неверен тип первого аргумента" + (s.cls == Cls::Fexpr ? u" FEXPR" : u"");
  PUT(m, a, (a->cls & ~s.otherBits) | s.cls, asPair(lambda)->cdr);
  Obj* context = lexContext(m);
  assign(a->context, m.isNil(context) ? nullptr : context);
  return {};
}

Ref store(Machine& m, const Storer& s, Obj* args) {
  formEnter(m, s.name, args);
  Text refusal = checkAndStore(m, s, args);
  Ref result = refusal.empty() ? Ref(first(args)) : Ref(m.fail(std::move(refusal)));
  formLeave(m, s.name, result.get());
  return result;
}

Ref lspSexpr(Machine& m, Obj* args) { return store(m, kSexpr, args); }
Ref lspSfexpr(Machine& m, Obj* args) { return store(m, kSfexpr, args); }
Ref lspSmacro(Machine& m, Obj* args) { return store(m, kSmacro, args); }

// New pairs holding the very elements of a list.
Ref spineCopy(Machine& m, Obj* list) {
  ListTail copy;
  for (Obj* p = list; p && p->isPair(); p = asPair(p)->cdr) copy.append(m, asPair(p)->car);
  return copy.head;
}

// (DEFUN name parameters body...) and its kin; a macro keeps only its first
// body form.
Ref define(Machine& m, TextView who, const Storer& s, Obj* args) {
  Obj* name = first(args);
  if (!name || name->isPair()) return m.fail(Text(who) + u": Имя функции - не атом");
  if (asAtom(name)->cls & Cls::Apval)
    return m.fail(Text(who) + u": Имя функции не может быть константой");
  Obj* definition = rest(args);
  if (m.isNil(definition)) return m.fail(Text(who) + u": Неверна структура списка параметров");
  Obj* body = rest(definition);
  bool isMacro = s.cls == Cls::Macro;
  if (isMacro && m.isNil(body)) return m.fail(Text(who) + u": Отсутствует тело макроса");
  Ref forms = isMacro ? m.cons(first(body), nullptr) : spineCopy(m, body);
  Ref lambda = m.cons(m.lambda, m.cons(first(definition), forms.get()).get());
  Ref given = m.cons(name, m.cons(lambda.get(), nullptr).get());
  return store(m, s, given.get());
}

Ref lspDefun(Machine& m, Obj* args) { return define(m, u"DEFUN", kSexpr, args); }
Ref lspDefunF(Machine& m, Obj* args) { return define(m, u"DEFUNF", kSfexpr, args); }
Ref lspDefMacro(Machine& m, Obj* args) { return define(m, u"DEFMACRO", kSmacro, args); }

const Binding definitionBindings[] = {
    {u"DEFUN", lspDefun, u"DEFUN"},
    {u"DEFUNF", lspDefunF, u"DEFUNF"},
    {u"DEFMACRO", lspDefMacro, u"DEFMACRO"},
    {u"SEXPR", lspSexpr},
    {u"SFEXPR", lspSfexpr},
    {u"SMACRO", lspSmacro},
};

}  // namespace

extern const std::span<const Binding> definitionTable = definitionBindings;

}  // namespace ql
