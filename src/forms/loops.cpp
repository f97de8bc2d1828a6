// LOOP, DOTIMES, DOLIST, DO and DO*. The first three are blocks: a RETURN
// ends them, a GO passes through them to the PROG below. DO and DO* are
// not blocks and never look at the signals. DOTIMES counts on decimal texts,
// so its count may exceed every machine integer.
#include <vector>

#include "core/atoms.h"
#include "core/builtins.h"
#include "core/eval.h"
#include "core/statements.h"
#include "core/structure.h"
#include "forms/blocks.h"
#include "forms/support.h"
#include "numeric/bigtext.h"

namespace ql {

namespace {

enum class Stop { None, Signal, State };

// The body walk of a loop block, one pass. On a RETURN for this block the
// result is the first element of what it brought; on a GO the value that
// carries it. Every pass polls, so a Break or the time limit ends even a
// loop whose body is empty.
Stop walkBody(Machine& m, Obj* body, Ref& result, bool clearLoopSignal) {
  betweenSteps(m);
  if (Atom* s = m.stateAtom()) {
    result = s;
    return Stop::State;
  }
  const bool room = statementRoom(m);
  for (Obj* p = body; !m.isNil(p); p = asPair(p)->cdr) {
    if (clearLoopSignal) m.loopSignal = 0;
    Obj* form = m.car(p);
    if (m.errFlag) {
      result = m.errState;
      return Stop::State;
    }
    Ref v = evalStatement(m, form, room);
    if (Atom* s = m.stateAtom()) {
      result = s;
      return Stop::State;
    }
    if (m.loopSignal) {
      m.loopSignal = 0;
      result = returnedValue(m, v.get());
      return Stop::Signal;
    }
    if (m.progSignal) {
      result = v;
      return Stop::Signal;
    }
  }
  return Stop::None;
}

// Pushes the block and writes the entry lines; false when the push failed.
bool enterLoopBlock(Machine& m, TextView name, Obj* args) {
  bool pushed = enterBlock(m, LoopBlock);
  formEnter(m, name, args);
  dumpBlockStack(m);
  return pushed;
}

Ref leaveLoopBlock(Machine& m, bool pushed, TextView name, Ref result) {
  if (pushed) PopLoop(m);
  formLeave(m, name, result.get());
  if (!m.loopStack.empty()) dumpBlockStack(m);
  return result;
}

// A result form's value, NIL without one.
Ref resultOf(Machine& m, Obj* form) {
  Ref r = EVAL(m, form);
  return r ? r : Ref(m.nil);
}

Ref lspLoop(Machine& m, Obj* args) {
  bool pushed = enterLoopBlock(m, u"LOOP", args);
  Ref result;
  if (m.isNil(args)) {
    result = m.fail(u"LOOP: Тело цикла пусто");
  } else {
    Stop stop;
    while ((stop = walkBody(m, args, result, true)) == Stop::None) {}
    if (stop == Stop::State) {
      clearSignals(m);
      if (pushed) PopLoop(m);
      return result;
    }
  }
  return leaveLoopBlock(m, pushed, u"LOOP", result);
}

// A FIXED number itself, not a constant holding one.
bool isFixed(const Obj* x) {
  if (!x || !x->isAtom()) return false;
  return (static_cast<const Atom*>(x)->cls & (Cls::Fixed | Cls::Apval)) == Cls::Fixed;
}

// DOTIMES's private counter: machine integers while the limit fits them,
// decimal text beyond.
class TimesCounter {
 public:
  explicit TimesCounter(const Atom* limit)
      : small_(limit->numCache == NumCache::Int), limit_(limit->num.i), limitText_(atomText(limit)) {}
  bool none() const { return small_ ? limit_ <= 0 : BigCmp(limitText_, u"0") <= 0; }
  Ref atom(Machine& m) const { return small_ ? FixedResult(m, i_) : Ref(MakeAtom(m, text_)); }
  // Counts one up; true once the limit is reached.
  bool next() {
    if (small_) return ++i_ >= limit_;
    BigAdd(text_, u"1", text_);
    return BigCmp(text_, limitText_) >= 0;
  }

 private:
  bool small_;
  int64_t i_ = 0, limit_;
  Text text_ = u"0", limitText_;
};

Ref doTimes(Machine& m, Obj* args) {
  Obj* spec = first(args);
  if (ListLen(m, spec) < 2) return m.fail(u"DOTIMES: Менее двух аргументов");
  Obj* var = first(spec);
  Ref count = EVAL(m, argAt(spec, 1));
  if (Atom* s = m.stateAtom()) return s;
  if (!isFixed(count.get())) return m.fail(u"DOTIMES: Число повторений - не целое число");
  Obj* resultForm = argAt(spec, 2);
  TimesCounter counter(asAtom(count.get()));
  if (counter.none()) return resultOf(m, resultForm);

  LexScope scope(m);
  pushLexical(m, var, counter.atom(m).get());
  Ref result;
  for (;;) {
    // The variable is a copy of the private counter, set afresh every pass.
    Ref n = counter.atom(m);
    if (Pair* b = findLexBinding(m, var)) setBindingValue(m, b, n.get(), b->tag);
    watchAssign(m, var, n.get());
    if (walkBody(m, rest(args), result, false) != Stop::None) break;
    if (counter.next()) {
      result = resultOf(m, resultForm);
      break;
    }
  }
  return result;
}

Ref lspDoTimes(Machine& m, Obj* args) {
  bool pushed = enterLoopBlock(m, u"DOTIMES", args);
  return leaveLoopBlock(m, pushed, u"DOTIMES", doTimes(m, args));
}

Ref doList(Machine& m, Obj* args) {
  Obj* spec = first(args);
  if (ListLen(m, spec) < 2) return m.fail(u"DOLIST: Менее двух аргументов");
  Obj* var = first(spec);
  Ref list = EVAL(m, argAt(spec, 1));
  if (Atom* s = m.stateAtom()) return s;
  Ref result;
  // Every element gets a binding of its own on the context DOLIST found;
  // the result form still sees the last one.
  LexMark found = saveLex(m);
  const uint32_t base = m.frames.size();
  for (Ref r = list;; r = asPair(r.get())->cdr) {
    if (m.isNil(r.get())) {
      result = resultOf(m, argAt(spec, 2));
      break;
    }
    LexMark again = found;
    restoreLex(m, again, base);
    Obj* e = m.car(r.get());
    if (m.errFlag) {
      result = m.errState;
      break;
    }
    pushLexical(m, var, e);
    watchAssign(m, var, e);
    if (walkBody(m, rest(args), result, false) != Stop::None) break;
  }
  restoreLex(m, found, base);
  return result;
}

Ref lspDoList(Machine& m, Obj* args) {
  bool pushed = enterLoopBlock(m, u"DOLIST", args);
  return leaveLoopBlock(m, pushed, u"DOLIST", doList(m, args));
}

// Evaluates forms in order: the last value (NIL for none), or the state
// atom as soon as a flag is raised.
Ref evalForms(Machine& m, Obj* forms) {
  Ref result = m.nil;
  const bool room = statementRoom(m);
  for (Obj* p = forms; !m.isNil(p); p = asPair(p)->cdr) {
    Obj* form = m.car(p);
    if (m.errFlag) return m.errState;
    result = evalStatement(m, form, room);
    if (Atom* s = m.stateAtom()) return s;
  }
  return result;
}

// DO binds its variables in parallel and assigns its steps in parallel;
// DO* does both in sequence.
class DoForm {
 public:
  DoForm(Machine& m, Obj* args, bool sequential)
      : m_(m), args_(args), sequential_(sequential), name_(sequential ? u"DO*" : u"DO") {}

  Ref run() {
    LexScope scope(m_);
    return passes();
  }

 private:
  struct Step {
    Obj* var;
    Obj* form;
  };

  Ref refuse(TextView reason) { return m_.fail(name_ + u": " + Text(reason)); }

  Ref passes() {
    if (m_.isNil(args_)) return refuse(u"опущено все содержимое");
    if (m_.isNil(rest(args_))) return refuse(u"опущено условие окончания");
    Obj* endClause = argAt(args_, 1);
    if (!endClause || endClause->isAtom() || !first(endClause) || first(endClause)->isAtom())
      return refuse(u"не распознано условие окончания");
    if (IsCircular(first(args_))) return refuse(u"зациклен список переменных");
    if (!(sequential_ ? bindInSequence() : bindInParallel())) return m_.errState;
    for (;;) {
      betweenSteps(m_);
      Ref t = EVAL(m_, first(endClause));
      if (Atom* s = m_.stateAtom()) return s;
      if (!m_.isNil(t.get())) return evalForms(m_, rest(endClause));
      evalForms(m_, rest(rest(args_)));
      if (Atom* s = m_.stateAtom()) return s;
      if (!(sequential_ ? stepInSequence() : stepInParallel())) return m_.stateAtom();
    }
  }

  void noteStep(Obj* var, Obj* spec) {
    Obj* form = spec && spec->isPair() ? argAt(spec, 2) : nullptr;
    if (form) steps_.push_back({var, form});
  }

  // A variable and its initial value; bound as (var) when there is no initial form.
  struct Initial {
    Obj* var;
    Ref value;
    bool given;
  };
  Initial initialBinding(Obj* var, Obj* spec) {
    Obj* init = spec && spec->isPair() ? argAt(spec, 1) : nullptr;
    if (m_.isNil(init)) return {var, nullptr, false};
    return {var, EVAL(m_, init), true};
  }
  void bindInitial(Initial& i) { m_.frames.push(i.var, i.value.detach(), i.given); }

  // The initial forms see none of the new bindings; no flag test follows
  // them (the end test meets the flag).
  bool bindInParallel() {
    std::vector<Initial> bindings;
    for (Obj* p = first(args_); !m_.isNil(p); p = asPair(p)->cdr) {
      Obj* spec = m_.car(p);
      if (m_.errFlag) return false;
      Obj* var = spec && spec->isPair() ? asPair(spec)->car : spec;
      for (const Initial& b : bindings)
        if (b.var == var) return refuseRepeat();
      bindings.push_back(initialBinding(var, spec));
      watchAssign(m_, var, bindings.back().value.get());
      noteStep(var, spec);
    }
    for (std::size_t i = bindings.size(); i-- > 0;) bindInitial(bindings[i]);
    return true;
  }

  bool bindInSequence() {
    std::vector<Obj*> seen;
    for (Obj* p = first(args_); !m_.isNil(p); p = asPair(p)->cdr) {
      Obj* spec = m_.car(p);
      Obj* var = m_.errFlag ? nullptr : m_.car(spec);  // every spec must be a list
      if (m_.errFlag) return false;
      for (Obj* s : seen)
        if (s == var) return refuseRepeat();
      seen.push_back(var);
      Initial binding = initialBinding(var, spec);
      bindInitial(binding);
      noteStep(var, spec);
    }
    return true;
  }

  bool refuseRepeat() {
    refuse(u"повторение имени локальной переменной");
    return false;
  }

  void assignStep(Obj* var, Obj* value) {
    if (Pair* b = findLexBinding(m_, var)) setBindingValue(m_, b, value, b->tag);
  }

  // Every step sees the values of this pass; the assignments follow.
  bool stepInParallel() {
    std::vector<Ref> values;
    for (const Step& s : steps_) {
      values.push_back(EVAL(m_, s.form));
      if (m_.anyFlag()) return false;
    }
    for (std::size_t i = 0; i < steps_.size(); ++i) {
      watchAssign(m_, steps_[i].var, values[i].get());
      assignStep(steps_[i].var, values[i].get());
    }
    return true;
  }

  bool stepInSequence() {
    for (const Step& s : steps_) {
      Ref value = EVAL(m_, s.form);
      if (m_.anyFlag()) return false;
      assignStep(s.var, value.get());
    }
    return true;
  }

  Machine& m_;
  Obj* args_;
  bool sequential_;
  Text name_;
  std::vector<Step> steps_;
};

Ref lspDo(Machine& m, Obj* args) { return DoForm(m, args, false).run(); }
Ref lspDoStar(Machine& m, Obj* args) { return DoForm(m, args, true).run(); }

const Binding loopBindings[] = {
    {u"LOOP", lspLoop},
    {u"DOTIMES", lspDoTimes},
    {u"DOLIST", lspDoList},
    {u"DO", lspDo, u"DO"},
    {u"DO*", lspDoStar, u"DO*"},
};

}  // namespace

extern const std::span<const Binding> loopTable = loopBindings;

}  // namespace ql
