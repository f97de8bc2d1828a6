/*
 * Implements the builtins that exchange messages and expressions with the user through the
 * Machine's host. Arguments are checked first, and an unsuitable one ends the call through m.fail.
 * Typed text becomes an expression through ReadExpr; READ gets that text by polling a box, or from
 * a modal input box while debugging.
 */
#include "startup/console.h"

#include "core/atoms.h"
#include "core/handlers.h"
#include "core/reader.h"
#include "core/stringatoms.h"

namespace ql {

namespace {

// Passed to waitPass between two polls of the READ box.
constexpr int ReadWaitMs = 100;

Ref lspSay(Machine& m, Obj* args) {
  Obj* x = first(args);
  if (m.isNil(x)) return m.fail(u"SAY: опущены параметры");
  if (!x->isAtom()) return m.fail(u"SAY: параметр должен быть атомом");
  m.host->message(isStringAtom(x) ? stringText(x) : atomText(asAtom(x)));
  return m.t;
}

// The prompt is optional and stays empty without an argument.
Ref lspAsk(Machine& m, Obj* args) {
  Text prompt;
  if (hasArg(args, 0)) {
    Obj* x = first(args);
    if (x && !x->isAtom()) return m.fail(u"ASK: параметр должен быть атомом");
    if (!isStringAtom(x)) return m.fail(u"ASK: параметр должен быть строкой");
    prompt = stringText(x);
  }
  return MakeString(m, m.host->inputBox(prompt));
}

// Waits for the READ box's text; a break or a stop ends the wait, and so
// does a host that can give no more text, as a break would.
Ref readFromBox(Machine& m) {
  Host& host = *m.host;
  host.showReadBox(true);
  host.pump();
  Text typed;
  while (!m.brkFlag && !m.stopFlag) {
    Host::ReadPoll poll = host.pollReadBox(typed);
    if (poll == Host::ReadPoll::Ready) {
      // The text is parsed before it is echoed, and the echo is pumped out before the result
      // returns.
      Ref result = ReadExpr(m, typed);
      host.appendOutput(typed + u"\n");
      host.revealOutput();
      host.pump();
      return result;
    }
    if (poll == Host::ReadPoll::Closed) m.brkFlag = true;
    else host.waitPass(ReadWaitMs);
    if (m.timeLimited) m.checkTimeLimit();
  }
  // A break takes precedence over an error, and an error over a stop, when several flags are set.
  if (m.brkFlag) return m.brkState;
  return m.errFlag ? m.errState : m.stopState;
}

// The box is hidden on both paths, after the text was read or the wait was ended.
Ref lspRead(Machine& m, Obj*) {
  Ref result = m.dbgState != 0 ? ReadExpr(m, m.host->inputBox(u"Вводите S-выражение"))
                               : readFromBox(m);
  m.host->showReadBox(false);
  m.host->pump();
  return result;
}

Ref lspInput(Machine& m, Obj* args) {
  if (!hasArg(args, 0)) return m.fail(u"INPUT: опущены параметры");
  Obj* x = first(args);
  if (x && !x->isAtom()) return m.fail(u"INPUT: параметр - не атом");
  if (!isStringAtom(x)) return m.fail(u"INPUT: параметр должен иметь тип STRING");
  Text text = stringText(x);
  // An empty string gives nil without reaching the reader.
  if (text.empty()) return m.nil;
  return ReadExpr(m, text);
}

const Binding consoleBindings[] = {
    {u"SAY", lspSay, u"SAY"},
    {u"ASK", lspAsk, u"ASK"},
    {u"READ", lspRead, u"READ"},
    {u"INPUT", lspInput, u"INPUT"},
};

}  // namespace

extern const std::span<const Binding> consoleTable = consoleBindings;

}  // namespace ql
