// Helpers of the builtin handlers beyond builtins.h: argument presence,
// truth values, and the dump lines of builtins whose lines do not fit the
// dispatcher's frame ("NAME вход: A=<args>" / "NAME выход: Рез=<result>").
// Such a builtin's binding has no dump name; its handler runs its body
// through withDumpLines.
#pragma once

#include "core/builtins.h"
#include "core/eval.h"
#include "core/printer.h"

namespace ql {

// Whether the argument list holds an n-th argument (0-based), NIL or not.
inline bool hasArg(Obj* args, int n) {
  for (; args && args->isPair(); args = asPair(args)->cdr)
    if (n-- == 0) return true;
  return false;
}

inline Ref truth(Machine& m, bool b) { return b ? m.t : m.nil; }

// While the dump is on: the entry line (its text made only then), the body,
// and the exit line "<exitName> выход: Рез=<result>", failures included.
template <class Entry, class Body>
Ref withDumpLines(Machine& m, Entry entryText, TextView exitName, Body body) {
  if (!m.dumpOn) return body();
  dumpEnter(m, entryText());
  Ref result = body();
  dumpLeave(m, Text(exitName) + u" выход: Рез=" + printDiag(m, result.get()), true);
  return result;
}

// The lines that show the first argument alone: "NAME вход: A=<first>".
template <class Body>
Ref withFirstArgDump(Machine& m, Obj* args, const char16_t* name, Body body) {
  return withDumpLines(
      m, [&] { return Text(name) + u" вход: A=" + printDiag(m, first(args)); }, name, body);
}

// The lines that show two parts apart: "NAME вход: A1=<a> A2=<b>".
template <class Body>
Ref withTwoPartDump(Machine& m, Obj* a, Obj* b, const char16_t* name, Body body) {
  return withDumpLines(
      m,
      [&] { return Text(name) + u" вход: A1=" + printDiag(m, a) + u" A2=" + printDiag(m, b); },
      name, body);
}

}  // namespace ql
