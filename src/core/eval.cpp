#include "core/eval.h"

#include <algorithm>
#include <cstdio>

#include "core/debugger.h"
#include "core/dispatch.h"
#include "core/gc.h"
#include "core/pairlis.h"
#include "core/printer.h"
#include "core/quickeval.h"
#include "core/statements.h"
#include "core/structure.h"

namespace ql {

// ---- dump and trace lines ----------------------------------------------

void dumpEnter(Machine& m, TextView text) {
  ++m.dump.depth;
  dumpLine(m, text);
}

void dumpLeave(Machine& m, TextView text, bool always) {
  if (!always && m.dump.depth <= 0) return;
  dumpLine(m, text);
  --m.dump.depth;
}

namespace {

bool fullDump(const Machine& m) { return m.dumpOn && m.dump.all; }

// The evaluator's dump and trace lines are built out of line, so that its
// frames stay small: deep recursion runs through them.
[[gnu::noinline]] void dumpIn(Machine& m, const char16_t* head, Obj* x) {
  dumpEnter(m, head + printDiag(m, x));
}
[[gnu::noinline]] void dumpIn(Machine& m, const char16_t* head, Obj* a, const char16_t* middle, Obj* b) {
  dumpEnter(m, head + printDiag(m, a) + middle + printDiag(m, b));
}
// A failure with a fixed message, its text made out of line.
[[gnu::noinline]] Atom* failWith(Machine& m, const char16_t* message) { return m.fail(message); }

[[gnu::noinline]] void dumpOut(Machine& m, const char16_t* head, Obj* x, bool always = false) {
  dumpLeave(m, head + printDiag(m, x), always);
}

// The nine lines after an entry line that show both contexts.
[[gnu::noinline]] void dumpContexts(Machine& m) {
  const Text lines[] = {u"", u"Лексический контекст:", u"", printDiag(m, lexContext(m)), u"",
                        u"Глобальный контекст:", u"", printDiag(m, m.globCtx.get()), u""};
  for (const Text& line : lines) dumpLine(m, line);
}

void traceLine(Machine& m, TextView text) {
  if (m.anyFlag()) return;
  if (m.program == Server) {  // "[0003] " gives the depth in place of the indentation
    char depth[16];
    std::snprintf(depth, sizeof depth, "[%04d] ", m.traceIndent / 2);
    m.respText += u'\n';
    m.respText += ascii(depth);
    m.respText += text;
    return;
  }
  Text line = u"\n";
  line.append(std::size_t(m.traceIndent), u' ');
  line.append(text);
  m.host->appendOutput(line);
}

[[gnu::noinline]] void traceEntryLine(Machine& m, Atom* a, Obj* args) {
  traceLine(m, u"Вход в функцию " + atomText(a) + u" Аргументы: " +
                   StripOuterParens(printDiag(m, args)));
  m.traceIndent += 2;
}

[[gnu::noinline]] void traceExitLine(Machine& m, Atom* a, Obj* result) {
  m.traceIndent -= 2;
  traceLine(m, u"Возврат из функции " + atomText(a) + u" Результат: " + printDiag(m, result));
}

void traceCallEntry(Machine& m, Atom* a, Obj* args) {
  if (a->trace) traceEntryLine(m, a, args);
}

void traceCallExit(Machine& m, Atom* a, Obj* result) {
  if (a->trace) traceExitLine(m, a, result);
}

}  // namespace

// ---- stacks --------------------------------------------------------------

void ClearFuncStack(Machine& m) { m.funcStack.clear(std::size_t(m.settings.szAst)); }

void funcStackFull(Machine& m, Atom* a) {
  if (!m.funcStack.grow(std::size_t(m.settings.szAst))) {
    m.fail(u"Переполнение стека FUNC");
    return;
  }
  m.funcStack.push(a);
}

void ClearLoopStack(Machine& m) { m.loopStack.clear(); }

void PushLoop(Machine& m, int16_t id) {
  if (m.loopStack.size() >= std::size_t(m.settings.szAst)) {
    m.fail(u"Переполнение стека PROG/LOOP");
    return;
  }
  m.loopStack.push_back(id);
}

int16_t PopLoop(Machine& m) {
  if (m.loopStack.empty()) return 0;
  int16_t id = m.loopStack.back();
  m.loopStack.pop_back();
  return id;
}

bool InLoopStack(const Machine& m, int16_t id) {
  for (int16_t x : m.loopStack)
    if (x == id) return true;
  return false;
}

// ---- contexts -------------------------------------------------------------

namespace {

[[gnu::always_inline]] inline bool binds(const Pair* element, const Obj* var) {
  Obj* b = element->car;
  return b && b->isPair() && asPair(b)->car == var;
}

// A context longer than the quick steps may come back on itself (made so
// through CONTEXT, or read from a damaged image): the rest of the search
// goes round it once at most.
[[gnu::noinline]] Pair* findBindingFar(Obj* ctx, const Obj* var) {
  for (RestWalk walk(ctx); Pair* p = walk.pair(); walk.next())
    if (binds(p, var)) return asPair(p->car);
  return nullptr;
}

}  // namespace

// The usual contexts are short and searched without the cycle test.
Pair* findBinding(Obj* ctx, const Obj* var) {
  Obj* c = ctx;
  for (int n = GlobalIndex::WalkedLength; n > 0; --n, c = asPair(c)->cdr) {
    if (!c || !c->isPair()) return nullptr;
    if (binds(asPair(c), var)) return asPair(asPair(c)->car);
  }
  return findBindingFar(c, var);
}

Pair* searchGlobalBinding(Machine& m, const Obj* var) {
  // The first search after a change that may have linked pairs without the
  // tags in tags them again, a walk no longer than its own, so that later
  // writes elsewhere leave the lookups standing.
  if (!globalPairsTagged) [[unlikely]]
    countGlobalBindings(m);
  Obj* ctx = m.globCtx.get();
  Pair* binding = m.globalIndex.serves() ? m.globalIndex.find(ctx, var).binding : findBinding(ctx, var);
  m.globalLookups.of(var) = {var, binding, globalWrites};
  return binding;
}

void pushGlobalBindingTaking(Machine& m, Obj* var, Obj* value) {
  Ref binding = newBindingTaking(m, var, value);
  pushGlobalPair(m, binding.get());
}

void pushGlobalPair(Machine& m, Obj* binding) {
  const bool told = m.globalIndex.current();
  m.globCtx.push(m.cons(binding, m.globCtx.get()));
  if (told) m.globalIndex.pushed(asPair(binding));
}

namespace {

// Tags every pair of the global context's list and every binding on it:
// from now on only writes into them change what a search finds.
void tagGlobalPairs(Machine& m) {
  for (RestWalk walk(m.globCtx.get()); Pair* p = walk.pair(); walk.next()) GlobalContext::tag(p);
  globalPairsTagged = true;
}

}  // namespace

int countGlobalBindings(Machine& m) {
  if (!globalPairsTagged) tagGlobalPairs(m);
  if (!m.globalIndex.current()) m.globalIndex.counted(std::max(0, ListLen(m, m.globCtx.get())));
  return m.globalIndex.length();
}

// Makes the slots bound since the last read into pairs on the list's head,
// oldest first: calls, LET and the loops bind in slots, and only a reader of
// the context pays for its pairs.
Obj* lexContext(Machine& m) {
  const uint32_t from = m.lexFrom, top = m.frames.size();
  // Every pair first: a failed allocation leaves the slots as they were.
  std::vector<Ref> pairs;
  for (uint32_t i = from; i < top; ++i) {
    const BindSlot& s = m.frames.at(i);
    for (int n = s.binding.cdr == &s.cell ? 3 : 2; n > 0; --n) pairs.push_back(m.cons(nullptr, nullptr));
  }
  m.frames.unlinkFrom(from);
  auto made = pairs.begin();
  for (uint32_t i = from; i < top; ++i) {
    BindSlot& s = m.frames.at(i);
    Ref cell = s.binding.cdr == &s.cell ? std::move(*made++) : nullptr;
    Ref spine = std::move(*made++), binding = std::move(*made++);
    Pair* b = asPair(binding.get());
    // The pairs are new, and the slot's fields go with the slot.
    b->car.init(s.binding.car);
    b->cdr.init(s.binding.cdr);  // a later cell, or none
    s.binding.car.init(nullptr);
    s.binding.cdr.init(nullptr);
    b->tag = s.binding.tag;
    if (cell) {
      asPair(cell.get())->car.init(s.cell.car);
      s.cell.car.init(nullptr);
      b->cdr.init(cell.detach());
    }
    asPair(spine.get())->car.init(binding.detach());
    asPair(spine.get())->cdr.init(m.lexTail.detach());
    retain(spine.get());
    s.spine = spine.get();
    m.lexTail = std::move(spine);
  }
  m.lexFrom = top;
  return m.lexTail.get();
}

Text callName(const Machine& m, const Atom* a) { return toUpper(atomText(a)); }

// ---- EVAL -----------------------------------------------------------------

void serveStep(Machine& m) {
  m.poll();
  if (m.heap.trimDue()) TrimAtoms(m);
}

namespace {
// `unwatched`: EVAL found no flag set and nothing watching the step, so
// the state and dump tests at entry are known to fail.
template <bool unwatched = false>
[[gnu::always_inline]] inline Ref applyFunction(Machine& m, Obj* fn, Obj* args);
// EVLAM in a scope its caller opened (a function's own context).
template <class Bind>
[[gnu::always_inline]] inline Ref lambdaCall(Machine& m, Obj* lambda, Obj* args, Bind bind);
Ref lambdaInScope(Machine& m, Obj* lambda, Obj* args, Obj* whole);
}  // namespace

namespace {

// An argument's value: variables and numbers, the usual arguments, skip
// EVAL's call.
[[gnu::always_inline]] inline Ref evalArg(Machine& m, Obj* form) {
  return form && isQuickAtom(m, form) ? evalQuickAtom<false>(m, asAtom(form)) : EVAL(m, form);
}

// The same for an argument of a call that holds its values in an array,
// where a builtin call on bound atoms ((- N 1), (CDR L)) also skips EVAL's
// frame: it runs in the caller's, as EVAL would run it before its own step;
// and a call of a defined function, the usual nested call ((FIB (- N 1)) in
// a sum), takes EVAL's step and the call in one frame.
[[gnu::always_inline]] inline Ref evalHeldArg(Machine& m, Obj* form) {
  return evalRouted<false>(m, form, [&](Atom* f, Obj* args, Ref& result) {
    return leafArgs(m, args) && tryLeafCall(m, f, args, result) > 0;
  });
}

}  // namespace

namespace {

// EVAL's entry and exit while the dump or the debugger watches the steps.
[[gnu::noinline]] void enterWatched(Machine& m, Obj* x) {
  if (m.dbgStepMode) DbgOnEval(m, x);
  ++m.evalDepth;
  if (m.dbgState && m.evalDepth > 0) m.host->showEvalDepth(m.evalDepth);
  m.busyFlag = true;
  if (m.dumpOn) dumpIn(m, u"EVAL вход: ", x);
}

}  // namespace

void leaveWatched(Machine& m, Obj* result) {
  if (m.dumpOn) dumpOut(m, u"EVAL выход: ", result);
  --m.evalDepth;
  betweenSteps(m);
  if (m.dbgStepMode) DbgOnEvalReturn(m, result);
  if (m.dbgState && m.evalDepth > 0) m.host->showEvalDepth(m.evalDepth);
}

// The full step of a form the short steps did not take. Atoms and
// builtin calls on bound atoms return before it, and the dump's and
// debugger's work sits out of line behind one word, so the usual step
// stays short and its frame small for deep recursion.
[[gnu::always_inline]] inline void evalStep(Machine& m, Obj* x, Ref& result) {
  if (Atom* s = m.stateAtom()) {
    result = s;
    return;
  }
  if (!x) return;
  const bool watched = m.watchWord;
  if (watched) [[unlikely]] {
    enterWatched(m, x);
  } else {
    ++m.evalDepth;
    m.busyFlag = true;
  }
  if (m.evalDepth > MaxEvalDepth) {
    result = nullptr;  // whatever a declined short step left
    failWith(m, u"EVAL: Превышение допустимой глубины рекурсии");
  } else if (x->isAtom()) {
    result = EVATOM(m, asAtom(x));
  } else if (watched) {
    result = Apply_(m, asPair(x)->car, asPair(x)->cdr);
  } else {
    result = applyFunction<true>(m, asPair(x)->car, asPair(x)->cdr);
  }
  endStep(m, result.get());
}

Ref EVAL(Machine& m, Obj* x) {
  m.mvFlag = false;
  Ref result;
  if (!quickStep<true, true>(m, x, result)) evalStep(m, x, result);
  return result;
}

Ref evalAfterQuick(Machine& m, Obj* x) {
  m.mvFlag = false;
  Ref result;
  evalStep(m, x, result);
  return result;
}

namespace {

// An argument of leafCallOfCalls that is a leaf call of a direct form that
// may stand as an argument: made as tryLeafCall makes it, less the step's end,
// which the outer call's serves. Its head is a builtin's, unwatched
// (callsOfBuiltins): only a flag can have come since, and that ends the call.
bool innerLeafCall(Machine& m, Obj* x, Ref& result) {
  const BuiltinEntry* e = directBuiltin(m, asAtom(asPair(x)->car));
  if (!e) return false;
  const Direct& d = e->direct;
  Obj* values[MostDirectArgs];
  if (!d.asArgument || leafValues(m, d, asPair(x)->cdr, values, stopAtCall) <= 0) return false;
  m.mvFlag = false;
  return d.run(m, values, result);
}

}  // namespace

// The arguments that are calls are leaf calls themselves, made first as the
// usual way would make them inside the outer call's step: one level deeper,
// the outer builtin on the FUNC stack. Their values are held until the
// outer call returns. Direct forms change nothing but what they make, so
// when one declines, making the call again the usual way shows nothing of
// this try; a flag one of them raises (running out of memory) ends the call
// with its state atom, as the usual way ends it.
bool leafCallOfCalls(Machine& m, Atom* a, const Direct& d, Obj** values, int from, Obj* rest, Ref& result) {
  if (m.evalDepth + 2 >= MaxEvalDepth || !m.funcStack.roomFor(2) || !callsOfBuiltins(m, rest)) return false;
  Ref held[MostDirectArgs];
  bool stopped = false;  // by a flag an inner call raised
  auto innerCall = [&](int i, Obj* cell) {
    ++m.evalDepth;
    m.funcStack.push(a);
    bool made = innerLeafCall(m, asPair(cell)->car, held[i]);
    m.funcStack.pop_back();
    --m.evalDepth;
    stopped = made && m.anyFlag();
    if (!made || stopped) return 0;
    values[i] = held[i].get();
    return 1;
  };
  int read = leafValues(m, d, rest, values, innerCall, from);
  if (stopped) {
    result = m.stateAtom();
    m.mvFlag = false;
    betweenSteps(m);
    return true;
  }
  return read > 0 && runLeaf(m, d, values, result);
}

Atom* unboundVariable(Machine& m, Atom* a) {
  return m.fail(u"Assoc: Символ " + atomText(a) + u" не имеет значения (не связан).");
}

Ref EVATOM(Machine& m, Atom* a) {
  if (Atom* s = m.stateAtom()) return s;
  bool dump = fullDump(m);
  if (!dump) return atomValue(m, a, false);
  dumpIn(m, u"EVATOM вход: ", a);
  Ref result = atomValue(m, a, true);
  dumpOut(m, u"EVATOM выход: ", result.get(), true);
  return result;
}

Ref Assoc(Machine& m, Atom* a) {
  bool dump = fullDump(m);
  if (!dump) return variableValue(m, a);
  dumpIn(m, u"ASSOC вход: a1 = ", a);
  dumpContexts(m);
  Ref result = variableValue(m, a);
  dumpOut(m, u"Assoc выход: ", result.get(), true);
  return result;
}

// The evaluated arguments as a new list, built forward through its tail,
// atoms looked up without EVAL's call; it ends at a cycle, a state flag or a
// value that is the error state atom.
Ref EVLIS(Machine& m, Obj* list) {
  if (Atom* s = m.stateAtom()) return s;
  if (m.dumpOn) dumpIn(m, u"LIST вход: A=", list);
  Ref head;
  Pair* tail = nullptr;
  for (RestWalk walk(list); !m.isNil(walk.end());) {
    if (walk.cycled()) {
      head = failWith(m, u"EVLIS: Список аргументов зациклен");
      break;
    }
    Ref v = evalArg(m, m.car(walk.end()));
    if (Atom* s = m.stateAtom()) {
      head = s;
      tail = nullptr;
      break;
    }
    bool last = v.get() == m.errState;
    Pair* cell = m.heap.newPairTaking(v.detach(), nullptr);
    if (tail) tail->cdr.init(cell);  // the list owns the new pair's one count
    else head = Ref::adopt(cell);
    tail = cell;
    if (last) break;
    walk.next();
  }
  if (m.dumpOn) dumpOut(m, u"LIST выход: Рез=", head.get(), true);
  return head;
}

// ---- application ---------------------------------------------------------

namespace {

// A CLOSURE's call: its lambda (by LABELS name, atom or inline) in the
// context it captured; out of line, like the other rare kinds, so that the
// inlined call path keeps a small frame.
[[gnu::noinline]] Ref applyClosure(Machine& m, Pair* fn, Obj* args) {
  if (fn->tag != Tag::Protected) return m.fail(u"Apply_: Недопустимое употребление CLOSURE");
  Obj* second = argAt(fn, 1);
  Ref lambda;
  Obj* ctx;
  Atom* named = second && second->isAtom() && second != m.nil ? asAtom(second) : nullptr;
  if (named) {
    Obj* entry = nullptr;
    for (Obj* l = m.labelsCtx.get(); l && l->isPair(); l = asPair(l)->cdr)
      if (first(asPair(l)->car) == named) {
        entry = asPair(l)->car;
        break;
      }
    lambda = entry ? rest(entry) : named->value;
    ctx = argAt(fn, 2);
  } else {
    lambda = m.cons(second, argAt(fn, 2));
    ctx = argAt(fn, 3);
  }
  LexScope scope(m, ctx);
  Ref evaluated = EVLIS(m, args);
  if (named) traceCallEntry(m, named, evaluated.get());
  Ref result = lambdaInScope(m, lambda.get(), evaluated.get(), fn);
  if (named) traceCallExit(m, named, result.get());
  return result;
}

[[gnu::noinline]] Ref badFunction(Machine& m, Obj* fn) {
  Text head = toUpper(printDiag(m, first(fn)));
  std::size_t b = head.find_first_not_of(u' '), e = head.find_last_not_of(u' ');
  if (b != Text::npos && head.substr(b, e - b + 1) == u"FUNCTION")
    return m.fail(u"Apply_: Недопустимое употребление FUNCTION");
  return m.fail(u"Apply_: " + printDiag(m, fn) + u" - не является корректным именем функции!");
}

// EVFUN's body, inlined into Apply_: a call by name is the usual step.
template <bool unwatched = false>
[[gnu::always_inline]] inline Ref callFunction(Machine& m, Atom* a, Obj* args);

}  // namespace

namespace {

// Apply_'s body, inlined into EVAL: a call by name, a LAMBDA or NLAMBDA form
// or a closure, then the multiple values; `unwatched` drops the state and
// dump tests EVAL has just made.
template <bool unwatched>
[[gnu::always_inline]] inline Ref applyFunction(Machine& m, Obj* fn, Obj* args) {
  m.mvFlag = false;
  if (!unwatched)
    if (Atom* s = m.stateAtom()) return s;
  const bool dump = !unwatched && fullDump(m);
  if (dump) dumpIn(m, u"APPLY_ вход: A1=", fn, u" A2=", args);
  if (!fn) fn = m.nil;
  Ref result;
  if (fn->isAtom()) {
    if (args && args->isAtom() && args != m.nil) args = nullptr;  // (f . x)
    result = callFunction<unwatched>(m, asAtom(fn), args);
  } else {
    Obj* head = asPair(fn)->car;
    if (head == m.lambda) {
      Ref evaluated = EVLIS(m, args);
      result = EVLAM(m, asPair(fn)->cdr, evaluated.get(), fn);
    } else if (head == m.nlambda) {
      result = EVLAM(m, asPair(fn)->cdr, args, fn);
    } else if (head == m.closure) {
      result = applyClosure(m, asPair(fn), args);
    } else {
      result = badFunction(m, fn);
    }
  }
  takeFirstValue(m, result);
  if (dump) dumpOut(m, u"APPLY_ выход: ", result.get());
  return result;
}

}  // namespace

Ref Apply_(Machine& m, Obj* fn, Obj* args) { return applyFunction(m, fn, args); }

namespace {

// ---- arguments held in an array ----------------------------------------

// The number of argument forms of a proper list of at most `most`, or -1.
int shortLength(const Machine& m, Obj* args, int most) {
  int n = 0;
  for (; args && args->isPair(); args = asPair(args)->cdr)
    if (++n > most) return -1;
  return m.isNil(args) ? n : -1;
}

// Evaluated arguments of a call whose argument list nothing needs to see:
// the usual call of a builtin with a direct form (MostDirectArgs at most)
// and of a function with a plain lambda list (MostHeldArgs at most). Sized
// for each, as a deep recursion stacks one in every frame.
constexpr int MostHeldArgs = 8;
template <int Most>
struct HeldValues {
  Obj* values[Most];
  int count = 0;
  HeldValues() = default;
  HeldValues(const HeldValues&) = delete;
  HeldValues& operator=(const HeldValues&) = delete;
  ~HeldValues() {
    for (int i = 0; i < count; ++i) release(values[i]);
  }
};
static_assert(MostHeldArgs <= CallPlan::Most);

// Evaluates the n argument forms as EVLIS does; false when it stopped
// early: on a state flag, or after a value that is the error state atom,
// where EVLIS ends its list.
template <int Most>
[[gnu::always_inline]] inline bool evalArgsInto(Machine& m, Obj* args, int n, HeldValues<Most>& held) {
  for (Obj* l = args; held.count < n; l = asPair(l)->cdr) {
    Ref v = evalHeldArg(m, asPair(l)->car);
    if (m.anyFlag()) return false;
    held.values[held.count++] = v.detach();
    if (held.values[held.count - 1] == m.errState && held.count < n) return false;
  }
  return true;
}

// What EVLIS gives for the values held (the state atom after a failure),
// with its dump line: for a call that leaves the array way.
[[gnu::noinline]] Ref listOfValues(Machine& m, Obj* const* values, int& count) {
  Ref list;
  if (Atom* s = m.stateAtom()) {
    list = s;
  } else {
    for (int i = count; i-- > 0;) list = Ref::adopt(m.heap.newPairTaking(values[i], list.detach()));
    count = 0;
  }
  if (m.dumpOn) dumpOut(m, u"LIST выход: Рез=", list.get(), true);
  return list;
}

// Whether anything shows a function's argument list: the dump, its trace
// or its breakpoint.
bool argsShown(const Machine& m, const Atom* a) {
  return m.dumpOn || a->trace || (a->tag & Tag::Breakpoint);
}

// The number of arguments a call of `a` holds in an array (argument forms
// in a proper list of at most `most`), or -1 when they go as a list.
int heldCount(const Machine& m, const Atom* a, Obj* args, int most) {
  return argsShown(m, a) ? -1 : shortLength(m, args, most);
}

// The rest of an EXPR call once its values are held (`inArray`) or listed
// in `evaluated`: the trace lines, the function's own context, the
// debugger's stop and the body.
template <int Most>
[[gnu::always_inline]] inline Ref runExpr(Machine& m, Atom* a, Obj* lambda, HeldValues<Most>& held, bool inArray,
                                          Ref& evaluated) {
  if (m.errFlag) {
    PopFunc(m);
    enterLexContext(m, nullptr);
    return m.errState;
  }
  traceCallEntry(m, a, evaluated.get());
  Ref result;
  {
    LexScope scope(m, a->context);
    if (a->tag & Tag::Breakpoint) DbgOnCall(m, a, evaluated.get());
    result = inArray ? lambdaCall(m, lambda, nullptr, [&] { bindValues(m, first(lambda), held.values, held.count); })
                     : lambdaInScope(m, lambda, evaluated.get(), nullptr);
    PopFunc(m);
  }
  if (m.errFlag) {
    enterLexContext(m, nullptr);
    if (a->trace) m.traceIndent -= 2;
    return m.errState;
  }
  traceCallExit(m, a, result.get());
  return result;
}

// EXPR and LABELS functions: evaluated arguments, the atom's own context;
// the values are bound from an array of room for `Most` unless something
// shows the list, so the usual call conses none. `n` is heldCount's.
template <int Most>
[[gnu::always_inline]] inline Ref callExprBody(Machine& m, Atom* a, Obj* lambda, Obj* args, int n) {
  if (m.statFlag) StatCount(m, callName(m, a));
  // The arguments, like the body, may define the function anew: the
  // definition the call began with lives until the call ends.
  const Ref definition = lambda;
  // Without the dump, a trace or a breakpoint to show the argument list,
  // the values are held in an array and bound from there.
  HeldValues<Most> held;
  bool inArray = false;
  Ref evaluated;
  if (n < 0)
    evaluated = EVLIS(m, args);
  else if (!evalArgsInto(m, args, n, held) || argsShown(m, a))
    evaluated = listOfValues(m, held.values, held.count);
  else
    inArray = true;
  return runExpr(m, a, lambda, held, inArray, evaluated);
}

// With room for the most values held. Out of line: exprCallStep takes it
// only for more arguments than the usual ones, so that the usual call's
// frame, which every level of a recursion stacks, holds a smaller array.
constexpr int UsualHeldArgs = 4;
[[gnu::noinline]] Ref callExpr(Machine& m, Atom* a, Obj* lambda, Obj* args) {
  return callExprBody<MostHeldArgs>(m, a, lambda, args, heldCount(m, a, args, MostHeldArgs));
}

}  // namespace

Ref exprCallStep(Machine& m, Atom* a, Obj* args) {
  m.mvFlag = false;
  ++m.evalDepth;
  m.busyFlag = true;
  Ref result;
  if (m.evalDepth > MaxEvalDepth) {
    failWith(m, u"EVAL: Превышение допустимой глубины рекурсии");
  } else {
    PushFunc(m, a);
    const int n = heldCount(m, a, args, MostHeldArgs);
    result = n <= UsualHeldArgs ? callExprBody<UsualHeldArgs>(m, a, a->value, args, n)
                                : callExpr(m, a, a->value, args);
    if (!m.errFlag && (a->tag & Tag::Breakpoint)) DbgOnReturn(m, a, result.get());
    takeFirstValue(m, result);
  }
  endStep(m, result.get());
  return result;
}

namespace {

// Whether a form (QUOTE v) gives v and nothing else: QUOTE is the builtin,
// with no breakpoint on it.
bool plainQuote(Machine& m) {
  Obj* q = m.quoteAtom.get();
  if (!q || !q->isAtom()) return false;
  Atom* quote = asAtom(q);
  return callClass(quote) == Cls::Fsubr && builtinEntryOf(m, quote).id == m.quoteId &&
         !(quote->tag & Tag::Breakpoint);
}

}  // namespace

bool applyExprValues(Machine& m, Obj* fn, Obj* const* values, int n, Ref& result) {
  Atom* a = fn && fn->isAtom() ? asAtom(fn) : nullptr;
  // Whatever the quoted forms' steps would meet takes the usual way: a
  // watched step, statistics, a local function, the depth and FUNC stack
  // limits, a QUOTE that is not the builtin.
  if (!a || callClass(a) != Cls::Expr || m.stepWord || m.statFlag || m.labelsAbout() || argsShown(m, a) ||
      m.evalDepth >= MaxEvalDepth || !m.funcStack.roomFor(2) || !plainQuote(m) || n > MostHeldArgs)
    return false;
  for (int i = 0; i + 1 < n; ++i)
    if (values[i] == m.errState) return false;  // EVLIS would end the list there
  HeldValues<MostHeldArgs> held;
  for (; held.count < n; ++held.count) {
    retain(values[held.count]);
    held.values[held.count] = values[held.count];
  }
  m.mvFlag = false;
  PushFunc(m, a);
  const Ref definition = a->value;  // lives until the call ends, as in every call
  Ref none;
  result = runExpr(m, a, definition.get(), held, true, none);
  takeFirstValue(m, result);
  return true;
}

bool applyExprValues(Machine& m, Obj* fn, Obj* values, Ref& result) {
  Obj* held[MostHeldArgs];
  int n = 0;
  for (Obj* p = values; p && p->isPair(); p = asPair(p)->cdr) {
    if (n == MostHeldArgs) return false;
    held[n++] = asPair(p)->car;
  }
  return applyExprValues(m, fn, held, n, result);
}

namespace {

[[gnu::noinline]] Ref callFexpr(Machine& m, Atom* a, Obj* args) {
  if (m.statFlag) StatCount(m, callName(m, a));
  traceCallEntry(m, a, args);
  Ref result;
  {
    LexScope scope(m, a->context);
    if (a->tag & Tag::Breakpoint) DbgOnCall(m, a, args);
    result = lambdaInScope(m, a->value, args, nullptr);
    PopFunc(m);
  }
  traceCallExit(m, a, result.get());
  return result;
}

// A macro's call: the expansion made and evaluated in the caller's context,
// with its trace lines; out of line, so that its texts do not enlarge the
// frame of every call.
[[gnu::noinline]] Ref callMacro(Machine& m, Atom* a, Obj* args) {
  Text indent(std::size_t(m.traceIndent), u' ');
  if (a->trace) {
    traceLine(m, u"Вход в макро " + atomText(a) + u"\n" + indent + u"Аргументы: " +
                     printDiag(m, args) + u"\n");
    m.traceIndent += 2;
  }
  Ref result;
  {
    // The expansion runs in the caller's context, as the macro's body did.
    LexScope scope(m);
    Ref expansion = EVLAM(m, a->value, args, a);
    if (a->trace)
      traceLine(m, u"Макрорасширение: \n" + printDiag(m, expansion.get()) + u"\n\n");
    if (a->tag & Tag::Breakpoint) DbgOnCall(m, a, args);
    result = EVAL(m, expansion.get());
    PopFunc(m);
  }
  if (Atom* s = m.stateAtom()) {
    if (a->trace) m.traceIndent -= 2;
    return s;
  }
  if (a->trace) {
    m.traceIndent -= 2;
    traceLine(m, u"Возврат из макро " + atomText(a) + u" Результат: " +
                     printDiag(m, result.get()));
  }
  return result;
}

Ref quoteForm(Machine& m, Obj* args) {
  if (m.isNil(args)) return m.fail(u"EVFUN: Отсутствует аргумент у функции QUOTE");
  if (!m.isNil(rest(args))) return m.fail(u"EVFUN: Слишком много аргументов у функции QUOTE");
  return first(args);
}

[[gnu::noinline]] Ref makeClosure(Machine& m, Obj* args) {
  Ref body = CopyTree(m, rest(args));
  Ref params = CopyTree(m, first(args));
  Ref closure = m.cons(lexContext(m), nullptr);
  closure = m.cons(body.get(), closure.get());
  closure = m.cons(params.get(), closure.get());
  closure = m.cons(m.closure, closure.get());
  ProtectTree(m, closure.get());
  return closure;
}

// The builtin whose direct form takes this call's arguments while nothing
// has to see its argument list; nullptr otherwise.
[[gnu::always_inline]] inline const BuiltinEntry* directEntry(Machine& m, Atom* a, Obj* args) {
  if (m.stepWord) return nullptr;
  const BuiltinEntry* e = directBuiltin(m, a);
  if (!e) return nullptr;
  int arity = e->direct.arity;
  return shortLength(m, args, arity) == arity ? e : nullptr;
}

// The rest of a SUBR call that left the direct way: the argument list, the
// debugger's stop and the handler.
[[gnu::noinline]] Ref callWithValues(Machine& m, Atom* a, Obj* const* values, int& count) {
  Ref list = listOfValues(m, values, count);
  if (a->tag & Tag::Breakpoint) DbgOnCall(m, a, list.get());
  return quickCall(m, a, list.get());
}

// A SUBR call through the builtin's direct form: whatever the direct form
// declines goes on as an ordinary call with the values already taken.
[[gnu::always_inline]] inline Ref callDirect(Machine& m, Atom* a, const BuiltinEntry& e, Obj* args) {
  HeldValues<MostDirectArgs> held;
  if (!evalArgsInto(m, args, e.direct.arity, held) || m.statFlag || m.dumpOn || (a->tag & Tag::Breakpoint) ||
      &builtinEntryOf(m, a) != &e)
    return callWithValues(m, a, held.values, held.count);
  m.mvFlag = false;
  Ref result;
  if (e.direct.run(m, held.values, result)) return result;
  return callWithValues(m, a, held.values, held.count);
}

// A SUBR call: its arguments evaluated, then its handler.
[[gnu::noinline]] Ref callSubr(Machine& m, Atom* a, Obj* args) {
  if (const BuiltinEntry* e = directEntry(m, a, args)) return callDirect(m, a, *e, args);
  Ref evaluated = EVLIS(m, args);
  if (a->tag & Tag::Breakpoint) DbgOnCall(m, a, evaluated.get());
  return quickCall(m, a, evaluated.get());
}

}  // namespace

// The frame is exprCallStep's. One template for the two made the calls of
// both slower in the profile-guided build, so they stay written out.
Ref subrCallStep(Machine& m, Atom* a, Obj* args) {
  m.mvFlag = false;
  ++m.evalDepth;
  m.busyFlag = true;
  Ref result;
  if (m.evalDepth > MaxEvalDepth) {
    failWith(m, u"EVAL: Превышение допустимой глубины рекурсии");
  } else {
    PushFunc(m, a);
    result = callSubr(m, a, args);
    PopFunc(m);
    if (a->tag & Tag::Breakpoint) DbgOnReturn(m, a, result.get());
    takeFirstValue(m, result);
  }
  endStep(m, result.get());
  return result;
}

namespace {

[[gnu::noinline]] Atom* circularArgs(Machine& m, Atom* a) {
  return m.fail(callName(m, a) + u": Список аргументов зациклен");
}

[[gnu::noinline]] Ref notFound(Machine& m, Atom* a, Obj* args) {
  return m.fail(u"EVFUN: Не найдена функция " + callName(m, a) + u"\nФункция: " +
                printDiag(m, a) + u" Аргументы: " + printDiag(m, args));
}

}  // namespace

namespace {

// EVFUN's body, inlined into Apply_: the LABELS lookup, then a branch by the
// function's class; the rarer kinds are out-of-line calls, so this frame, on
// every call's path, stays small.
template <bool unwatched>
[[gnu::always_inline]] inline Ref callFunction(Machine& m, Atom* a, Obj* args) {
  if (!unwatched)
    if (Atom* s = m.stateAtom()) return s;
  const bool dump = !unwatched && fullDump(m);
  if (dump) {
    dumpIn(m, u"EVFUN вход: A1=", a, u" A2=", args);
    dumpContexts(m);
  }
  Ref result;
  if (a == m.lambda) {
    result = makeClosure(m, args);
    if (dump) dumpOut(m, u"EVFUN выход: ", result.get());
    return result;
  }
  PushFunc(m, a);
  Obj* local = nullptr;
  for (Obj* l = m.labelsCtx.get(); l && l->isPair(); l = asPair(l)->cdr)
    if (first(asPair(l)->car) == a) {
      local = asPair(l)->car;
      break;
    }
  bool skipExit = false;  // early error returns write no exit line
  if (local) {
    result = callExpr(m, a, rest(local), args);
    skipExit = m.errFlag;
  } else {
    switch (a->cls & Cls::CallMask) {
      case Cls::Subr:
        result = callSubr(m, a, args);
        PopFunc(m);
        break;
      case Cls::Fsubr: {
        const BuiltinEntry& e = builtinEntryOf(m, a);
        if (e.id == m.quoteId) {
          result = quoteForm(m, args);
        } else if (e.id == m.assertId && m.dbgState == 0 && !m.dbgStepMode) {
          result = m.nil;
        } else if (IsCircular(args)) {
          result = circularArgs(m, a);
        } else {
          if (a->tag & Tag::Breakpoint) DbgOnCall(m, a, args);
          result = quickCallOf(m, a, e, args);
        }
        PopFunc(m);
        break;
      }
      case Cls::Expr:
        result = callExpr(m, a, a->value, args);
        skipExit = m.errFlag;
        break;
      case Cls::Fexpr:
        result = callFexpr(m, a, args);
        break;
      case Cls::Macro:
        result = callMacro(m, a, args);
        skipExit = m.anyFlag();
        break;
      default:
        result = notFound(m, a, args);
        PopFunc(m);
        break;
    }
  }
  if (skipExit) return result;
  if (dump) dumpOut(m, u"EVFUN выход: ", result.get());
  if (a->tag & Tag::Breakpoint) DbgOnReturn(m, a, result.get());
  return result;
}

}  // namespace

Ref EVFUN(Machine& m, Atom* a, Obj* args) { return callFunction(m, a, args); }

// ---- EVLAM ------------------------------------------------------------------

namespace {

bool endsIn(Obj* list, const Obj* tail) {
  for (RestWalk walk(list); Pair* c = walk.pair(); walk.next())
    if (c == tail) return true;
  return false;
}

// The usual end of a body that bound dynamic variables or made globals:
// each binding above `saved` either binds a dynamic variable, its push
// remembered by the global index with the binding it hid, or is a new
// global, its variable's only binding. The dynamic ones are taken off, the
// others go back on in the other order; the context then holds the
// bindings the slow way keeps, and the index follows every change.
bool keepSoleNewGlobals(Machine& m, const Ref& saved) {
  GlobalIndex& index = m.globalIndex;
  if (!index.current()) return false;
  Obj* kept = m.globCtx.get();
  int dynamic = 0;
  RestWalk walk(kept);
  for (; walk.pair() && walk.pair() != saved.get(); walk.next()) {
    Obj* binding = walk.pair()->car;
    Obj* var = first(binding);
    if (!var) return false;
    const bool known = (var->tag & Tag::Dynamic) ? index.remembersHidden(kept, asPair(binding), dynamic++)
                                                 : index.soleBinding(kept, var) == binding;
    if (!known) return false;
  }
  if (walk.end() != saved.get() || walk.cycled()) return false;  // met, or the end of the chain when empty
  const Ref made = m.globCtx;
  m.globCtx.dropTo(saved);
  for (Obj* c = made.get(); c != saved.get(); c = asPair(c)->cdr) {
    Pair* binding = asPair(asPair(c)->car);
    if (binding->car->tag & Tag::Dynamic) {
      index.popped(binding);
    } else {
      m.globCtx.push(m.cons(binding, m.globCtx.get()));
      index.movedToHead(binding);
    }
  }
  return true;
}

}  // namespace

void keepNewGlobals(Machine& m, const Ref& saved) {
  if (m.globCtx == saved || keepSoleNewGlobals(m, saved)) return;
  Ref kept = m.globCtx;
  m.globCtx = saved;
  // Mostly the body left the old context with bindings pushed onto it: the
  // walk looks at those alone, every binding below them being found there.
  if (!endsIn(kept.get(), saved.get()) && ListLen(m, saved.get()) >= ListLen(m, kept.get())) return;
  // A pair met again round a cycle finds its binding kept already.
  for (RestWalk walk(kept.get()); Pair* c = walk.pair(); walk.next()) {
    if (c == saved.get()) break;
    Obj* b = c->car;
    Obj* var = first(b);
    if (var && (var->tag & Tag::Dynamic)) continue;
    if (findBinding(m.globCtx.get(), var)) continue;
    m.globCtx = m.cons(b, m.globCtx.get());
  }
}

namespace {

// EVLAM with its binding step given: PairLis of an argument list, or the
// binding of values held in an array. The caller's scope pops the slots.
// The step is a template argument, so both ways share this body without an
// indirect call; a body of one form skips the cycle walk. Inline, so that a
// defined function's call takes one frame.
template <class Bind>
[[gnu::always_inline]] inline Ref lambdaCall(Machine& m, Obj* lambda, Obj* args, Bind bind) {
  if (Atom* s = m.stateAtom()) return s;
  bool dump = fullDump(m);
  if (dump)
    dumpIn(m, u"EVLAM вход: A1=", lambda, u" A2=", args);
  Ref savedGlob = m.globCtx;
  bind();
  if (m.isNil(lambda) || m.isNil(rest(lambda)))
    return failWith(m, u"EVLAM: опущен список параметров или тело лямбда-выражения");
  Ref result;
  auto step = [&](Obj* form) {
    if (Atom* s = m.stateAtom()) return s;
    result = evalStatement(m, form, statementRoom(m));  // a body's special form (COND, IF) skips EVAL's frame
    return m.stateAtom();
  };
  Obj* forms = rest(lambda);
  if (forms->isPair() && m.isNil(asPair(forms)->cdr)) {  // the usual body of one form
    if (Atom* s = step(asPair(forms)->car)) return s;
  } else {
    for (RestWalk body(forms); !m.isNil(body.end()); body.next()) {
      if (body.cycled()) return failWith(m, u"EVLAM: зациклено тело лямбда-выражения");
      Obj* form = m.car(body.end());
      if (Atom* s = step(form)) return s;
    }
  }
  if (!(m.globCtx == savedGlob)) keepNewGlobals(m, savedGlob);
  if (dump) dumpOut(m, u"EVLAM выход: Рез=", result.get());
  return result;
}

// The body may undefine its own function (a dialog handler destroying its
// dialog): the definition lives until the call ends.
Ref lambdaInScope(Machine& m, Obj* lambda, Obj* args, Obj* whole) {
  const Ref held = lambda;
  return lambdaCall(m, lambda, args, [&] { PairLis(m, first(lambda), args, whole); });
}

}  // namespace

Ref EVLAM(Machine& m, Obj* lambda, Obj* args, Obj* whole) {
  LexScope scope(m);
  return lambdaInScope(m, lambda, args, whole);
}

}  // namespace ql

namespace ql {

namespace {

// (EVAL x): the value of x evaluated once more, in an empty lexical context.
Ref lspEval(Machine& m, Obj* args) {
  LexScope scope(m, nullptr);
  return EVAL(m, first(args));
}

const Binding evalBindings[] = {{u"EVAL", lspEval}};

}  // namespace

extern const std::span<const Binding> evalTable = evalBindings;

}  // namespace ql
