// The evaluator: EVAL and its helpers, the three variable contexts, the
// multiple-values register, the depth limit, the function and block stacks
// and the trace lines of traced functions. Lambda-list binding is pairlis.h;
// builtins are reached through dispatch.h.
#pragma once

#include "core/gc.h"
#include "core/machine.h"

namespace ql {

constexpr int MaxEvalDepth = 6000;

Ref EVAL(Machine& m, Obj* x);
// What EVAL does after every step, for loops whose passes may evaluate
// nothing: the interruption poll when due (Machine::interrupted) and the
// trim of unused number and string atoms once they crowd the object list,
// which a new atom past the trim's count or byte budget makes due as well
// (Heap::signalTrimFrom).
// Inline: every step ends in it; the poll and the trim are out of line.
[[gnu::noinline]] void serveStep(Machine& m);
inline void betweenSteps(Machine& m) {
  if (m.pollDue()) [[unlikely]]
    serveStep(m);
}
// The end of a step: the depth it counted and betweenSteps, with the exit
// line and stop of the dump or the debugger when they watch (out of line).
[[gnu::noinline]] void leaveWatched(Machine& m, Obj* result);
[[gnu::always_inline]] inline void endStep(Machine& m, Obj* result) {
  if (m.watchWord) [[unlikely]] {
    leaveWatched(m, result);
  } else {
    --m.evalDepth;
    betweenSteps(m);
  }
}
// A call's value after VALUES may have run: the first of the values it
// left, else the one given, with a stale list of values dropped.
inline void takeFirstValue(Machine& m, Ref& result) {
  if (m.mvFlag) result = first(m.mvList.get());
  else if (m.mvList) m.mvList = nullptr;
}
// headAtom is the head of a pair `x` when it is an atom, callClass the
// class bits that choose the route.
[[gnu::always_inline]] inline Atom* headAtom(Obj* x) {
  Obj* f = asPair(x)->car;
  return f && f->isAtom() ? asAtom(f) : nullptr;
}
[[gnu::always_inline]] inline uint32_t callClass(const Atom* f) { return f->cls & (Cls::CallMask | Cls::Apval); }
// The function atom of a call form `x` whose class (SUBR, FSUBR, EXPR...)
// is `cls` and which is no constant, on a step with no flag set and nothing
// watching: the short routes past EVAL's round start here. nullptr otherwise.
[[gnu::always_inline]] inline Atom* unwatchedHead(const Machine& m, Obj* x, uint32_t cls) {
  if (m.stepWord || !x->isPair()) return nullptr;
  Atom* f = headAtom(x);
  return f && callClass(f) == cls ? f : nullptr;
}
Ref EVATOM(Machine& m, Atom* a);
Ref Assoc(Machine& m, Atom* a);
Ref EVLIS(Machine& m, Obj* list);
Ref Apply_(Machine& m, Obj* function, Obj* args);
// FUNCALL's and APPLY's usual call: a defined function (EXPR) given a few
// values, in an array or a list the caller has checked (no atom at its
// end, no cycle), where nothing watches. It does what Apply_ does with the
// values quoted, without the quotes; false, with nothing done, for any
// other call.
bool applyExprValues(Machine& m, Obj* function, Obj* const* values, int n, Ref& result);
bool applyExprValues(Machine& m, Obj* function, Obj* values, Ref& result);
Ref EVFUN(Machine& m, Atom* a, Obj* args);
Ref EVLAM(Machine& m, Obj* lambda, Obj* args, Obj* whole);

// The name a call is made by: the printed name in upper case.
Text callName(const Machine& m, const Atom* a);

void ClearFuncStack(Machine& m);
// Inline: every call passes through it; growing the stack and its
// overflow are out of line.
void funcStackFull(Machine& m, Atom* a);
inline void PushFunc(Machine& m, Atom* a) {
  if (m.funcStack.full()) [[unlikely]]
    return funcStackFull(m, a);
  m.funcStack.push(a);
}
inline void PopFunc(Machine& m) {
  if (!m.funcStack.empty()) m.funcStack.pop_back();
}
void ClearLoopStack(Machine& m);
void PushLoop(Machine& m, int16_t id);
int16_t PopLoop(Machine& m);
bool InLoopStack(const Machine& m, int16_t id);

// After a body ran with the global context `saved`: the context goes back
// to it, with the global variables the body created on it again (when the
// body left a longer context or one ending in `saved`); bindings of
// dynamic variables and new bindings of variables already global go.
void keepNewGlobals(Machine& m, const Ref& saved);

// The binding (variable value), taking over the caller's reference to the
// value.
inline Ref newBindingTaking(Machine& m, Obj* var, Obj* value) {
  retain(var);
  return Ref::adopt(m.heap.newPairTaking(var, m.heap.newPairTaking(value, nullptr)));
}
// Pushes the binding (variable value) onto a lexical context.
inline void pushBinding(Machine& m, Ref& ctx, Obj* var, Obj* value) {
  retain(value);
  Ref binding = newBindingTaking(m, var, value);
  ctx = m.cons(binding.get(), ctx.get());
}
// The binding pair (variable value) of a variable in a context, or nullptr.
Pair* findBinding(Obj* ctx, const Obj* var);
// A variable's binding in the global context, or nullptr: the one found
// last while no pair was written since, else a search.
[[gnu::noinline]] Pair* searchGlobalBinding(Machine& m, const Obj* var);
[[gnu::always_inline]] inline Pair* globalBinding(Machine& m, const Obj* var) {
  const GlobalLookups::Entry& e = m.globalLookups.of(var);
  if (e.var == var && e.writes == globalWrites) return e.binding;
  return searchGlobalBinding(m, var);
}

// Pushes a new binding onto the global context, telling the global index;
// the first takes over the caller's reference to the value.
void pushGlobalBindingTaking(Machine& m, Obj* var, Obj* value);
inline void pushGlobalBinding(Machine& m, Obj* var, Obj* value) {
  retain(value);
  pushGlobalBindingTaking(m, var, value);
}
// Pushes a binding pair made already, telling the global index.
void pushGlobalPair(Machine& m, Obj* binding);
// The global context's length, counted again only when the global index
// has not followed every change since the last count.
int countGlobalBindings(Machine& m);

// ---- the lexical context ---------------------------------------------------
// Bindings live in slots of m.frames until something reads the context as
// a list: lexContext then makes the list of today from them, and from then
// on they live there.

// The lexical context as a list, its slots made into pairs first.
Obj* lexContext(Machine& m);
// Makes `list` the lexical context; no slot belongs to it yet.
inline void enterLexContext(Machine& m, Obj* list) {
  m.lexTail = list;
  m.lexFrom = m.frames.size();
}
// A variable's lexical binding, in a slot or on the list; nullptr if none.
// An atom's newest slot is its binding when the lexical context reaches it.
[[gnu::always_inline]] inline Pair* findLexBinding(Machine& m, const Atom* var) {
  if (var->newestSlot > m.lexFrom) return &m.frames.at(var->newestSlot - 1).binding;
  return findBinding(m.lexTail.get(), var);
}
// The same for any object: a variable that is no atom has no chain of slots.
inline Pair* findLexBinding(Machine& m, const Obj* var) {
  if (var && var->isAtom()) return findLexBinding(m, static_cast<const Atom*>(var));
  for (uint32_t i = m.frames.size(); i-- > m.lexFrom;)
    if (m.frames.at(i).binding.car == var) return &m.frames.at(i).binding;
  return findBinding(m.lexTail.get(), var);
}
// Binds a variable, taking over the caller's reference to the value: in a
// slot, a dynamic variable on the global context.
[[gnu::always_inline]] inline void bindTaking(Machine& m, Obj* var, Obj* value) {
  if (var->tag & Tag::Dynamic) pushGlobalBindingTaking(m, var, value);
  else m.frames.push(var, value);
}
inline void bind(Machine& m, Obj* var, Obj* value) {
  retain(value);
  bindTaking(m, var, value);
}
// Binds a variable in a slot even when it is dynamic (the loops' variables).
inline void pushLexical(Machine& m, Obj* var, Obj* value) {
  retain(value);
  m.frames.push(var, value);
}

// The lexical context a scope began in, given back when it ends: its slots
// are popped; slots below that a callee made into a list (a macro's body,
// a LAMBDA form share the caller's context) stay that list.
struct LexMark {
  Ref tail;
  uint32_t from;
};
inline LexMark saveLex(const Machine& m) { return {m.lexTail, m.lexFrom}; }
inline void restoreLex(Machine& m, LexMark& mark, uint32_t base) {
  m.frames.popTo(base);
  m.lexTail = std::move(mark.tail);
  m.lexFrom = mark.from;
  const uint32_t top = m.frames.size();
  if (m.lexFrom < top) [[likely]] {
    // Made into a list while a callee shared the context: a list is made
    // of every slot from lexFrom to the top, so the top one tells.
    if (Obj* spine = m.frames.at(top - 1).spine) [[unlikely]] {
      m.lexTail = spine;
      m.lexFrom = top;
    }
  } else if (m.lexFrom > top) [[unlikely]] {  // the stack was emptied under the scope (a reset)
    m.lexFrom = top;
  }
}

// The scope of a form or call that binds lexical variables.
class LexScope {
 public:
  explicit LexScope(Machine& m) : m_(m), mark_(saveLex(m)), base_(m.frames.size()) {}
  // A scope in the context `list` (a function's own, a closure's).
  LexScope(Machine& m, Obj* list)
      : m_(m), mark_{std::move(m.lexTail), m.lexFrom}, base_(m.frames.size()) {
    enterLexContext(m, list);
  }
  ~LexScope() { restoreLex(m_, mark_, base_); }
  LexScope(const LexScope&) = delete;
  LexScope& operator=(const LexScope&) = delete;

 private:
  Machine& m_;
  LexMark mark_;
  uint32_t base_;
};

// Dump lines of the evaluator: an entry line raises the depth.
void dumpEnter(Machine& m, TextView text);
void dumpLeave(Machine& m, TextView text, bool always = false);

}  // namespace ql
