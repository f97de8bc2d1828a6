#include "core/state.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/atoms.h"
#include "core/convert.h"
#include "core/handlers.h"
#include "core/structure.h"

namespace ql {

namespace {

bool isString(const Obj* x) {
  return x && x->isAtom() && (static_cast<const Atom*>(x)->cls & Cls::String);
}

// ---- the error state ----

Ref raiseError(Machine& m, Obj* args) {
  Obj* x = first(args);
  if (isString(x)) return m.fail(Unquote(atomText(asAtom(x))));
  // A pair has no name.
  Text name = !x ? atomText(m.nil) : x->isAtom() ? atomText(asAtom(x)) : Text();
  return m.fail(u"RAISEERROR: " + name + u" - не строка");
}

// Its exit line names it RaiseError.
Ref lspRaiseError(Machine& m, Obj* args) {
  return withDumpLines(
      m, [&] { return u"RAISEERROR вход: A=" + printDiag(m, args); }, u"RaiseError",
      [&] { return raiseError(m, args); });
}

// Clears the flag; the message stays for ERRORMESSAGE.
Ref lspClearError(Machine& m, Obj*) {
  bool dump = m.dumpOn;
  if (dump) dumpEnter(m, u"CLEARERROR вход");
  m.errFlag = false;
  if (dump) dumpLeave(m, u"ClearError выход", true);
  return m.t;
}

Ref lspErrorMessage(Machine& m, Obj*) { return MakeString(m, m.errText); }

// ---- waiting ----

constexpr int MaxSleep = 20000;
constexpr int WaitPassMs = 100;

// The wait goes in passes that keep the windows alive, so the Break
// command, the time limit and EXIT end it early.
Ref lspSleepStar(Machine& m, Obj* args) {
  Obj* x = first(args);
  if (x && !x->isAtom()) return m.fail(u"SLEEP*: Аргумент - не атом");
  const Atom* a = x ? asAtom(x) : m.nil;
  if (!(a->cls & Cls::Fixed)) return m.fail(u"SLEEP*: Аргумент - не число FIXED");
  if (hasArg(args, 1)) return m.fail(u"SLEEP*: Более одного аргумента");
  // A value too long for the cache lies far outside the range anyway.
  int64_t ms = a->numCache == NumCache::Int ? a->num.i : -1;
  if (ms < 0 || ms > MaxSleep)
    return m.fail(u"SLEEP*: Значение аргумента вне диапазона (0,20000)");
  for (int left = int(ms); left > 0 && !m.brkFlag && !m.host->exitRequested(); left -= WaitPassMs) {
    m.host->waitPass(std::min(left, WaitPassMs));
    if (m.timeLimited) m.checkTimeLimit();
  }
  if (Atom* s = m.stateAtom()) return s;
  return m.t;
}

// ---- global bindings and definitions ----

// Unlinks the newest global binding of the variable itself.
Ref lspUnset(Machine& m, Obj* args) {
  if (!hasArg(args, 0)) return m.fail(u"У функции UNSET опущен аргумент");
  Obj* var = first(args);
  Pair* previous = nullptr;
  for (RestWalk walk(m.globCtx.get()); Pair* c = walk.pair(); previous = c, walk.next()) {
    Obj* b = c->car;
    if (!b || !b->isPair() || asPair(b)->car != var) continue;
    if (previous) assignCdr(previous, c->cdr);
    else m.globCtx = c->cdr;
    if (var) var->tag &= uint8_t(~Tag::Dynamic);
    return m.t;
  }
  return m.nil;
}

Ref lspUndefun(Machine& m, Obj* args) {
  if (!hasArg(args, 0)) return m.fail(u"У функции UNDEFUN опущен аргумент");
  Obj* f = first(args);
  constexpr uint32_t functionClasses = Cls::Expr | Cls::Fexpr | Cls::Macro;
  if (!f || !f->isAtom() || !(asAtom(f)->cls & functionClasses)) return m.nil;
  Atom* a = asAtom(f);
  assign(a->value, m.nil);
  a->cls = 0;
  return a;
}

// Only the global context counts; a CSETQ constant keeps its value in its
// atom and is not bound there.
Ref lspBoundp(Machine& m, Obj* args) {
  if (!hasArg(args, 0)) return m.fail(u"BOUNDP: Опущен аргумент");
  Obj* var = first(args);
  constexpr uint32_t constants = Cls::Fixed | Cls::Bits | Cls::String | Cls::Float;
  if (var && var->isAtom() && (asAtom(var)->cls & constants))
    return m.fail(u"BOUNDP: аргумент - константа");
  return truth(m, globalBinding(m, var ? var : m.nil) != nullptr);
}

// ---- the progress window ----

// The label without a caption: the percentage rounded, as "45%".
Text percentText(double percent) {
  return decimalText(std::lround(percent)) + u"%";
}

Ref lspPShow(Machine& m, Obj* args) {
  if (!hasArg(args, 0)) return m.fail(u"PSHOW: Опущены аргументы");
  Text caption;
  if (hasArg(args, 1)) {
    Obj* c = argAt(args, 1);
    if (c && !c->isAtom()) return m.fail(u"PSHOW: Второй аргумент - не атом");
    if (!isString(c)) return m.fail(u"PSHOW: Второй аргумент - не строка");
    caption = Unquote(atomText(asAtom(c)));
  }
  Obj* x = first(args);
  if (x && !x->isAtom()) return m.fail(u"PSHOW: Первый аргумент - не атом");
  if (!x || !(asAtom(x)->cls & (Cls::Float | Cls::Fixed)))
    return m.fail(u"PSHOW: Первый аргумент - не число FLOAT/FIXED");
  double percent = StrToDbl(m, atomText(asAtom(x)));
  if (m.errFlag || percent < 0 || percent > 100)
    return m.fail(u"PSHOW: Первый аргумент за пределами диапазона [0,100]");
  m.host->showProgress(percent, caption.empty() ? percentText(percent) : caption);
  return m.t;
}

Ref lspPHide(Machine& m, Obj*) {
  m.host->hideProgress();
  return m.t;
}

const Binding stateBindings[] = {
    {u"RAISEERROR", lspRaiseError},
    {u"CLEARERROR", lspClearError},
    {u"ERRORMESSAGE", lspErrorMessage},
    {u"SLEEP*", lspSleepStar, u"SLEEP*"},
    {u"UNSET", lspUnset, u"UNSET"},
    {u"UNDEFUN", lspUndefun, u"UNDEFUN"},
    {u"BOUNDP", lspBoundp, u"BOUNDP"},
    {u"PSHOW", lspPShow, u"PSHOW"},
    {u"PHIDE", lspPHide},
};

}  // namespace

extern const std::span<const Binding> stateTable = stateBindings;

}  // namespace ql
