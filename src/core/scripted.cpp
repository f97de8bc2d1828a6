// The scripted debugger of the host without windows: each further script
// line while the debugger is open is one user action; when the script runs
// out, the debugger acts as on finish, so no transcript hangs.
#include <algorithm>

#include "core/debugger.h"
#include "core/host.h"

namespace ql {

namespace {

// The breakpoint item of a function, by its name in any letter case.
std::optional<std::size_t> functionItem(Debugger& d, TextView name) {
  Text wanted = toLower(name);
  for (std::size_t i = 0; i < d.functions.size(); ++i) {
    TextView item = d.functions[i].item;
    if (item.size() > 8 && item.substr(8) == wanted) return i;
  }
  return std::nullopt;
}

}  // namespace

void HeadlessHost::debuggerAppend(TextView text) { appendOutput(text); }

void HeadlessHost::debuggerWait(Machine& m) {
  Debugger& d = debuggerOf(m);
  Text line;
  if (!nextLine(line)) {
    dbgFinish(m);
    return;
  }
  std::size_t blank = line.find(u' ');
  Text command = line.substr(0, blank);
  Text arg = blank == Text::npos ? Text() : line.substr(blank + 1);
  auto on = [&](int button) { return d.buttons[button]; };
  if (command == u"step" && on(5)) {
    dbgStep(m);
  } else if (command == u"run" && on(6)) {
    dbgRun(m);
  } else if (command == u"stop" && on(7)) {
    dbgStop(m);
  } else if (command == u"finish" && on(9)) {
    dbgFinish(m);
  } else if (command == u"start" && d.startEditable) {
    dbgStartTextChanged(m, arg);
  } else if ((command == u"break" || command == u"unbreak") && on(1)) {
    if (auto item = functionItem(d, arg)) setBreakpoint(m, *item, command == u"break");
  } else if (command == u"watch" && on(2)) {
    addWatch(m, arg);
  } else if (command == u"unwatch" && on(2)) {
    auto at = std::find(d.watches.begin(), d.watches.end(), toLower(arg));
    if (at != d.watches.end()) removeWatch(m, std::size_t(at - d.watches.begin()));
  } else if (command == u"eval" && on(3)) {
    if (auto printed = EvalInContext(m, arg)) appendOutput(u"\n" + *printed + u"\n");
  }
}

}  // namespace ql
