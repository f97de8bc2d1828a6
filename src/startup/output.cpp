/*
 * Builtins that write to the output or control how it is shown. The PRINT family and TERPRI send
 * their text to the host at once through show, while DOTPRINT only adds to the machine's pending
 * output. ECHO and CLS also change flags kept in the machine.
 */
#include "startup/output.h"

#include "core/handlers.h"
#include "core/stringatoms.h"
#include "core/textutil.h"

namespace ql {

namespace {

// Pumping the host after each piece lets the text appear while the evaluation is still running.
void show(Machine& m, TextView text) {
  m.host->appendOutput(text);
  m.host->revealOutput();
  m.host->pump();
}

// The PRINT family: one argument, printed as a whole, or — by PRINTS and
// PRINTSLINE — an atom by its name and a string without its quotes.
Ref printOne(Machine& m, Obj* args, TextView name, bool byName, bool newline) {
  if (m.isNil(args)) return m.fail(Text(name) + u": опущен аргумент");
  if (!m.isNil(rest(args))) return m.fail(Text(name) + u": должен быть задан ровно один аргумент");
  Obj* x = first(args);
  Text text;
  // A pair given to PRINTS or PRINTSLINE still takes the expression form. Only that form is
  // trimmed; names and string contents keep their outer blanks.
  if (byName && x && x->isAtom()) text = isStringAtom(x) ? stringText(x) : atomText(asAtom(x));
  else text = trimBlanks(ExprToStr(m, x));
  // Turning the expression into text can fail, and then nothing is printed.
  if (m.errFlag) return m.errState;
  show(m, newline ? text + u"\n" : text);
  return x;
}

Ref lspPrint(Machine& m, Obj* args) { return printOne(m, args, u"PRINT", false, false); }
Ref lspPrintLine(Machine& m, Obj* args) { return printOne(m, args, u"PRINTLINE", false, true); }
Ref lspPrints(Machine& m, Obj* args) { return printOne(m, args, u"PRINTS", true, false); }
Ref lspPrintsLine(Machine& m, Obj* args) { return printOne(m, args, u"PRINTSLINE", true, true); }

Ref lspTerpri(Machine& m, Obj*) {
  return withDumpLines(m, [] { return Text(u"TERPRI вход"); }, u"TERPRI", [&]() -> Ref {
    show(m, u"\n");
    return m.nil;
  });
}

Ref lspDotPrint(Machine& m, Obj* args) {
  return withFirstArgDump(m, args, u"DOTPRINT", [&]() -> Ref {
    if (!hasArg(args, 0)) return m.fail(u"DOTPRINT: опущен аргумент");
    Obj* x = first(args);
    m.pendingOutput += trimBlanks(DottedText(m, x));
    return x;
  });
}

Ref lspCls(Machine& m, Obj*) {
  m.host->clearOutput(m.settings.outputStyle);
  m.clsFlag = true;
  return m.t;
}

// The note is replaced, not added to, so an earlier note of the same evaluation is lost. (ECHO
// NIL) switches the echo off and returns NIL.
Ref lspEcho(Machine& m, Obj* args) {
  m.echoFlag = !m.isNil(first(args));
  m.noteText = m.echoFlag ? u"Режим эха включен" : u"Режим эха выключен";
  return m.echoFlag ? m.t : m.nil;
}

Ref lspRefresh(Machine& m, Obj*) {
  m.host->refreshStatus(1);
  m.host->repaint();
  m.host->pump();
  return m.t;
}

const Binding outputBindings[] = {
    {u"PRINT", lspPrint, u"PRINT"},
    {u"PRINTLINE", lspPrintLine, u"PRINTLINE"},
    {u"PRINTS", lspPrints, u"PRINTS"},
    {u"PRINTSLINE", lspPrintsLine, u"PRINTSLINE"},
    {u"TERPRI", lspTerpri},
    {u"DOTPRINT", lspDotPrint},
    {u"CLS", lspCls},
    {u"ECHO", lspEcho},
    {u"REFRESH", lspRefresh},
};

}  // namespace

extern const std::span<const Binding> outputTable = outputBindings;

}  // namespace ql
