// The step debugger: the hooks the evaluator calls where a debugged run may
// stop, the builtins DEBUG and ASSERT, the debugger window's commands (step,
// run, stop, finish), the breakpoint and watch lists and the evaluation in
// the context of a stopped run. The state lives here; the Host shows it
// (results pane, context lists, buttons, state label) and runs the waits.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "core/builtin_types.h"
#include "core/machine.h"

namespace ql {

struct Debugger {
  struct Function {
    Text item;  // an 8-character class label and the name in lower case
    bool checked = false;
  };
  Ref startExpr;     // DbgStartExpr; nullptr: none
  Ref result;        // DbgResult
  Text startText;    // the start box
  bool startEditable = true;
  std::vector<Function> functions;  // the breakpoint list, sorted
  std::vector<Text> watches;        // the watch list, sorted, lower case
  int lastFound = 0;                // the breakpoint search's last hit
  int currentFunction = -1;         // the breakpoint list's current item
  std::vector<Text> lexItems, globItems;  // the context lists
  std::array<bool, 10> buttons{};         // toolbar buttons 1..9 enabled
  bool running = false;  // the state label says "Выполнение" (else "Ожидание")
  bool stopped = false;  // a hook waits: the results frame is red
  bool open = false;     // the window is shown
};

// The machine's debugger, made at its first use.
Debugger& debuggerOf(Machine& m);

// ---- the hooks ----
void DbgOnEval(Machine& m, Obj* x);
void DbgOnEvalReturn(Machine& m, Obj* result);
void DbgOnCall(Machine& m, Atom* f, Obj* args);
void DbgOnReturn(Machine& m, Atom* f, Obj* result);
void dbgWatchStop(Machine& m, Atom* var, Obj* value);
// Whether the debugger watches any variable's assignments.
inline bool dbgWatching(const Machine& m) { return m.debugger && !m.debugger->watches.empty(); }
// Costs one test of the watch list while nothing is watched.
inline void DbgOnAssign(Machine& m, Atom* var, Obj* value) {
  if (dbgWatching(m)) dbgWatchStop(m, var, value);
}
void DbgShowContexts(Machine& m);

// Saves both debugger state variables, sets them to 0 and puts them back:
// around evaluations that are not part of the debugged run.
class DebugPause {
 public:
  explicit DebugPause(Machine& m);
  ~DebugPause();
  DebugPause(const DebugPause&) = delete;
  DebugPause& operator=(const DebugPause&) = delete;

 private:
  Machine& m_;
  bool stepMode_;
  int state_;
};

// ---- the window's commands ----
Ref dbgDebug(Machine& m, Obj* args);  // DEBUG and the Debugger command
void dbgStep(Machine& m);             // button 5
void dbgRun(Machine& m);              // button 6
void dbgStop(Machine& m);             // button 7
void dbgFinish(Machine& m);           // button 9
void dbgStartTextChanged(Machine& m, TextView text);
void Clear_All(Machine& m);

// ---- the breakpoint, watch and evaluation dialogs ----
void setBreakpoint(Machine& m, std::size_t item, bool on);
void clearBreakpoints(Machine& m);  // "Сбросить все точки"
bool FindFunc(Machine& m, TextView text);  // from the first item
bool findFuncNext(Machine& m, TextView text);
bool addWatch(Machine& m, TextView name);  // false when refused
void removeWatch(Machine& m, std::size_t entry);
// The printed result; nothing when the text cannot be read.
std::optional<Text> EvalInContext(Machine& m, TextView text);

// The main window's Debugger command without its window: the result box's
// new text (empty after CLS), with the state left as a finished input's.
Text debuggerCommand(Machine& m);

// DEBUG and ASSERT, bound by the development environment and the driver only.
std::span<const Binding> debuggerBindings();

}  // namespace ql
