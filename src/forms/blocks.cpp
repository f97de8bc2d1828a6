#include "forms/blocks.h"

#include <algorithm>

#include "core/builtins.h"
#include "core/defstore.h"
#include "core/eval.h"
#include "core/printer.h"
#include "core/statements.h"
#include "core/structure.h"
#include "forms/setq.h"
#include "forms/support.h"

namespace ql {

bool enterBlock(Machine& m, int16_t id) {
  std::size_t before = m.loopStack.size();
  PushLoop(m, id);
  return m.loopStack.size() > before;
}

void dumpBlockStack(Machine& m) {
  if (!m.dumpOn) return;
  for (TextView line : {u"", u" Стек PROG/LOOP:", u""}) dumpLine(m, line);
  for (std::size_t i = m.loopStack.size(); i-- > 0;) {
    int16_t id = m.loopStack[i];
    TextView kind = id == ProgBlock ? u"[Prog]" : id == LoopBlock ? u"[Loop]" : u"[????]";
    dumpLine(m, u"  " + decimalText(static_cast<long long>(i + 1)) + u"  " + Text(kind));
  }
  dumpLine(m, u"");
}

namespace {

// Raises the signal of a RETURN for the innermost block, which is there.
void signalReturn(Machine& m) {
  if (m.loopStack.back() <= 0) m.loopSignal = -1;
  else m.progSignal = -1;
}

// (RETURN form ...): the evaluated arguments, for the innermost block.
Ref lspReturn(Machine& m, Obj* args) {
  if (m.loopStack.empty()) return m.fail(u"RETURN: Вызов вне PROG/LOOP");
  formEnter(m, u"RETURN", args);
  Ref result = m.isNil(args) ? m.nil : args;
  signalReturn(m);
  formLeave(m, u"RETURN", result.get());
  return result;
}

// (RETURN value), the usual one, with its one-element argument list made
// here rather than by the evaluator's EVLIS and the handler's frame.
bool returnOne(Machine& m, Obj* const* args, Ref& result) {
  if (m.loopStack.empty()) return false;  // the handler's error
  result = m.cons(args[0], nullptr);
  signalReturn(m);
  return true;
}

// (GO label): the form's arguments, for the innermost PROG; the loops in
// between stop on the signal and pass it on.
Ref lspGo(Machine& m, Obj* args) {
  const auto& stack = m.loopStack;
  auto progBelow = [&] { return std::any_of(stack.begin(), stack.end(), [](int16_t id) { return id > 0; }); };
  if (stack.empty() || (stack.back() < 0 && !progBelow())) return m.fail(u"GO: Вызов вне PROG");
  if (m.isNil(args)) return m.fail(u"GO: Не задана метка");
  if (stack.back() < 0) m.loopSignal = 0;
  formEnter(m, u"GO", args);
  m.progSignal = 1;
  formLeave(m, u"GO", args);
  return args;
}

// One PROG activation: its variables, its labels and the walk of its body.
class Prog {
 public:
  Prog(Machine& m, Obj* args) : m_(m), args_(args), scope_(m) {}

  Ref run() {
    formEnter(m_, u"PROG", args_);
    pushed_ = enterBlock(m_, ProgBlock);
    if (!bindVariables()) {
      leaveBlock();
      return m_.errState;
    }
    Ref result = walkBody();
    if (stateExit_) {
      leaveBlock();
      return result;
    }
    formLeave(m_, u"PROG", result.get());
    leaveBlock();
    return result;
  }

 private:
  void leaveBlock() {
    if (pushed_) PopLoop(m_);
  }

  // Each variable is bound as (var), which reads as NIL until assigned.
  bool bindVariables() {
    if (m_.isNil(args_)) {
      m_.fail(u"PROG: Отсутствует список параметров");
      return false;
    }
    Obj* vars = first(args_);
    if (!m_.isNil(vars) && vars->isAtom()) {
      m_.fail(u"PROG: На месте списка параметров стоит атом");
      return false;
    }
    if (IsCircular(vars)) {
      m_.fail(u"PROG: Список параметров зациклен");
      return false;
    }
    for (Obj* p = vars; !m_.isNil(p); p = m_.cdr(p)) {
      Obj* var = m_.car(p);
      if (m_.errFlag) return false;
      if (var && var->isPair()) {
        m_.fail(u"PROG: Один из аргументов списка параметров - не атом");
        return false;
      }
      m_.frames.push(var ? var : m_.nil, nullptr, false);
    }
    return true;
  }

  // The result of the body; a flag raised inside it ends the walk with the
  // state atom and sets stateExit_.
  Ref walkBody() {
    Obj* body = rest(args_);
    Ref labels = ProgLabels(m_, body);
    m_.progSignal = 0;
    const bool room = statementRoom(m_);
    for (Obj* p = body; !m_.isNil(p);) {
      Obj* statement = m_.car(p);
      if (m_.errFlag) return stateExit();
      if (!statement || statement->isAtom()) {  // a label, or NIL
        p = asPair(p)->cdr;
        continue;
      }
      Handler plain = plainStatement(m_, statement, room);
      Obj* args = asPair(statement)->cdr;
      if (plain == lspGo && !m_.isNil(args)) {
        endSkippedStatement(m_);
        if (!jump(args, labels.get(), p)) return m_.errState;
        continue;
      }
      if (m_.dumpOn) dumpLine(m_, u"PROG оператор=" + printDiag(m_, statement));
      Ref v = plain == lspSetq ? runPlainStatement(m_, statement, inlineSetq) : runStatement(m_, statement, plain);
      if (m_.anyFlag()) return stateExit();
      if (m_.progSignal < 0) {
        m_.progSignal = 0;
        return returnedValue(m_, v.get());
      }
      if (m_.progSignal > 0) {
        m_.progSignal = 0;
        if (!jump(v.get(), labels.get(), p)) return m_.errState;
        continue;
      }
      p = asPair(p)->cdr;
    }
    return m_.nil;
  }

  // Moves p past the label that GO's value names; false on an error.
  bool jump(Obj* go, Obj* labels, Obj*& p) {
    Obj* label = returnedValue(m_, go);
    if (m_.errFlag) return false;
    Obj* at = Lassoc(m_, label, labels);
    if (!at) {
      labelNotFound(label);
      return false;
    }
    p = asPair(at)->cdr;
    return true;
  }

  [[gnu::noinline]] Atom* labelNotFound(Obj* label) {
    return m_.fail(u"PROG: Не найдена метка " + nameOf(label));
  }

  Ref stateExit() {
    stateExit_ = true;
    return m_.stateAtom();
  }

  Machine& m_;
  Obj* args_;
  LexScope scope_;  // the variables' slots, gone with the activation
  bool pushed_ = false;
  bool stateExit_ = false;
};

Ref lspProg(Machine& m, Obj* args) { return Prog(m, args).run(); }

const Binding blockBindings[] = {
    {u"PROG", lspProg},
    {u"GO", lspGo},
    {u"RETURN", lspReturn, nullptr, {returnOne, 1, false}},
};

}  // namespace

extern const std::span<const Binding> blockTable = blockBindings;

}  // namespace ql
