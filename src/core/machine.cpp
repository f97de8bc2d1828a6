#include "core/machine.h"

#include "core/dispatch.h"

namespace ql {

Machine::Machine() : host(nullptr) {
  host = ownHost.get();
  createSystemAtoms();
}

// Adding a name already present changes nothing, so this may run again on
// a machine that has its atoms.
void Machine::createSystemAtoms() {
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
  registerBuiltin(*this, u"COMPLEX", Cls::Subr);
  registerBuiltin(*this, u"COMPLEXP", Cls::Subr);
  for (const char16_t* name : {u"WINDOW", u"FILE", u"BLOB", u"COM", u"DIALOG", u"CONTROL", u"HASH",
                               u"RATIONAL"})
    constant(name);
  registerBuiltins(*this);
  restKw = constant(u"&REST");
  optionalKw = constant(u"&OPTIONAL");
  keyKw = constant(u"&KEY");
  auxKw = constant(u"&AUX");
  wholeKw = constant(u"&WHOLE");
}

Machine::~Machine() {
  if (journal) std::fclose(journal);
  objList.clear();
}

Atom* Machine::fail(Text message) {
  errFlag = true;
  errText = std::move(message);
  return errState;
}

Obj* Machine::carOfAtom(Obj* o) { return fail(u"Аргумент CAR - атом " + asAtom(o)->name); }

Obj* Machine::cdrOfAtom(Obj* o) { return fail(u"Аргумент CDR - атом " + asAtom(o)->name); }

const Text& Machine::printName(const Atom* a) const {
  if ((a->cls & Cls::Apval) && a->cls != Cls::Apval && a->value && a->value->isAtom())
    return asAtom(a->value)->name;
  return a->name;
}

}  // namespace ql

namespace ql {

void Machine::startTimeLimit() {
  timeLimited = settings.tInt > 0;
  if (timeLimited) deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.tInt);
}

void Machine::checkTimeLimit() {
  auto now = std::chrono::steady_clock::now();
  if (now < deadline) return;
  noteText = u";; Допустимое время вычисления истекло";
  brkFlag = true;
  deadline = now + std::chrono::milliseconds(settings.tInt);  // the timer keeps ticking
}

}  // namespace ql
