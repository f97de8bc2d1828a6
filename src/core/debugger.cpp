/*
 * Runs a debugged evaluation inside the window's own wait loop. A command starts EVAL, and the
 * hooks reached within it print a stop and wait in place, deeper in the same call stack, until
 * another command lets them go on. The shared state is dbgState: 0 means no run, 1 a run that is
 * going or waiting, 2 a command's order to leave the wait. dbgStepMode goes along with it, on for
 * stepping and off for running freely. Breakpoints are kept twice, as marks in the list and as tag
 * bits in the atoms, and the two have to change together.
 */
#include "core/debugger.h"

#include <algorithm>

#include "core/eval.h"
#include "core/host.h"
#include "core/printer.h"
#include "core/reader.h"
#include "core/structure.h"
#include "core/textutil.h"

namespace ql {

namespace {

enum Button { Breakpoints = 1, Watches = 2, Evaluate = 3, Step = 5, Run = 6, Halt = 7, Finish = 9 };

void setButtons(Debugger& d, std::initializer_list<int> on, std::initializer_list<int> off) {
  for (int n : on) d.buttons[n] = true;
  for (int n : off) d.buttons[n] = false;
}

Text nameOf(Atom* a) { return toUpper(atomText(a)); }

// Each line goes to the results pane after a line feed; a set error flag
// adds its message where the stop shows errors; one more line feed closes
// the block.
void printStop(Machine& m, std::initializer_list<Text> lines, bool showError) {
  Text block;
  for (const Text& line : lines) block += u"\n" + line;
  if (showError && m.errFlag) block += u"\n" + m.errText + u"\n";
  block += u"\n";
  m.host->debuggerAppend(block);
}

// The stop sequence after a stop's lines: show where the run stands and wait
// until a command changes DbgState. A return hook's wait also ends on a break.
// Reached while no run is in progress, the hook does not wait.
void waitHere(Machine& m, bool breakEnds) {
  if (m.dbgState == 0) return;
  Debugger& d = *m.debugger;
  DbgShowContexts(m);
  setButtons(d, {Breakpoints, Watches, Evaluate, Step, Run, Finish}, {Halt});
  d.running = false;
  d.stopped = true;
  m.host->debuggerRefresh(d);
  // A step, run or finish command given during the wait sets dbgState to 2, which ends the loop.
  while (m.dbgState == 1 && !(breakEnds && m.brkFlag) && !m.host->exitRequested()) {
    m.host->debuggerWait(m);
    if (m.timeLimited) m.checkTimeLimit();
  }
  // The 2 that ended this wait must not stay, or the next hook would pass its own wait without
  // stopping.
  m.dbgState = 1;
  d.stopped = false;
  setButtons(d, {}, {Breakpoints, Watches, Evaluate});
  m.host->debuggerRefresh(d);
}

void printContext(Machine& m, Obj* ctx, std::vector<Text>& items) {
  items.clear();
  ForEachPairOnce(ctx, [&](Pair* p) {
    items.push_back(ExprToStr(m, p->car));
    return true;
  });
}

// The start expression of a new run, read from the box when there is none.
bool readStart(Machine& m, Debugger& d) {
  // An expression passed to DEBUG is used as it stands for the first run. endRun drops it, so a
  // later run in the same window reads the text box again.
  if (!m.isNil(d.startExpr.get())) return true;
  if (d.startText.empty()) {
    m.host->message(u"Введите стартовое S-выражение!");
    return false;
  }
  m.errFlag = false;
  Ref x = ReadExpr(m, trimBlanks(d.startText));
  if (m.errFlag) {
    m.host->message(u"Ошибка в S-выражении!");
    m.errFlag = false;
    return false;
  }
  d.startExpr = x;
  return true;
}

// The breakpoint bits live in the atoms and would outlast the window, so they are cleared before
// it closes.
void closeWindow(Machine& m, Debugger& d) {
  Clear_All(m);
  d.open = false;
  m.host->debuggerOpen(false);
}

void endRun(Machine& m, Debugger& d) {
  setButtons(d, {Breakpoints, Watches, Evaluate, Step, Run, Finish}, {Halt});
  d.running = false;
  m.host->debuggerRefresh(d);
  // A failed run shows its error text in place of a result, and the flag is cleared so that the
  // next run starts without it.
  if (m.errFlag) {
    m.host->debuggerAppend(u"\nERRSTATE\n" + m.errText + u"\n");
    m.errFlag = false;
  } else {
    m.host->debuggerAppend(u"\n" + ExprToStr(m, d.result.get()) + u"\n");
  }
  m.host->showEvalDepth(0);
  // After EXIT nobody is left to answer: the debugger closes.
  if (m.host->exitRequested() ||
      m.host->askYesNo(u"Вычисление закончено. Выйти из отладчика (Да/Нет)?")) {
    m.dbgStepMode = false;
    closeWindow(m, d);
  } else {
    m.dbgStepMode = true;
    // State 0 makes the next Step or Run start a new evaluation instead of releasing a wait.
    m.dbgState = 0;
    d.startExpr = nullptr;
  }
  DbgShowContexts(m);
}

// Returns after the whole expression is evaluated and the closing question answered; stops on the
// way happen inside EVAL. dbgState must be 1 before that, since waitHere does not stop at 0.
void startRun(Machine& m, Debugger& d) {
  m.dbgState = 1;
  d.result = EVAL(m, d.startExpr.get());
  endRun(m, d);
}

// The breakpoint list: the first call class of every function atom.
void fillFunctions(Machine& m, Debugger& d) {
  struct Label {
    uint32_t cls;
    const char16_t* text;
  };
  static constexpr Label Labels[] = {{Cls::Subr, u"(SUBR)  "},  {Cls::Fsubr, u"(FSUBR) "},
                                     {Cls::Expr, u"(EXPR)  "},  {Cls::Fexpr, u"(FEXPR) "},
                                     {Cls::Macro, u"(MACRO) "}};
  d.functions.clear();
  // An atom with several of these classes is listed once, under the first label that matches,
  // because the callback returns there.
  m.objList.forEach([&](Atom* a) {
    for (const Label& l : Labels)
      if (a->cls & l.cls) {
        d.functions.push_back({l.text + toLower(atomText(a)), false});
        return;
      }
  });
  // The label is part of the sorted text, so functions come out grouped by class: EXPR, FEXPR,
  // FSUBR, MACRO, SUBR.
  std::sort(d.functions.begin(), d.functions.end(),
            [](const auto& a, const auto& b) { return a.item < b.item; });
  d.lastFound = 0;
  d.currentFunction = -1;
}

// The name starts after the label's closing bracket: "(SUBR)  car" looks up "car". The result can
// be null, and callers test for that.
Atom* functionAtom(Machine& m, const Text& item) {
  std::size_t close = item.find(u')');
  return m.objList.find(trimBlanks(TextView(item).substr(close == Text::npos ? 0 : close + 1)));
}

bool findFrom(Machine& m, TextView text, int first) {
  Debugger& d = debuggerOf(m);
  Text wanted = toLower(trimBlanks(text));
  if (wanted.empty()) return false;
  // The search covers the whole item, label included, so "fexpr" also matches by class. A miss
  // leaves lastFound and the current item as they were.
  for (int i = std::max(first, 0); i < int(d.functions.size()); ++i)
    if (d.functions[i].item.find(wanted) != Text::npos) {
      d.currentFunction = d.lastFound = i;
      return true;
    }
  return false;
}

// ---- the builtins ----

Ref debugBuiltin(Machine& m, Obj* args) { return dbgDebug(m, args); }

Ref dbgAssert(Machine& m, Obj* args) {
  Ref value;
  {
    // The pause must end before waitHere below: while it lasts dbgState is 0 and the wait would
    // return at once. Errors of the tested expression are dropped on both sides of the evaluation.
    DebugPause pause(m);
    m.errFlag = false;
    value = EVAL(m, first(args));
    m.errFlag = false;
  }
  // A value other than NIL is what causes the stop; the builtin itself answers NIL either way.
  if (m.isNil(value.get())) return m.nil;
  printStop(m, {u"Assert " + ExprToStr(m, args)}, false);
  // Set after the pause has ended, since its destructor would put the old mode back over it.
  m.dbgStepMode = true;
  waitHere(m, false);
  return m.nil;
}

const Binding Bindings[] = {
    {u"DEBUG", debugBuiltin},
    {u"ASSERT", dbgAssert},
};

}  // namespace

Debugger& debuggerOf(Machine& m) {
  if (!m.debugger) m.debugger = std::make_shared<Debugger>();
  return *m.debugger;
}

// ---- the hooks ----

void DbgOnEval(Machine& m, Obj* x) {
  if (!m.debugger) return;
  printStop(m, {u"Вызов EVAL " + ExprToStr(m, x)}, true);
  waitHere(m, false);
}

void DbgOnEvalReturn(Machine& m, Obj* result) {
  if (!m.debugger) return;
  printStop(m, {u"Возврат из EVAL. Результат: " + ExprToStr(m, result)}, true);
  waitHere(m, true);
}

void DbgOnCall(Machine& m, Atom* f, Obj* args) {
  if (!m.debugger) return;
  printStop(m, {u"Вызов:     " + nameOf(f), u"Параметры: " + ExprToStr(m, args)}, true);
  waitHere(m, false);
}

void DbgOnReturn(Machine& m, Atom* f, Obj* result) {
  if (!m.debugger) return;
  printStop(m, {u"Возврат из: " + nameOf(f), u"Результат:  " + ExprToStr(m, result)}, true);
  waitHere(m, true);
}

// Needs an existing debugger, which DbgOnAssign checks through dbgWatching. The name is lowered
// because addWatch stores its keys in lower case; an unlisted variable returns before anything is
// printed.
void dbgWatchStop(Machine& m, Atom* var, Obj* value) {
  const std::vector<Text>& watches = m.debugger->watches;
  Text name = toLower(atomText(var));
  auto hit = std::find(watches.begin(), watches.end(), name);
  if (hit == watches.end()) return;
  printStop(m, {u"Символ:   " + *hit, u"Значение: " + ExprToStr(m, value)}, false);
  waitHere(m, false);
}

void DbgShowContexts(Machine& m) {
  Debugger& d = debuggerOf(m);
  printContext(m, lexContext(m), d.lexItems);
  printContext(m, m.globCtx.get(), d.globItems);
  m.host->debuggerRefresh(d);
}

// The old values are copied before the body zeroes them. A hook reached during the pause still
// prints its lines if a debugger exists, but does not wait.
DebugPause::DebugPause(Machine& m) : m_(m), stepMode_(m.dbgStepMode), state_(m.dbgState) {
  m.dbgStepMode = false;
  m.dbgState = 0;
}

DebugPause::~DebugPause() {
  m_.dbgStepMode = stepMode_;
  m_.dbgState = state_;
}

// ---- the window's commands ----

namespace {

Ref openDebugger(Machine& m, Obj* args) {
  Debugger& d = debuggerOf(m);
  m.dbgState = 0;
  d.watches.clear();
  fillFunctions(m, d);
  bool given = !m.isNil(args);
  d.startEditable = !given;
  d.startText = given ? ExprToStr(m, first(args)) : Text();
  d.startExpr = given ? Ref(first(args)) : Ref();
  setButtons(d, {Breakpoints, Watches, Evaluate, Finish}, {Halt});
  // Without a given expression there is nothing to start yet; dbgStartTextChanged enables the two
  // buttons once the box holds text.
  d.buttons[Step] = d.buttons[Run] = given;
  d.running = d.stopped = false;
  d.open = true;
  m.host->debuggerOpen(true);
  DbgShowContexts(m);
  // The whole session passes in this loop, with its commands carried out during the wait, until
  // closeWindow clears the open mark or the host asks to exit.
  while (d.open && !m.host->exitRequested()) {
    m.host->debuggerWait(m);
    if (m.timeLimited) m.checkTimeLimit();
  }
  Ref result = std::move(d.result);
  d.startExpr = nullptr;
  m.dbgStepMode = false;
  m.dbgState = 0;
  m.noteText.clear();
  // A window closed before any run has no result and answers NIL.
  return result ? result : Ref(m.nil);
}

// DEBUG while the debugger is open (typed into the evaluation window): the
// inner debugger takes the window over; when it closes, the outer run gets
// its window, lists, breakpoints and flags back and goes on waiting.
Ref nestedDebugger(Machine& m, Obj* args) {
  Debugger& d = debuggerOf(m);
  // A full copy, because openDebugger clears the watches and rebuilds the function list in the
  // same object.
  Debugger outer = d;
  bool brk = m.brkFlag, stop = m.stopFlag;
  Ref result;
  {
    // openDebugger leaves both state variables off; the pause puts the outer run's values back, so
    // its wait goes on.
    DebugPause pause(m);
    result = openDebugger(m, args);
  }
  d = std::move(outer);
  // Copying the lists back restores the marks but not the atoms' bits, which the inner window
  // changed. The loop sets them from the marks again, so it has to follow the move.
  for (std::size_t i = 0; i < d.functions.size(); ++i) setBreakpoint(m, i, d.functions[i].checked);
  // Finishing the inner debugger raises the break flag, which would otherwise break the outer run
  // as well.
  m.brkFlag = brk;
  m.stopFlag = stop;
  if (!m.host->exitRequested()) m.host->debuggerOpen(true);
  DbgShowContexts(m);
  return result;
}

}  // namespace

Ref dbgDebug(Machine& m, Obj* args) {
  return debuggerOf(m).open ? nestedDebugger(m, args) : openDebugger(m, args);
}

void dbgStep(Machine& m) {
  Debugger& d = debuggerOf(m);
  m.dbgStepMode = true;
  // A run exists, so the command releases its wait; with state 0 it starts one instead.
  if (m.dbgState != 0) {
    m.dbgState = 2;
    d.buttons[Halt] = false;
    DbgShowContexts(m);
    return;
  }
  if (readStart(m, d)) startRun(m, d);
}

void dbgRun(Machine& m) {
  Debugger& d = debuggerOf(m);
  m.dbgStepMode = false;
  auto running = [&] {
    setButtons(d, {Halt}, {Breakpoints, Watches, Evaluate, Step, Run, Finish});
    d.running = true;
    m.host->debuggerRefresh(d);
  };
  if (m.dbgState != 0) {
    running();
    m.dbgState = 2;
    DbgShowContexts(m);
    return;
  }
  // Read first, so that a refused text leaves the buttons as they were. The running state is then
  // shown before startRun, which does not return until the run is over.
  if (!readStart(m, d)) return;
  running();
  startRun(m, d);
}

// Aborts nothing: dbgState is left alone and the mode goes back to stepping, so the run can stop
// at a later hook.
void dbgStop(Machine& m) {
  Debugger& d = debuggerOf(m);
  m.dbgStepMode = true;
  setButtons(d, {Breakpoints, Watches, Evaluate, Step, Run, Finish}, {Halt});
  d.running = false;
  m.host->debuggerRefresh(d);
}

void dbgFinish(Machine& m) {
  Debugger& d = debuggerOf(m);
  // With no run the window closes here. The break and state 2 follow in both cases: a waiting run
  // is released with the break set, while after a close openDebugger returns dbgState to 0.
  if (m.dbgState == 0) {
    m.dbgStepMode = false;
    closeWindow(m, d);
  }
  m.brkFlag = true;
  m.dbgState = 2;
}

void dbgStartTextChanged(Machine& m, TextView text) {
  Debugger& d = debuggerOf(m);
  d.startText = Text(text);
  d.buttons[Step] = d.buttons[Run] = !text.empty();
  m.host->debuggerRefresh(d);
}

void Clear_All(Machine& m) {
  Debugger& d = debuggerOf(m);
  for (Debugger::Function& f : d.functions) {
    // Clears the one bit and keeps the atom's other tags; a function whose atom is no longer found
    // is passed over.
    if (Atom* a = functionAtom(m, f.item)) a->tag &= uint8_t(~Tag::Breakpoint);
    f.checked = false;
  }
  d.watches.clear();
}

// ---- the dialogs ----

void setBreakpoint(Machine& m, std::size_t item, bool on) {
  Debugger& d = debuggerOf(m);
  if (item >= d.functions.size()) return;
  d.functions[item].checked = on;
  if (Atom* a = functionAtom(m, d.functions[item].item)) {
    if (on) a->tag |= Tag::Breakpoint;
    else a->tag &= uint8_t(~Tag::Breakpoint);
  }
}

void clearBreakpoints(Machine& m) {
  for (std::size_t i = 0; i < debuggerOf(m).functions.size(); ++i) setBreakpoint(m, i, false);
}

bool FindFunc(Machine& m, TextView text) { return findFrom(m, text, 0); }

bool findFuncNext(Machine& m, TextView text) {
  // Starts one past the last hit, so repeated calls move down the list without wrapping round.
  return findFrom(m, text, debuggerOf(m).lastFound + 1);
}

bool addWatch(Machine& m, TextView name) {
  Debugger& d = debuggerOf(m);
  Text typed = trimBlanks(name);
  if (typed.empty()) return false;
  Text key = toLower(typed);
  // The list stays sorted because a new key goes in where the search ended, and a key already
  // there is refused. CAR and car count as the same name.
  auto at = std::lower_bound(d.watches.begin(), d.watches.end(), key);
  if (at != d.watches.end() && *at == key) {
    m.host->message(u"Символ " + typed + u" уже добавлен!");
    return false;
  }
  d.watches.insert(at, key);
  return true;
}

void removeWatch(Machine& m, std::size_t entry) {
  Debugger& d = debuggerOf(m);
  if (entry < d.watches.size()) d.watches.erase(d.watches.begin() + std::ptrdiff_t(entry));
}

std::optional<Text> EvalInContext(Machine& m, TextView text) {
  m.errFlag = false;
  Text trimmed = trimBlanks(text);
  // An empty text evaluates NIL and is not an error.
  Ref x = trimmed.empty() ? Ref(m.nil) : ReadExpr(m, trimmed);
  if (m.errFlag) {
    m.host->message(u"Ошибка в S-выражении!");
    m.errFlag = false;
    return std::nullopt;
  }
  Ref result;
  {
    // Keeps the hooks from waiting inside this evaluation. Its error flag is cleared as well, so a
    // mistake typed here does not fail the stopped run.
    DebugPause pause(m);
    result = EVAL(m, x.get());
    m.errFlag = false;
  }
  Text printed = ExprToStr(m, result.get());
  // The expression may have assigned variables, so the context lists are printed again.
  DbgShowContexts(m);
  return printed;
}

Text debuggerCommand(Machine& m) {
  LexMark savedLex = saveLex(m);
  const uint32_t base = m.frames.size();
  Ref savedGlob = m.globCtx;
  m.pendingOutput.clear();
  m.noteText.clear();
  m.errText.clear();
  m.clsFlag = false;
  Ref result = dbgDebug(m, m.nil);
  // A session that ended with a flag set may have left bindings behind, so the lexical and global
  // contexts go back to their state before the command.
  if (m.anyFlag()) {
    restoreLex(m, savedLex, base);
    m.globCtx = savedGlob;
    m.globCount = countGlobalBindings(m);
  }
  Text text;
  // The text is built before the output and flags below are cleared, as it reads both. After CLS
  // it stays empty.
  if (!m.clsFlag) {
    text = m.pendingOutput;
    if (m.errFlag) text += u"\n" + m.errText + u"\n";
    else text += u"\n";
    text += u"==> " + ExprToStr(m, result.get()) + u"\n\n";
  }
  m.pendingOutput.clear();
  m.busyFlag = false;
  m.clearFlags();
  m.noteText.clear();
  m.dbgStepMode = false;
  return text;
}

std::span<const Binding> debuggerBindings() { return Bindings; }

}  // namespace ql
