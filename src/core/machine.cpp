#include "core/machine.h"

namespace ql {

Machine::Machine() {
  auto constant = [this](const char16_t* name) { return objList.add(name, Cls::Apval); };
  nil = constant(u"NIL");
  t = constant(u"T");
  lambda = constant(u"LAMBDA");
  nlambda = constant(u"NLAMBDA");
  closure = constant(u"CLOSURE");
  ver = objList.add(u"_VER", Cls::String | Cls::Apval);
  errState = constant(u"ERRSTATE");
  brkState = constant(u"BRKSTATE");
  stopState = constant(u"STOPSTATE");
  except = constant(u"EXCEPT");
  for (const char16_t* name : {u"FSUBR", u"SUBR", u"EXPR", u"FEXPR", u"MACRO", u"APVAL", u"FIXED",
                               u"BITS", u"STRING", u"FLOAT", u"CPLX"})
    constant(name);
  objList.add(u"COMPLEX", Cls::Subr);
  objList.add(u"COMPLEXP", Cls::Subr);
  for (const char16_t* name : {u"WINDOW", u"FILE", u"BLOB", u"COM", u"DIALOG", u"CONTROL", u"HASH",
                               u"RATIONAL"})
    constant(name);
  restKw = constant(u"&REST");
  optionalKw = constant(u"&OPTIONAL");
  keyKw = constant(u"&KEY");
  auxKw = constant(u"&AUX");
  wholeKw = constant(u"&WHOLE");
}

Machine::~Machine() { objList.clear(); }

Atom* Machine::fail(Text message) {
  errFlag = true;
  errText = std::move(message);
  return errState;
}

Obj* Machine::car(Obj* o) {
  if (!o || o->isPair()) return o ? asPair(o)->car : nullptr;
  return fail(u"Аргумент CAR - атом " + asAtom(o)->name);
}

Obj* Machine::cdr(Obj* o) {
  if (!o || o->isPair()) return o ? asPair(o)->cdr : nullptr;
  return fail(u"Аргумент CDR - атом " + asAtom(o)->name);
}

const Text& Machine::printName(const Atom* a) const {
  if ((a->cls & Cls::Apval) && a->cls != Cls::Apval && a->value && a->value->isAtom())
    return asAtom(a->value)->name;
  return a->name;
}

}  // namespace ql
