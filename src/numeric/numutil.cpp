/*
 * Turns number atoms into doubles and computed values back into atoms, with the refusals shared by
 * the numeric builtins in between. Reading prefers the value cached in the atom and falls back to
 * its name. Results are checked for failure before an atom is made, and a failed one becomes the
 * machine's error state, so a builtin can return it directly.
 */
#include "numeric/numutil.h"

#include <cmath>

#include "core/atoms.h"
#include "core/builtins.h"
#include "core/convert.h"
#include "core/eval.h"
#include "core/floattext.h"
#include "core/numtext.h"
#include "core/printer.h"

namespace ql {

Atom* soleArg(Machine& m, Obj* args, TextView name, uint32_t cls, TextView notClass) {
  const Text n(name);
  Obj* x = first(args);
  if (!isAtomArg(x)) return m.fail(n + u": Аргумент - не атом"), nullptr;
  if (!(classOf(x) & cls)) return m.fail(n + u": " + Text(notClass)), nullptr;
  if (!m.isNil(rest(args))) return m.fail(n + u": Более одного аргумента"), nullptr;
  return asAtom(x);
}

double floatValue(const Atom* a) {
  return a->numCache == NumCache::Double ? a->num.d : ValText(atomText(a));
}

double exactDouble(Machine& m, const Atom* a, uint32_t kind) {
  if (kind == Cls::Rational) return RatStrToDbl(m, atomText(a));
  int64_t v;
  // `v` is set only when smallValue succeeds; otherwise the name is converted, which may raise the
  // error flag the caller has to test.
  return smallValue(a, v) ? double(v) : StrToDbl(m, atomText(a));
}

// Any status but NotDigits is reported as an overflow, even Ok, so call it only after a failure.
Atom* failStatus(Machine& m, TextView name, BigStatus status) {
  if (status == BigStatus::NotDigits) return m.fail(Text(name) + u": Один из аргументов - не число");
  return m.fail(Text(name) + u": переполнение");
}

Atom* failNumberText(Machine& m, TextView name) {
  return m.fail(Text(name) + u": недопустимое числовое значение");
}

Atom* failArgument(Machine& m, TextView name) { return m.fail(Text(name) + u": недопустимый аргумент"); }

Ref textResult(Machine& m, TextView name, BigStatus status, TextView text) {
  if (status != BigStatus::Ok) return failStatus(m, name, status);
  Atom* a = MakeAtom(m, text);
  return a ? Ref(a) : Ref(m.errState);
}


Ref floatResult(Machine& m, TextView name, double v) {
  // Infinity and NaN both stop here, so callers such as mathRound can pass on an unchecked
  // quotient.
  if (!std::isfinite(v)) return failStatus(m, name, BigStatus::Overflow);
  Atom* a = makeFloatResult(m, v);
  return a ? Ref(a) : Ref(m.errState);
}

Ref withDumpNames(Machine& m, Obj* args, TextView entry, TextView exit, Handler work) {
  // With the dump off no diagnostic text is built.
  if (!m.dumpOn) return work(m, args);
  dumpEnter(m, Text(entry) + u" вход: A=" + printDiag(m, args));
  Ref result = work(m, args);
  dumpLeave(m, Text(exit) + u" выход: Рез=" + printDiag(m, result.get()), true);
  return result;
}


}  // namespace ql
